// Attributes that let clang's -Wthread-safety check, at compile time, that
// state shared between threads is touched only under the mutex guarding it.
// Other compilers see nothing.
#pragma once

#if defined(__clang__)
#define VORPLEX_THREAD_ATTRIBUTE(x) __attribute__((x))
#else
#define VORPLEX_THREAD_ATTRIBUTE(x)
#endif

#define CAPABILITY(x) VORPLEX_THREAD_ATTRIBUTE(capability(x))
#define SCOPED_CAPABILITY VORPLEX_THREAD_ATTRIBUTE(scoped_lockable)
#define GUARDED_BY(x) VORPLEX_THREAD_ATTRIBUTE(guarded_by(x))
#define PT_GUARDED_BY(x) VORPLEX_THREAD_ATTRIBUTE(pt_guarded_by(x))
#define REQUIRES(...) VORPLEX_THREAD_ATTRIBUTE(requires_capability(__VA_ARGS__))
#define ACQUIRE(...) VORPLEX_THREAD_ATTRIBUTE(acquire_capability(__VA_ARGS__))
#define RELEASE(...) VORPLEX_THREAD_ATTRIBUTE(release_capability(__VA_ARGS__))
#define EXCLUDES(...) VORPLEX_THREAD_ATTRIBUTE(locks_excluded(__VA_ARGS__))
#define NO_THREAD_SAFETY_ANALYSIS \
  VORPLEX_THREAD_ATTRIBUTE(no_thread_safety_analysis)
