#pragma once
// Counts heap allocations made by this process, so a benchmark can assert a steady frame makes none.
#include <cstdint>

namespace bench {
uint64_t AllocationCount();
}
