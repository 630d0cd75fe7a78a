// What the program and its decoders' helper say to each other, in packets
// over a socket pair, and the files they hand over with them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "platform/drives/child_sandbox.h"

namespace vorplex {

// Written by a child after the decoded bytes once its decoder succeeded;
// known only to the program and that child.
using SuccessMark = std::array<uint8_t, 16>;

// Decode one image: sent with the image and the write end of the pipe the
// child's output goes to.
struct DecodeRequest {
  SuccessMark mark;
  ChildLimits limits;
};

// The helper's answer: once started, whether it may decode; to a request,
// whether the child was started, then sent with a descriptor of the child
// process, by which the program ends it.
struct HelperReply {
  uint32_t ready;
  std::array<char, 240> why;  // when not ready: why, ended by a zero byte
};

HelperReply ReadyReply();
HelperReply RefusedReply(const std::string& why);
// The reason of a reply that is not ready, in printable characters.
std::string WhyRefused(const HelperReply& reply);

// Sends one packet of `size` bytes with the descriptors `fds`; false when
// the other end is gone.
bool SendPacket(int socket, const void* data, size_t size,
                std::span<const int> fds);

// Receives one packet of exactly `size` bytes, waiting at most
// `wait_milliseconds` (-1: no limit), with up to `fds.size()` descriptors
// (closed on exec; -1 for those not sent). False at the end of the socket,
// on a packet of another size, more descriptors than asked for, or when
// the time is up.
bool ReceivePacket(int socket, void* data, size_t size, std::span<int> fds,
                   int wait_milliseconds);

}  // namespace vorplex
