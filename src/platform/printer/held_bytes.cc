#include "platform/printer/held_bytes.h"

#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/base/whole_transfer.h"

namespace vorplex {
namespace {

static_assert(std::atomic<size_t>::is_always_lock_free);
static_assert(std::atomic<int>::is_always_lock_free);
static_assert(std::atomic<HeldBytes*>::is_always_lock_free);

// A signal handler can reach no object, so the buffer it writes out is
// named here; only its owner sets or clears this.
std::atomic<HeldBytes*> newest_held{nullptr};

}  // namespace

HeldBytes::HeldBytes(size_t room)
    : room_(room), bytes_(std::make_unique<uint8_t[]>(room)) {
  newest_held.store(this);
}

HeldBytes::~HeldBytes() {
  HeldBytes* self = this;
  newest_held.compare_exchange_strong(self, nullptr);
}

void HeldBytes::Add(int fd, std::span<const uint8_t> bytes) {
  std::memcpy(FreeRoom().data(), bytes.data(), bytes.size());
  Commit(fd, bytes.size());
}

void HeldBytes::Commit(int fd, size_t count) {
  if (fd_.load(std::memory_order_relaxed) != fd) {
    fd_.store(fd, std::memory_order_release);
  }
  // Published only once copied: a handler sees whole additions or none
  // (a release store, which needs no fence).
  size_.store(size() + count, std::memory_order_release);
}

HeldBytes::Draining::Draining(HeldBytes& held) : held_(held) {
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &old_mask_);
}

HeldBytes::Draining::~Draining() {
  held_.size_.store(0);
  pthread_sigmask(SIG_SETMASK, &old_mask_, nullptr);
}

void HandOverHeldBytes() {
  HeldBytes* held = newest_held.load();
  if (held == nullptr) return;
  size_t left = held->size_.exchange(0, std::memory_order_acquire);
  const int fd = held->fd_.load(std::memory_order_acquire);
  if (fd >= 0) WriteWhole(fd, std::span(held->bytes_.get(), left));
}

}  // namespace vorplex
