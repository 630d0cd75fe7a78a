#include "catalog/bucket_workers.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <system_error>
#include <thread>

#include "platform/helper_thread.h"
#include "support/thread_signals.h"

namespace vorplex::testing {
namespace {

TEST(BucketWorkers, WorkersStartWithTheHandledSignalsBlocked) {
  if (UsableCores() < 2) GTEST_SKIP() << "one usable core: no workers";
  constexpr int kBuckets = 64;
  std::atomic<int> done{0};
  std::atomic<int> unblocked{0};
  {
    // The calling thread awaits no bucket, so the workers sort them all.
    BucketWorkers workers(kBuckets, [&](int) {
      if (!BlocksHandledSignals(gettid())) ++unblocked;
      ++done;
    });
    while (done.load() < kBuckets) std::this_thread::yield();
  }
  EXPECT_EQ(unblocked.load(), 0);
}

// The default stack of a new thread made larger than any address space, so
// that the host cannot start one, for the life of the object.
class NoThreadsToSpare {
 public:
  NoThreadsToSpare() {
    pthread_getattr_default_np(&saved_);
    pthread_attr_t huge;
    pthread_attr_init(&huge);
    pthread_attr_setstacksize(&huge, size_t{1} << 50);
    pthread_setattr_default_np(&huge);
    pthread_attr_destroy(&huge);
  }
  ~NoThreadsToSpare() {
    pthread_setattr_default_np(&saved_);
    pthread_attr_destroy(&saved_);
  }
  NoThreadsToSpare(const NoThreadsToSpare&) = delete;
  NoThreadsToSpare& operator=(const NoThreadsToSpare&) = delete;

 private:
  pthread_attr_t saved_;
};

TEST(BucketWorkers, WithoutThreadsToSpareTheCallerSortsEveryBucket) {
  const pid_t caller = gettid();
  constexpr int kBuckets = 40;
  std::atomic<int> sorted{0};
  std::atomic<int> elsewhere{0};
  {
    const NoThreadsToSpare no_threads;
    ASSERT_THROW(StartHelperThread([](const std::stop_token&) {}),
                 std::system_error);
    BucketWorkers workers(kBuckets, [&](int) {
      ++sorted;
      if (gettid() != caller) ++elsewhere;
    });
    for (int index = 0; index < kBuckets; ++index) workers.Await(index);
  }
  EXPECT_EQ(sorted.load(), kBuckets);
  EXPECT_EQ(elsewhere.load(), 0);
}

}  // namespace
}  // namespace vorplex::testing
