#pragma once
// Counts this test binary's heap allocations, so a test can hold a steady step to none.
#include <cstdint>

namespace physicstest {
uint64_t AllocationCount();
}
