/*
 * Each kind of HostCall first passes through Enter, which lets it go on to the base files, fail or
 * crash. Two maps lead from names to shared file states: the folder as it stands now, and as a
 * power loss would leave it. Sync refreshes a state's bytes, SyncFolder copies the current map
 * over the durable one, and PowerLoss rebuilds the folder from that. The mutex does not cover
 * these maps, so calls that change them must not overlap.
 */
#include "support/fault_injection_host_files.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

#include "platform/base/host_errors.h"

namespace vorplex::testing {
namespace {

HostOperation OperationOf(HostCall call) {
  switch (call) {
    case HostCall::kOpen:
    case HostCall::kOpenForReading:
    case HostCall::kCreate:
      return HostOperation::kOpen;
    case HostCall::kLength:
    case HostCall::kRead:
    case HostCall::kExists:
      return HostOperation::kRead;
    case HostCall::kWrite:
      return HostOperation::kWrite;
    case HostCall::kSync:
    case HostCall::kSyncFolder:
      return HostOperation::kSync;
    case HostCall::kRemove:
      return HostOperation::kDelete;
    case HostCall::kRename:
      return HostOperation::kRename;
  }
  return HostOperation::kRead;
}

std::string ReadPath(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in),
                     std::istreambuf_iterator<char>());
}

}  // namespace

FaultInjectionHostFiles::FaultInjectionHostFiles(
    std::unique_ptr<HostFiles> base, std::string folder)
    : base_(std::move(base)), folder_(std::move(folder)) {}

FaultInjectionHostFiles::~FaultInjectionHostFiles() {
  // After a crash Close does nothing, so the handles that run left open are released here, while
  // base_ is still alive.
  for (auto& [handle, state] : handles_) base_->Close(handle);
}

void FaultInjectionHostFiles::FailCall(HostCall call, int nth, int host_errno,
                                       size_t bytes_that_fit) {
  std::lock_guard<std::mutex> hold(counting_);
  // The key is an absolute count: with 3 writes already made and nth 1, the fault waits for write
  // 4.
  faults_[{call, calls_[call] + nth}] = Fault{host_errno, bytes_that_fit};
}

void FaultInjectionHostFiles::CrashAtCall(int nth) {
  std::lock_guard<std::mutex> hold(counting_);
  crash_at_ = total_calls_ + nth;
}

int FaultInjectionHostFiles::calls(HostCall call) const {
  std::lock_guard<std::mutex> hold(counting_);
  auto found = calls_.find(call);
  return found == calls_.end() ? 0 : found->second;
}

int FaultInjectionHostFiles::total_calls() const {
  std::lock_guard<std::mutex> hold(counting_);
  return total_calls_;
}

FaultInjectionHostFiles::Fault FaultInjectionHostFiles::Enter(HostCall call) {
  std::lock_guard<std::mutex> hold(counting_);
  if (crashed_.load()) throw SimulatedCrash();
  ++total_calls_;
  const int nth = ++calls_[call];
  // The count is at least 1 by now, so the initial crash_at_ of 0 matches nothing. A crash wins
  // over a fault planned for the same call.
  if (total_calls_ == crash_at_) {
    crashed_.store(true);
    throw SimulatedCrash();
  }
  auto found = faults_.find({call, nth});
  if (found == faults_.end()) {
    // Reached only without a planned fault, which therefore takes precedence over refused writes.
    // kOpen counts as writing; the two syncs do not.
    const bool writes =
        call != HostCall::kLength && call != HostCall::kRead &&
        call != HostCall::kExists && call != HostCall::kOpenForReading &&
        call != HostCall::kSync && call != HostCall::kSyncFolder;
    return Fault{writes ? refused_writes_ : 0};
  }
  Fault fault = found->second;
  faults_.erase(found);
  return fault;
}

