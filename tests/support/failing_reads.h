// Host files over the real ones, read on several threads at once, whose
// reads at one offset fail with EIO the first few times.
#pragma once

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>

#include "platform/base/host_errors.h"
#include "platform/files/host_files.h"

namespace vorplex::testing {

class FailingAtOffset : public HostFiles {
 public:
  FailingAtOffset(std::unique_ptr<HostFiles> base, uint64_t offset,
                  int failures)
      : base_(std::move(base)), offset_(offset), failures_(failures) {}
  bool ReadsConcurrently() const override { return true; }
  size_t ReadAt(Handle handle, uint64_t offset,
                std::span<uint8_t> out) override {
    if (offset == offset_ && failures_.fetch_sub(1) > 0) {
      RaiseHostError(EIO, HostOperation::kRead);
    }
    return base_->ReadAt(handle, offset, out);
  }
  Handle Open(const std::string& name) override { return base_->Open(name); }
  Handle OpenForReading(const std::string& name) override {
    return base_->OpenForReading(name);
  }
  Handle Create(const std::string& name) override {
    return base_->Create(name);
  }
  void Close(Handle handle) override { base_->Close(handle); }
  uint64_t Length(Handle handle) override { return base_->Length(handle); }
  void WriteAt(Handle handle, uint64_t offset,
               std::span<const uint8_t> bytes) override {
    base_->WriteAt(handle, offset, bytes);
  }
  void Sync(Handle handle) override { base_->Sync(handle); }
  bool Exists(const std::string& name) override { return base_->Exists(name); }
  void Remove(const std::string& name) override { base_->Remove(name); }
  void Rename(const std::string& from, const std::string& to) override {
    base_->Rename(from, to);
  }
  void SyncFolder() override { base_->SyncFolder(); }
  std::string Folder() const override { return base_->Folder(); }

 private:
  std::unique_ptr<HostFiles> base_;
  uint64_t offset_;
  std::atomic<int> failures_;
};

}  // namespace vorplex::testing
