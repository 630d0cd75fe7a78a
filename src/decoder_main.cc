// vorplex-decoder: the helper the program starts to decode compressed,
// archived and sector images apart from itself.
// Usage: vorplex-decoder SOCKET-FD MODULE
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/drives/decoder_zygote.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  char* end = nullptr;
  const int64_t socket = std::strtol(argv[1], &end, 10);
  if (end == argv[1] || *end != '\0' || socket < 3 || socket > 1023) return 2;
  return vorplex::ServeDecodeRequests(static_cast<int>(socket), argv[2]);
}
