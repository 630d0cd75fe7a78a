// Which vector path a routine with fast paths may take on this processor.
// Every wide routine is compiled for the features of VORPLEX_WIDE_TARGET,
// and WidestPath offers kWide only where the processor has every one of
// them: the one place where a feature is checked.
#pragma once

namespace vorplex {

// The paths, each one wider than the one before. kSse2 is the baseline of
// x86-64; off x86-64 every path is the plain one.
enum class VectorPath { kPlain, kSse2, kWide };

#if defined(__x86_64__) && defined(__GNUC__)
#define VORPLEX_HAS_WIDE_PATH 1
// The processor features of the wide paths, as the target attribute names
// them.
#define VORPLEX_WIDE_TARGET "avx2,bmi,bmi2,lzcnt"
// Put before a routine of a wide path.
#define VORPLEX_WIDE_PATH __attribute__((target(VORPLEX_WIDE_TARGET)))
#endif

// The widest path this processor and this build can take.
VectorPath WidestPath();

// Whether the processor has every feature of a target list such as
// VORPLEX_WIDE_TARGET; a name it does not know counts as missing.
bool HasTargetFeatures(const char* target);

}  // namespace vorplex