// Must run before a base call that may create, replace or delete the file: afterwards the old
// bytes are lost, or a new file passes for a durable one. A known name is left alone, since its
// bytes on disk may be unsynced.
void FaultInjectionHostFiles::Adopt(const std::string& name) {
  if (entries_.count(name) != 0) return;
  const std::filesystem::path path = std::filesystem::path(folder_) / name;
  if (!std::filesystem::is_regular_file(path)) return;
  auto state = std::make_shared<FileState>();
  state->durable = ReadPath(path);
  entries_[name] = state;
  durable_entries_[name] = state;
}

// Goes straight to base_, so the read made for Sync is not counted and cannot meet a planned
// fault.
std::string FaultInjectionHostFiles::ReadWhole(Handle handle) {
  std::string bytes(base_->Length(handle), '\0');
  std::span<uint8_t> out(reinterpret_cast<uint8_t*>(bytes.data()),
                         bytes.size());
  bytes.resize(base_->ReadAt(handle, 0, out));
  return bytes;
}

// Does not reset crashed_: after a simulated crash, counted calls through this layer go on
// throwing even though the folder is rebuilt.
void FaultInjectionHostFiles::PowerLoss() {
  for (auto& [handle, state] : handles_) base_->Close(handle);
  handles_.clear();
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
    if (entry.is_regular_file()) {
      names.push_back(entry.path().filename().string());
    }
  }
  // Unseen files are recorded while their bytes are still on disk, because the next loop deletes
  // them. Gathering the names first keeps the folder from changing under its iterator.
  for (const std::string& name : names) Adopt(name);
  for (const std::string& name : names) {
    std::filesystem::remove(std::filesystem::path(folder_) / name);
  }
  for (const auto& [name, state] : durable_entries_) {
    std::ofstream out(std::filesystem::path(folder_) / name,
                      std::ios::binary | std::ios::trunc);
    out << state->durable;
  }
  entries_ = durable_entries_;
}

HostFiles::Handle FaultInjectionHostFiles::Open(const std::string& name) {
  Fault fault = Enter(HostCall::kOpen);
  if (fault.host_errno != 0)
    RaiseHostError(fault.host_errno, HostOperation::kOpen);
  Adopt(name);
  return Track(name, base_->Open(name));
}

HostFiles::Handle FaultInjectionHostFiles::OpenForReading(
    const std::string& name) {
  Fault fault = Enter(HostCall::kOpenForReading);
  if (fault.host_errno != 0)
    RaiseHostError(fault.host_errno, HostOperation::kOpen);
  Adopt(name);
  return Track(name, base_->OpenForReading(name));
}

HostFiles::Handle FaultInjectionHostFiles::Create(const std::string& name) {
  Fault fault = Enter(HostCall::kCreate);
  if (fault.host_errno != 0)
    RaiseHostError(fault.host_errno, HostOperation::kOpen);
  Adopt(name);
  // durable_entries_ still holds the old state, so a power loss before SyncFolder brings the old
  // file back.
  entries_.erase(name);  // the old file keeps only its other names
  return Track(name, base_->Create(name));
}

HostFiles::Handle FaultInjectionHostFiles::Track(const std::string& name,
                                                 Handle handle) {
  // A name without an entry gets a state with no durable bytes: after SyncFolder but no Sync, a
  // power loss leaves it as an empty file. Handles opened on a known name share its state.
  auto& state = entries_[name];
  if (!state) state = std::make_shared<FileState>();
  handles_[handle] = state;
  return handle;
}

void FaultInjectionHostFiles::Close(Handle handle) {
  // Only handles of this layer are closed: after a power loss a stale
  // handle number may belong to another file.
  auto found = handles_.find(handle);
  if (crashed_.load() || found == handles_.end()) return;
  handles_.erase(found);
  base_->Close(handle);
}

uint64_t FaultInjectionHostFiles::Length(Handle handle) {
  Fault fault = Enter(HostCall::kLength);
  if (fault.host_errno != 0) {
    RaiseHostError(fault.host_errno, OperationOf(HostCall::kLength));
  }
  return base_->Length(handle);
}

