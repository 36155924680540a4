// Every form of the global allocation functions, replaced as one set: a form left out would pair a
// library allocation with our free, which sanitizers rightly call a mismatch.
#include "alloc_count.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// Replaces the global new and delete operators so that heap requests made through new add to one
// shared counter. The new forms go through Allocate or AllocateAligned, which count before they
// ask the C library for memory, and the delete forms hand the pointer to std::free, which takes
// memory from either. A test reads AllocationCount before and after a stretch of work and
// compares; frees are not counted.
std::atomic<uint64_t> g_allocations{0};

void* Allocate(std::size_t size) {
    // Relaxed order is enough: no increment is lost, and the count guards no other data.
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which operator new would take for failure, so an empty request
    // asks for one byte.
    return std::malloc(size ? size : 1);
}

void* AllocateAligned(std::size_t size, std::align_val_t alignment) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    const auto a = static_cast<std::size_t>(alignment);
    void* p = nullptr;
    // posix_memalign refuses alignments below a pointer's size, so 4 becomes 8 on a 64-bit system.
    if (posix_memalign(&p, a < sizeof(void*) ? sizeof(void*) : a, size ? size : 1) != 0) return nullptr;
    return p;
}

}  // namespace

namespace physicstest {
uint64_t AllocationCount() { return g_allocations.load(std::memory_order_relaxed); }
}  // namespace physicstest

void* operator new(std::size_t size) {
    if (void* p = Allocate(size)) return p;
    throw std::bad_alloc();
}
// Forwards to the single-object form, so an array is counted once and throws in the same way.
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new(std::size_t size, std::align_val_t alignment) {
    if (void* p = AllocateAligned(size, alignment)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t alignment) { return operator new(size, alignment); }
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return AllocateAligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return AllocateAligned(size, alignment);
}

// Freeing null does nothing, so deleting a null pointer is fine.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
