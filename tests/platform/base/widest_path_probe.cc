// Prints the vector path this processor takes ("plain", "sse2" or "wide"),
// for a test that runs it on emulated processors.
#include <cstdio>

#include "platform/base/processor_features.h"

int main() {
  constexpr const char* kNames[] = {"plain", "sse2", "wide"};
  std::puts(kNames[static_cast<int>(vorplex::WidestPath())]);
  return 0;
}
