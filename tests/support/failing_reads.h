// Host files over the real ones, read on several threads at once, whose
// reads at one offset fail with EIO the first few times.
#pragma once

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>

#include "platform/base/host_errors.h"
#include "platform/files/host_files.h"
#include "support/forwarding_host_files.h"

namespace vorplex::testing {

class FailingAtOffset : public ForwardingHostFiles {
 public:
  FailingAtOffset(std::unique_ptr<HostFiles> base, uint64_t offset,
                  int failures)
      : ForwardingHostFiles(std::move(base)),
        offset_(offset),
        failures_(failures) {}
  bool ReadsConcurrently() const override { return true; }
  size_t ReadAt(Handle handle, uint64_t offset,
                std::span<uint8_t> out) override {
    if (offset == offset_ && failures_.fetch_sub(1) > 0) {
      RaiseHostError(EIO, HostOperation::kRead);
    }
    return ForwardingHostFiles::ReadAt(handle, offset, out);
  }

 private:
  uint64_t offset_;
  // Atomic so that threads reading at once each take a different count.
  std::atomic<int> failures_;
};

}  // namespace vorplex::testing
