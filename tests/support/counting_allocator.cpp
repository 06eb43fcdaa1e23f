#include "tests/support/counting_allocator.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace {

std::atomic<int64_t> liveBytes{0};
std::atomic<int64_t> peakBytes{0};
std::atomic<int64_t> allocations{0};
constexpr size_t kHeader = alignof(std::max_align_t);

void* AllocateOrNull(size_t size) noexcept {
    auto* block = static_cast<unsigned char*>(std::malloc(size + kHeader));
    if (!block) return nullptr;
    *reinterpret_cast<size_t*>(block) = size;
    ++allocations;
    const int64_t live = liveBytes += int64_t(size);
    int64_t peak = peakBytes.load();
    while (live > peak && !peakBytes.compare_exchange_weak(peak, live)) {
    }
    return block + kHeader;
}

void* Allocate(size_t size) {
    void* pointer = AllocateOrNull(size);
    if (!pointer) throw std::bad_alloc();
    return pointer;
}

void Free(void* pointer) {
    if (!pointer) return;
    auto* block = static_cast<unsigned char*>(pointer) - kHeader;
    liveBytes -= int64_t(*reinterpret_cast<size_t*>(block));
    std::free(block);
}

}  // namespace

namespace counting_allocator {

int64_t LiveBytes() { return liveBytes.load(); }
int64_t PeakBytes() { return peakBytes.load(); }
void ResetPeak() { peakBytes.store(liveBytes.load()); }
int64_t Allocations() { return allocations.load(); }

}  // namespace counting_allocator

void* operator new(size_t size) { return Allocate(size); }
void* operator new[](size_t size) { return Allocate(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return AllocateOrNull(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return AllocateOrNull(size); }
void operator delete(void* pointer, const std::nothrow_t&) noexcept { Free(pointer); }
void operator delete[](void* pointer, const std::nothrow_t&) noexcept { Free(pointer); }
void operator delete(void* pointer) noexcept { Free(pointer); }
void operator delete[](void* pointer) noexcept { Free(pointer); }
void operator delete(void* pointer, size_t) noexcept { Free(pointer); }
void operator delete[](void* pointer, size_t) noexcept { Free(pointer); }
