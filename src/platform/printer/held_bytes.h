// Bytes gathered for one descriptor before they are written, in a buffer of
// fixed room that the handler of a signal ending the program can still
// write out: the handler needs neither a lock nor an allocation.
#pragma once

#include <signal.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace vorplex {

class HeldBytes {
 public:
  // The newest buffer is the one a signal's handler writes out.
  explicit HeldBytes(size_t room);
  ~HeldBytes();
  HeldBytes(const HeldBytes&) = delete;
  HeldBytes& operator=(const HeldBytes&) = delete;

  size_t size() const { return size_.load(std::memory_order_relaxed); }
  bool empty() const { return size() == 0; }
  size_t room() const { return room_; }

  // Adds bytes for `fd`; they must fit the room left.
  void Add(int fd, std::span<const uint8_t> bytes);
  // The room after the held bytes: bytes written there are held once
  // Commit counts them, so a signal's handler sees whole additions or none.
  std::span<uint8_t> FreeRoom() {
    return {bytes_.get() + size(), room_ - size()};
  }
  // Holds the first `count` bytes of the free room, for `fd`.
  void Commit(int fd, size_t count);

  // Hands what is held to `send` and empties the buffer however `send`
  // ends. Signals wait meanwhile, so no byte goes out twice.
  template <class Send>
  void Drain(Send&& send) {
    Draining draining(*this);
    send(std::span<const uint8_t>(bytes_.get(), size()));
  }

 private:
  // Blocks signals for its lifetime and empties the buffer at its end.
  class Draining {
   public:
    explicit Draining(HeldBytes& held);
    ~Draining();
    Draining(const Draining&) = delete;
    Draining& operator=(const Draining&) = delete;

   private:
    HeldBytes& held_;
    sigset_t old_mask_;
  };

  friend void HandOverHeldBytes();

  size_t room_;
  std::unique_ptr<uint8_t[]> bytes_;
  std::atomic<size_t> size_{0};
  std::atomic<int> fd_{-1};
};

// Writes the held bytes of the newest buffer to their descriptor and empties
// it; async-signal-safe, for the handlers of the signals that end the
// program.
void HandOverHeldBytes();

}  // namespace vorplex
