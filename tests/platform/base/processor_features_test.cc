#include "platform/base/processor_features.h"

#include <gtest/gtest.h>

#include <string>

#include "support/tmux_pane.h"

namespace vorplex::testing {
namespace {

TEST(ProcessorFeatures, AFeatureNotKnownCountsAsMissing) {
  EXPECT_FALSE(HasTargetFeatures("nosuchfeature"));
#ifdef VORPLEX_HAS_WIDE_PATH
  EXPECT_FALSE(HasTargetFeatures(VORPLEX_WIDE_TARGET ",nosuchfeature"));
#endif
}

#ifdef VORPLEX_HAS_WIDE_PATH
// The probe's path on an emulated processor of `model`.
std::string PathOnEmulated(const std::string& model) {
  return Output("qemu-x86_64 -cpu " + model + " " +
                Quoted(VORPLEX_WIDEST_PATH_PROBE) + " 2>&1");
}

TEST(ProcessorFeatures, TheWidePathNeedsEveryFeatureItIsBuiltFor) {
  if (Output("command -v qemu-x86_64 >/dev/null && echo yes") != "yes\n") {
    GTEST_SKIP() << "qemu-x86_64 (Debian: qemu-user) is not installed";
  }
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  // The sanitizers' shadow memory does not fit the emulator's address space.
  GTEST_SKIP() << "a sanitizer's build does not run on the emulator";
#endif
  ASSERT_EQ(PathOnEmulated("max"), "wide\n");
  // Each feature of the wide paths missing in turn (the emulator names
  // LZCNT's flag "abm"). Without BMI1 the C library itself cannot start
  // on the emulator, so that one is left out.
  for (const char* model : {"max,-avx2", "max,-bmi2", "max,-abm"}) {
    EXPECT_EQ(PathOnEmulated(model), "sse2\n") << model;
  }
}
#endif

}  // namespace
}  // namespace vorplex::testing
