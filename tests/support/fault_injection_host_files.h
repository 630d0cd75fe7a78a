// HostFiles over the real ones that fails chosen calls, ends a run at a
// chosen call as a killed process would, and simulates a power loss: what
// was not made durable (file data by Sync, folder entries by SyncFolder) is
// dropped. Reads may run on several threads at once where the real files
// allow it; calls are counted in the order they arrive, on any thread.
#pragma once

#include <atomic>
#include <cstddef>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <utility>

#include "platform/files/host_files.h"
#include "support/test_program.h"

namespace vorplex::testing {

enum class HostCall {
  kOpen,
  kLength,
  kRead,
  kWrite,
  kSync,
  kExists,
  kRemove,
  kRename,
  kSyncFolder,
  kOpenForReading,
  kCreate,
};

// Thrown by the call at which the run is cut off, and by every call after
// it: the process is taken to be dead from that call on.
class SimulatedCrash : public std::exception {
 public:
  const char* what() const noexcept override { return "simulated crash"; }
};

class FaultInjectionHostFiles : public HostFiles {
 public:
  // `folder` is the data folder of `base`.
  FaultInjectionHostFiles(std::unique_ptr<HostFiles> base, std::string folder);
  ~FaultInjectionHostFiles() override;

  // The nth call of `call` from now on (1: the next one) fails with the host
  // error `host_errno`; a failing write first writes `bytes_that_fit` of
  // its bytes, as a disk that fills up does.
  void FailCall(HostCall call, int nth, int host_errno,
                size_t bytes_that_fit = 0);
  // The nth call of any kind from now on (Close excepted) throws
  // SimulatedCrash instead of being done.
  void CrashAtCall(int nth);
  // From now on every call that would change the folder or a file (an open
  // for writing included) fails with `host_errno`, as on a read-only mount
  // (EROFS) or in a folder of files the user may only read (EACCES).
  void RefuseWrites(int host_errno) { refused_writes_ = host_errno; }
  int calls(HostCall call) const;
  int total_calls() const;
  bool crashed() const { return crashed_.load(); }

  // Puts the folder in the state a power loss leaves: every file holds what
  // it held at its last Sync, and the folder holds the entries it had at
  // the last SyncFolder. Files this layer never saw count as durable. Open
  // handles are closed.
  void PowerLoss();

  Handle Open(const std::string& name) override;
  Handle OpenForReading(const std::string& name) override;
  Handle Create(const std::string& name) override;
  void Close(Handle handle) override;
  uint64_t Length(Handle handle) override;
  size_t ReadAt(Handle handle, uint64_t offset,
                std::span<uint8_t> out) override;
  // As the real files do: reads of several threads are counted, and fail,
  // in the order they arrive.
  bool ReadsConcurrently() const override { return base_->ReadsConcurrently(); }
  void WriteAt(Handle handle, uint64_t offset,
               std::span<const uint8_t> bytes) override;
  void Sync(Handle handle) override;
  bool Exists(const std::string& name) override;
  void Remove(const std::string& name) override;
  void Rename(const std::string& from, const std::string& to) override;
  void SyncFolder() override;
  std::string Folder() const override { return base_->Folder(); }

 private:
  // One file (an inode): the bytes that survive a power loss.
  struct FileState {
    std::string durable;
  };
  struct Fault {
    int host_errno = 0;
    size_t bytes_that_fit = 0;
  };

  // Counts the call; throws SimulatedCrash or returns the fault planned for
  // it (host_errno 0 for none). Safe on any thread.
  Fault Enter(HostCall call);
  // Keeps the handle of a file the base opened as the one of `name`.
  Handle Track(const std::string& name, Handle handle);
  // Takes a file that appeared in the folder without this layer as durable.
  void Adopt(const std::string& name);
  std::string ReadWhole(Handle handle);

  std::unique_ptr<HostFiles> base_;
  std::string folder_;
  std::map<std::string, std::shared_ptr<FileState>> entries_;
  std::map<std::string, std::shared_ptr<FileState>> durable_entries_;
  std::map<Handle, std::shared_ptr<FileState>> handles_;
  // Guards the counts and the planned faults, which the reads of several
  // threads share.
  mutable std::mutex counting_;
  std::map<HostCall, int> calls_;
  std::map<std::pair<HostCall, int>, Fault> faults_;
  int total_calls_ = 0;
  int crash_at_ = 0;
  std::atomic<bool> crashed_{false};
  int refused_writes_ = 0;
};

// A layer for TestProgram: a FaultInjectionHostFiles over the real files,
// handed to the test through `layer`.
TestProgram::FilesWrapper InjectFaults(FaultInjectionHostFiles*& layer);

}  // namespace vorplex::testing