size_t FaultInjectionHostFiles::ReadAt(Handle handle, uint64_t offset,
                                       std::span<uint8_t> out) {
  Fault fault = Enter(HostCall::kRead);
  if (fault.host_errno != 0) {
    RaiseHostError(fault.host_errno, OperationOf(HostCall::kRead));
  }
  return base_->ReadAt(handle, offset, out);
}

void FaultInjectionHostFiles::WriteAt(Handle handle, uint64_t offset,
                                      std::span<const uint8_t> bytes) {
  Fault fault = Enter(HostCall::kWrite);
  if (fault.host_errno != 0) {
    // With 10 bytes allowed and 4 given, all 4 are written and the call still fails. Refused
    // writes leave the allowance at 0, so nothing is written.
    size_t fitted = std::min(fault.bytes_that_fit, bytes.size());
    if (fitted > 0) base_->WriteAt(handle, offset, bytes.first(fitted));
    RaiseHostError(fault.host_errno, OperationOf(HostCall::kWrite));
  }
  base_->WriteAt(handle, offset, bytes);
}

void FaultInjectionHostFiles::Sync(Handle handle) {
  Fault fault = Enter(HostCall::kSync);
  if (fault.host_errno != 0) {
    RaiseHostError(fault.host_errno, OperationOf(HostCall::kSync));
  }
  base_->Sync(handle);
  auto found = handles_.find(handle);
  if (found != handles_.end()) found->second->durable = ReadWhole(handle);
}

bool FaultInjectionHostFiles::Exists(const std::string& name) {
  Fault fault = Enter(HostCall::kExists);
  if (fault.host_errno != 0) {
    RaiseHostError(fault.host_errno, OperationOf(HostCall::kExists));
  }
  return base_->Exists(name);
}

void FaultInjectionHostFiles::Remove(const std::string& name) {
  Fault fault = Enter(HostCall::kRemove);
  if (fault.host_errno != 0) {
    RaiseHostError(fault.host_errno, OperationOf(HostCall::kRemove));
  }
  // Without this, a file not seen before would have no durable copy for a power loss to bring
  // back.
  Adopt(name);
  base_->Remove(name);
  entries_.erase(name);
}

void FaultInjectionHostFiles::Rename(const std::string& from,
                                     const std::string& to) {
  Fault fault = Enter(HostCall::kRename);
  if (fault.host_errno != 0) {
    RaiseHostError(fault.host_errno, OperationOf(HostCall::kRename));
  }
  Adopt(from);
  Adopt(to);
  base_->Rename(from, to);
  auto found = entries_.find(from);
  if (found == entries_.end()) return;
  // The state moves with its synced bytes. If `to` was durable before, a power loss gives back its
  // old bytes until SyncFolder runs, and the moved file's from then on.
  entries_[to] = found->second;
  entries_.erase(from);
}

void FaultInjectionHostFiles::SyncFolder() {
  Fault fault = Enter(HostCall::kSyncFolder);
  if (fault.host_errno != 0) {
    RaiseHostError(fault.host_errno, OperationOf(HostCall::kSyncFolder));
  }
  base_->SyncFolder();
  // Copies the names but shares the states, so a later Sync also changes what a power loss
  // restores.
  durable_entries_ = entries_;
}

TestProgram::FilesWrapper InjectFaults(FaultInjectionHostFiles*& layer) {
  return [&layer](std::unique_ptr<HostFiles> real,
                  const std::string& folder) -> std::unique_ptr<HostFiles> {
    auto faults =
        std::make_unique<FaultInjectionHostFiles>(std::move(real), folder);
    // `layer` is captured by reference and must still exist when the wrapper runs. It owns
    // nothing: the pointer is valid only as long as the returned object lives.
    layer = faults.get();
    return faults;
  };
}

}  // namespace vorplex::testing
