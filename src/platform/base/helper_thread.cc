#include "platform/base/helper_thread.h"

#include <pthread.h>

#include <utility>

namespace vorplex {
namespace {

// The handled signals blocked on the calling thread for the object's life;
// a thread started meanwhile inherits the mask.
class HandledSignalsBlocked {
 public:
  HandledSignalsBlocked() {
    sigset_t handled;
    sigemptyset(&handled);
    for (int number : kHandledSignals) sigaddset(&handled, number);
    pthread_sigmask(SIG_BLOCK, &handled, &old_);
  }
  ~HandledSignalsBlocked() { pthread_sigmask(SIG_SETMASK, &old_, nullptr); }
  HandledSignalsBlocked(const HandledSignalsBlocked&) = delete;
  HandledSignalsBlocked& operator=(const HandledSignalsBlocked&) = delete;

 private:
  sigset_t old_;
};

}  // namespace

std::jthread StartHelperThread(std::function<void(std::stop_token)> work) {
  const HandledSignalsBlocked blocked;
  return std::jthread(std::move(work));
}

}  // namespace vorplex
