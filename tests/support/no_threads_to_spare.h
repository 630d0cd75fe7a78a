// A host that cannot start another thread, for the life of the object: the
// default stack of a new thread is made larger than any address space.
#pragma once

#include <pthread.h>

#include <cstddef>

namespace vorplex::testing {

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

}  // namespace vorplex::testing
