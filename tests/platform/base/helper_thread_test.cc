/*
 * Starts one helper thread and compares the signals blocked in it with those of the calling
 * thread, whose mask must be the same before and after.
 */
#include "platform/base/helper_thread.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>

#include "support/thread_signals.h"

namespace vorplex::testing {
namespace {

TEST(HelperThread, StartsWithTheHandledSignalsBlockedAndTheCallerUnchanged) {
  // A new thread inherits its creator's mask, so the check in the helper would prove nothing if
  // these signals were blocked here already.
  ASSERT_FALSE(BlocksHandledSignals(gettid()))
      << "the test thread already blocks every handled signal";
  const uint64_t before = BlockedSignalsOf(gettid());
  std::atomic<pid_t> helper{0};
  std::atomic<bool> blocked{false};
  StartHelperThread([&](const std::stop_token&) {
    helper = gettid();
    blocked = BlocksHandledSignals(gettid());
  }).join();
  EXPECT_NE(helper.load(), gettid());
  EXPECT_TRUE(blocked.load());
  EXPECT_EQ(BlockedSignalsOf(gettid()), before);
}

}  // namespace
}  // namespace vorplex::testing
