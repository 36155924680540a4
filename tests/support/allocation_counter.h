#pragma once
// Counts the heap allocations of the binary that links allocation_counter.cpp (a test or the
// benchmarks), so a steady frame can be held to none.
#include <cstdint>

namespace graze::testing {
uint64_t AllocationCount();
}
