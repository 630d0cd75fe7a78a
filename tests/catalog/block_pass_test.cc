#include "catalog/block_pass.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/base/helper_thread.h"
#include "support/no_threads_to_spare.h"
#include "support/thread_signals.h"

namespace vorplex::testing {
namespace {

// Four threads whatever the cores of the machine.
constexpr int kThreads = 4;

TEST(BlockPass, WorkersStartWithTheHandledSignalsBlocked) {
  const pid_t caller = gettid();
  std::atomic<int> on_workers{0};
  std::atomic<int> unblocked{0};
  RunBlockPass(BlockPass{
      .blocks = 64,
      .work =
          [&](int64_t) {
            // Slow enough that the workers take blocks too.
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            if (gettid() == caller) return true;
            ++on_workers;
            if (!BlocksHandledSignals(gettid())) ++unblocked;
            return true;
          },
      .threads = kThreads,
  });
  EXPECT_GT(on_workers.load(), 0);
  EXPECT_EQ(unblocked.load(), 0);
}

// Each block's work writes its number into its place of a ring of
// `kAhead` places; the hand-on, slow, finds it there. A block worked before
// the one `kAhead` before it was handed on would overwrite that one's place.
TEST(BlockPass, NoPlaceIsReusedBeforeItsBlockIsHandedOn) {
  constexpr int64_t kAhead = 3;
  constexpr int64_t kBlocks = 120;
  std::vector<std::atomic<int64_t>> places(kAhead);
  std::atomic<int64_t> handed{0};
  std::atomic<int64_t> too_early{0};
  std::vector<int64_t> found;
  const BlockPassEnd end = RunBlockPass(BlockPass{
      .blocks = kBlocks,
      .work =
          [&](int64_t block) {
            if (block >= handed.load() + kAhead) ++too_early;
            places[static_cast<size_t>(block % kAhead)].store(block);
            return true;
          },
      .hand_on =
          [&](int64_t block) {
            std::this_thread::sleep_for(std::chrono::microseconds(300));
            found.push_back(places[static_cast<size_t>(block % kAhead)]);
            handed.store(block + 1);
            return true;
          },
      .most_ahead = kAhead,
      .threads = kThreads,
  });
  EXPECT_EQ(end.handed_on, kBlocks);
  EXPECT_FALSE(end.read_failed);
  EXPECT_EQ(too_early.load(), 0);
  for (int64_t block = 0; block < kBlocks; ++block) {
    ASSERT_EQ(found[static_cast<size_t>(block)], block);
  }
}

TEST(BlockPass, EndsAtAFailedReadAtARefusalAndAtAnException) {
  const auto pass = [](int64_t failing, int64_t refused) {
    return BlockPass{
        .blocks = 50,
        .work = [failing](int64_t block) { return block != failing; },
        .hand_on = [refused](int64_t block) { return block != refused; },
        .threads = kThreads,
    };
  };
  BlockPassEnd end = RunBlockPass(pass(17, -1));
  EXPECT_EQ(end.handed_on, 17);
  EXPECT_TRUE(end.read_failed);
  end = RunBlockPass(pass(-1, 9));
  EXPECT_EQ(end.handed_on, 10);
  EXPECT_FALSE(end.read_failed);
  end = RunBlockPass(pass(-1, -1));
  EXPECT_EQ(end.handed_on, 50);
  // An exception from the hand-on leaves the pass with its workers joined.
  BlockPass throwing = pass(-1, -1);
  throwing.hand_on = [](int64_t block) {
    if (block == 5) throw std::runtime_error("trap");
    return true;
  };
  EXPECT_THROW(RunBlockPass(throwing), std::runtime_error);
}

TEST(BlockPass, WithoutThreadsToSpareTheCallerWorksEveryBlock) {
  const pid_t caller = gettid();
  std::atomic<int> worked{0};
  std::atomic<int> elsewhere{0};
  const NoThreadsToSpare no_threads;
  ASSERT_THROW(StartHelperThread([](const std::stop_token&) {}),
               std::system_error);
  const BlockPassEnd end = RunBlockPass(BlockPass{
      .blocks = 40,
      .work =
          [&](int64_t) {
            ++worked;
            if (gettid() != caller) ++elsewhere;
            return true;
          },
      .threads = kThreads,
  });
  EXPECT_EQ(end.handed_on, 40);
  EXPECT_EQ(worked.load(), 40);
  EXPECT_EQ(elsewhere.load(), 0);
}

// Runs made on every thread come out whole and in order, each in a place
// no other run in hand holds; a run left unmade ends them before it, and a
// refused put ends them there.
TEST(PutRunsInOrder, PutsEveryRunInOrderUpToOneUnmadeOrRefused) {
  constexpr int64_t kRuns = 300;
  constexpr size_t kRoom = 16;
  struct Case {
    int64_t unmade;   // the run left unmade, kRuns for none
    int64_t refused;  // the run whose put is refused, kRuns for none
    int64_t put;      // the runs put
  };
  for (const Case& test : {Case{kRuns, kRuns, kRuns}, Case{123, kRuns, 123},
                           Case{kRuns, 77, 77}, Case{0, kRuns, 0}}) {
    SCOPED_TRACE(std::to_string(test.unmade) + " " +
                 std::to_string(test.refused));
    std::vector<std::atomic<int64_t>> in_place(
        static_cast<size_t>(OrderedRunPlaces(kThreads)));
    for (auto& run : in_place) run = -1;
    std::atomic<bool> shared_place{false};
    std::string out;
    int64_t puts = 0;
    const OrderedRunsEnd end = PutRunsInOrder(OrderedRuns{
        .runs = kRuns,
        .room_per_run = kRoom,
        .write = [&](int64_t run, int64_t place, char* at) -> char* {
          if (run == test.unmade) return nullptr;
          in_place[static_cast<size_t>(place)] = run;
          const std::string text = std::to_string(run) + ";";
          std::this_thread::sleep_for(std::chrono::microseconds(run % 7));
          if (in_place[static_cast<size_t>(place)] != run) {
            shared_place = true;
          }
          return std::copy(text.begin(), text.end(), at);
        },
        .put =
            [&](std::string_view bytes) {
              // A slow put now and then lets the writers run ahead.
              if (puts % 10 == 0) {
                std::this_thread::sleep_for(std::chrono::microseconds(300));
              }
              if (puts++ == test.refused) return false;
              out += bytes;
              return true;
            },
        .threads = kThreads,
    });
    std::string expected;
    for (int64_t run = 0; run < test.put; ++run) {
      expected += std::to_string(run) + ";";
    }
    EXPECT_EQ(out, expected);
    EXPECT_EQ(end.put, test.put);
    EXPECT_EQ(end.refused, test.refused < kRuns);
    EXPECT_FALSE(shared_place.load());
  }
}

}  // namespace
}  // namespace vorplex::testing
