/*
 * Finds the vector path this processor can run by asking CPUID. WidestPath passes the wide target
 * list to HasTargetFeatures, which splits it at the commas and has HasFeature look up each name in
 * kFeatures. Builds without the CPUID code report every feature as missing.
 */
#include "platform/base/processor_features.h"

#include <cstdint>
#include <string_view>

#if defined(__x86_64__) && defined(__GNUC__)
#include <cpuid.h>
#endif

namespace vorplex {
namespace {

#if defined(__x86_64__) && defined(__GNUC__)
// Where CPUID reports a feature.
enum class Register { kEbx, kEcx };
struct Feature {
  std::string_view name;
  unsigned leaf;
  Register in;
  unsigned bit;
};
constexpr Feature kFeatures[] = {
    {"avx2", 7, Register::kEbx, bit_AVX2},
    {"bmi", 7, Register::kEbx, bit_BMI},
    {"bmi2", 7, Register::kEbx, bit_BMI2},
    {"lzcnt", 0x80000001, Register::kEcx, bit_LZCNT},
    {"popcnt", 1, Register::kEcx, bit_POPCNT},
};

bool Reports(const Feature& feature) {
  unsigned a = 0;
  unsigned b = 0;
  unsigned c = 0;
  unsigned d = 0;
  // The call returns 0 when the processor does not offer the leaf, so the feature counts as
  // missing.
  if (__get_cpuid_count(feature.leaf, 0, &a, &b, &c, &d) == 0) return false;
  return ((feature.in == Register::kEbx ? b : c) & feature.bit) != 0;
}

// Whether the system saves the 256-bit registers across a task switch, as
// an AVX instruction needs besides the processor's own support.
bool SystemKeepsWideRegisters() {
  unsigned a = 0;
  unsigned b = 0;
  unsigned c = 0;
  unsigned d = 0;
  if (__get_cpuid(1, &a, &b, &c, &d) == 0) return false;
  // XGETBV is an invalid instruction unless OSXSAVE is set, so this test must come first.
  if ((c & bit_OSXSAVE) == 0 || (c & bit_AVX) == 0) return false;
  uint32_t low = 0;
  uint32_t high = 0;
  asm("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
  // Bits 1 and 2 must both be set: a low word of 7 passes, 3 does not.
  constexpr uint32_t kSseAndAvxState = 0x6;
  return (low & kSseAndAvxState) == kSseAndAvxState;
}

bool HasFeature(std::string_view name) {
  for (const Feature& feature : kFeatures) {
    if (feature.name != name) continue;
    if (name == "avx2" && !SystemKeepsWideRegisters()) return false;
    return Reports(feature);
  }
  return false;
}
#else
bool HasFeature(std::string_view) { return false; }
#endif

}  // namespace

bool HasTargetFeatures(const char* target) {
  // For "avx2,bmi" the first pass tests avx2 and drops five characters; the second finds no comma,
  // tests bmi and stops. An empty list gives true.
  std::string_view rest(target);
  while (!rest.empty()) {
    const size_t comma = rest.find(',');
    if (!HasFeature(rest.substr(0, comma))) return false;
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return true;
}

VectorPath WidestPath() {
#ifdef VORPLEX_HAS_WIDE_PATH
  // Worked out on the first call only; later calls reuse the answer, and the language makes this
  // initialization thread-safe.
  static const bool kWide = HasTargetFeatures(VORPLEX_WIDE_TARGET);
  if (kWide) return VectorPath::kWide;
#endif
#ifdef __SSE2__
  return VectorPath::kSse2;
#else
  return VectorPath::kPlain;
#endif
}

}  // namespace vorplex
