#pragma once
// The benchmarks count allocations with the same counter the tests use.
#include "tests/support/allocation_counter.h"

namespace bench {
inline uint64_t AllocationCount() { return graze::testing::AllocationCount(); }
}  // namespace bench
