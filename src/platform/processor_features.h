// What the host processor offers beyond the baseline the program is built
// for, so that a routine can take a wider path where it may.
#pragma once

namespace vorplex {

// Whether the processor runs AVX2 instructions (always false off x86-64).
bool HasAvx2();

}  // namespace vorplex
