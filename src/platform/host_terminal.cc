// TEMPORARY: replaced by the real terminal layer.
#include "platform/host_terminal.h"

namespace vorplex {

std::unique_ptr<Terminal> OpenHostTerminal(std::string& error) {
  error = "terminal layer not built yet";
  return nullptr;
}

}  // namespace vorplex
