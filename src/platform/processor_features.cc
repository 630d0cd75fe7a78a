/*
 * Asks the processor once about AVX2 and keeps the answer; other builds report false.
 */
#include "platform/processor_features.h"

namespace vorplex {

bool HasAvx2() {
#if defined(__x86_64__) && defined(__GNUC__)
  static const bool kHasAvx2 = __builtin_cpu_supports("avx2");
  return kHasAvx2;
#else
  return false;
#endif
}

}  // namespace vorplex
