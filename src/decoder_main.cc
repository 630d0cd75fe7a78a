// vorplex-decoder: the helper the program starts to decode compressed,
// archived and sector images apart from itself.
// Usage: vorplex-decoder SOCKET-FD MODULE
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/decoder_zygote.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  char* end = nullptr;
  const int64_t socket = std::strtol(argv[1], &end, 10);
  if (end == argv[1] || *end != '\0' || socket < 3 || socket > 1023) return 2;
  // Nothing else of the program's is held.
  close_range(static_cast<unsigned>(socket) + 1, ~0u, 0);
  if (socket > 3) close_range(3, static_cast<unsigned>(socket) - 1, 0);
  return vorplex::ServeDecodeRequests(static_cast<int>(socket), argv[2]);
}
