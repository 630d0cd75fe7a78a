/*
 * Exchanges fixed-size packets, with file descriptors attached as SCM_RIGHTS control data, and
 * builds and reads the helper's replies. A packet is accepted whole or not at all: on failure
 * ReceivePacket closes whatever descriptors came with it, and on success they belong to the
 * caller.
 */
#include "platform/drives/decoder_protocol.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace vorplex {
namespace {

constexpr size_t kMostFds = 4;

}  // namespace

HelperReply ReadyReply() {
  HelperReply reply{};
  reply.ready = 1;
  return reply;
}

HelperReply RefusedReply(const std::string& why) {
  HelperReply reply{};
  // One byte stays zero from the initialisation above and ends the text, so a reason of 300
  // characters is cut to 239.
  const size_t length = std::min(why.size(), reply.why.size() - 1);
  std::copy_n(why.begin(), length, reply.why.begin());
  return reply;
}

std::string WhyRefused(const HelperReply& reply) {
  std::string why;
  // Bounded by the array, so a reason without a zero byte still ends. The cast keeps bytes from
  // 0x80 up, negative where char is signed, from being taken for control characters.
  for (char c : reply.why) {
    if (c == '\0') break;
    why += static_cast<unsigned char>(c) < 0x20 ? '?' : c;
  }
  return why;
}

bool SendPacket(int socket, const void* data, size_t size,
                std::span<const int> fds) {
  if (fds.size() > kMostFds) return false;
  iovec part{const_cast<void*>(data), size};
  msghdr message{};
  message.msg_iov = &part;
  message.msg_iovlen = 1;
  alignas(cmsghdr) char control[CMSG_SPACE(kMostFds * sizeof(int))] = {};
  if (!fds.empty()) {
    message.msg_control = control;
    message.msg_controllen = CMSG_SPACE(fds.size() * sizeof(int));
    cmsghdr* header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = SOL_SOCKET;
    header->cmsg_type = SCM_RIGHTS;
    // CMSG_LEN leaves out the trailing padding that CMSG_SPACE counts, so the receiver can work
    // out the number of descriptors from it.
    header->cmsg_len = CMSG_LEN(fds.size() * sizeof(int));
    std::memcpy(CMSG_DATA(header), fds.data(), fds.size() * sizeof(int));
  }
  ssize_t sent;
  do {
    // Without MSG_NOSIGNAL, a closed peer would raise SIGPIPE and by default end the process
    // instead of returning an error.
    sent = sendmsg(socket, &message, MSG_NOSIGNAL);
  } while (sent < 0 && errno == EINTR);
  return sent == static_cast<ssize_t>(size);
}

bool ReceivePacket(int socket, void* data, size_t size, std::span<int> fds,
                   int wait_milliseconds) {
  // Done before any return, so a caller never sees a stale descriptor number after a failure.
  std::fill(fds.begin(), fds.end(), -1);
  if (wait_milliseconds >= 0) {
    pollfd ready{socket, POLLIN, 0};
    int polled;
    do {
      polled = poll(&ready, 1, wait_milliseconds);
    } while (polled < 0 && errno == EINTR);
    if (polled <= 0) return false;
  }
  iovec part{data, size};
  msghdr message{};
  message.msg_iov = &part;
  message.msg_iovlen = 1;
  alignas(cmsghdr) char control[CMSG_SPACE(kMostFds * sizeof(int))] = {};
  // Offers room for kMostFds even when the caller wants fewer, so that surplus descriptors show up
  // below and can be closed.
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  ssize_t got;
  do {
    got = recvmsg(socket, &message, MSG_CMSG_CLOEXEC);
  } while (got < 0 && errno == EINTR);
  std::vector<int> received;
  for (cmsghdr* header = CMSG_FIRSTHDR(&message); header != nullptr;
       header = CMSG_NXTHDR(&message, header)) {
    if (header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_RIGHTS) {
      continue;
    }
    const size_t count = (header->cmsg_len - CMSG_LEN(0)) / sizeof(int);
    const size_t first = received.size();
    received.resize(first + count);
    std::memcpy(received.data() + first, CMSG_DATA(header),
                count * sizeof(int));
  }
  // At the end of the socket `got` is 0, which fails the size comparison.
  const bool whole = got == static_cast<ssize_t>(size) &&
                     (message.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) == 0 &&
                     received.size() <= fds.size();
  for (size_t i = 0; i < received.size(); ++i) {
    if (whole) {
      fds[i] = received[i];
    } else {
      close(received[i]);
    }
  }
  return whole;
}

}  // namespace vorplex
