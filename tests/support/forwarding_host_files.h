// Host files that hand every call to other host files, for a test or a
// benchmark to change one call of: they give no view of a file, so that
// every read goes through ReadAt.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>

#include "platform/files/host_files.h"

namespace vorplex::testing {

class ForwardingHostFiles : public HostFiles {
 public:
  explicit ForwardingHostFiles(std::unique_ptr<HostFiles> base)
      : base_(std::move(base)) {}

  Handle Open(const std::string& name) override { return base_->Open(name); }
  Handle OpenForReading(const std::string& name) override {
    return base_->OpenForReading(name);
  }
  Handle Create(const std::string& name) override {
    return base_->Create(name);
  }
  void Close(Handle handle) override { base_->Close(handle); }
  uint64_t Length(Handle handle) override { return base_->Length(handle); }
  size_t ReadAt(Handle handle, uint64_t offset,
                std::span<uint8_t> out) override {
    return base_->ReadAt(handle, offset, out);
  }
  bool ReadsConcurrently() const override { return base_->ReadsConcurrently(); }
  void WriteAt(Handle handle, uint64_t offset,
               std::span<const uint8_t> bytes) override {
    base_->WriteAt(handle, offset, bytes);
  }
  void Sync(Handle handle) override { base_->Sync(handle); }
  void StartWriteback(Handle handle) override { base_->StartWriteback(handle); }
  bool Exists(const std::string& name) override { return base_->Exists(name); }
  void Remove(const std::string& name) override { base_->Remove(name); }
  void Rename(const std::string& from, const std::string& to) override {
    base_->Rename(from, to);
  }
  void SyncFolder() override { base_->SyncFolder(); }
  std::string Folder() const override { return base_->Folder(); }

 private:
  std::unique_ptr<HostFiles> base_;
};

}  // namespace vorplex::testing
