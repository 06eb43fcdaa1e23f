/*
 * Replaces the global operator new and operator delete so tests can measure heap use: live bytes,
 * the peak of live bytes, and the number of allocations, all kept in atomics shared by every
 * thread. Each block gets a header of kHeader bytes before the pointer handed out. Plain blocks
 * keep only the requested size there; aligned blocks also keep the address malloc returned. Frees
 * read the size back to lower the live count. Memory must be released through the delete family
 * that matches its new, because the two header layouts differ. ResetPeak sets the peak to the
 * current live count so a test can measure the peak of one section.
 */
#include "tests/support/counting_allocator.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace {

std::atomic<int64_t> liveBytes{0};
std::atomic<int64_t> peakBytes{0};
std::atomic<int64_t> allocations{0};
// A header of this size keeps the returned pointer as aligned as malloc's own pointer.
constexpr size_t kHeader = alignof(std::max_align_t);

// Allocations only ever goes up; frees lower liveBytes alone.
void Count(size_t size) {
    ++allocations;
    // Uses the value after this thread's addition, so the peak test sees this thread's own result.
    const int64_t live = liveBytes += int64_t(size);
    int64_t peak = peakBytes.load();
    // On failure, compare_exchange_weak reloads peak, so the loop ends once the stored peak is at
    // least live.
    while (live > peak && !peakBytes.compare_exchange_weak(peak, live)) {
    }
}

void* AllocateOrNull(size_t size) noexcept {
    auto* block = static_cast<unsigned char*>(std::malloc(size + kHeader));
    if (!block) return nullptr;
    *reinterpret_cast<size_t*>(block) = size;
    Count(size);
    return block + kHeader;
}

void* Allocate(size_t size) {
    void* pointer = AllocateOrNull(size);
    if (!pointer) throw std::bad_alloc();
    return pointer;
}

void Free(void* pointer) {
    // Deleting null does nothing and counts nothing.
    if (!pointer) return;
    auto* block = static_cast<unsigned char*>(pointer) - kHeader;
    liveBytes -= int64_t(*reinterpret_cast<size_t*>(block));
    std::free(block);
}

// Over-aligned types (a voice aligned to a cache line) come through here:
// the block starts at the first aligned address with room for a header
// before it, which holds the size and where malloc's block starts.
static_assert(kHeader >= sizeof(size_t) + sizeof(void*));

void* AllocateAlignedOrNull(size_t size, std::align_val_t align) noexcept {
    // The alignment is never below kHeader, so an aligned address always leaves room for the
    // header in front.
    const size_t alignment = std::max(size_t(align), kHeader);
    auto* raw = static_cast<unsigned char*>(std::malloc(size + kHeader + alignment));
    if (!raw) return nullptr;
    // This rounds up to the first aligned address at least kHeader past raw. For example, raw
    // 0x1008 with kHeader 16 and alignment 64 gives (0x1008+79)/64*64 = 0x1040, 56 bytes in. The
    // offset is at most kHeader+alignment-1, so size bytes still fit in the block.
    const uintptr_t start = (reinterpret_cast<uintptr_t>(raw) + kHeader + alignment - 1) / alignment * alignment;
    auto* block = raw + (start - reinterpret_cast<uintptr_t>(raw));
    *reinterpret_cast<size_t*>(block - kHeader) = size;
    *reinterpret_cast<unsigned char**>(block - kHeader + sizeof(size_t)) = raw;
    Count(size);
    return block;
}

void* AllocateAligned(size_t size, std::align_val_t align) {
    void* pointer = AllocateAlignedOrNull(size, align);
    if (!pointer) throw std::bad_alloc();
    return pointer;
}

void FreeAligned(void* pointer) {
    if (!pointer) return;
    auto* block = static_cast<unsigned char*>(pointer);
    liveBytes -= int64_t(*reinterpret_cast<size_t*>(block - kHeader));
    // Frees malloc's own address, stored in the header, not the aligned pointer.
    std::free(*reinterpret_cast<unsigned char**>(block - kHeader + sizeof(size_t)));
}

}  // namespace

namespace counting_allocator {

int64_t LiveBytes() { return liveBytes.load(); }
int64_t PeakBytes() { return peakBytes.load(); }
// Later peaks then count from what is live at this moment.
void ResetPeak() { peakBytes.store(liveBytes.load()); }
int64_t Allocations() { return allocations.load(); }

}  // namespace counting_allocator

// Sized deletes ignore the size argument and use the size stored in the header.
void* operator new(size_t size) { return Allocate(size); }
void* operator new[](size_t size) { return Allocate(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return AllocateOrNull(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return AllocateOrNull(size); }
// These nothrow deletes are only called by the runtime when a constructor throws after a nothrow
// new.
void operator delete(void* pointer, const std::nothrow_t&) noexcept { Free(pointer); }
void operator delete[](void* pointer, const std::nothrow_t&) noexcept { Free(pointer); }
void operator delete(void* pointer) noexcept { Free(pointer); }
void operator delete[](void* pointer) noexcept { Free(pointer); }
void operator delete(void* pointer, size_t) noexcept { Free(pointer); }
void operator delete[](void* pointer, size_t) noexcept { Free(pointer); }

// These are the forms used for over-aligned types; their blocks must come back through the aligned
// deletes below.
void* operator new(size_t size, std::align_val_t align) { return AllocateAligned(size, align); }
void* operator new[](size_t size, std::align_val_t align) { return AllocateAligned(size, align); }
void* operator new(size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
    return AllocateAlignedOrNull(size, align);
}
void* operator new[](size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
    return AllocateAlignedOrNull(size, align);
}
void operator delete(void* pointer, std::align_val_t) noexcept { FreeAligned(pointer); }
void operator delete[](void* pointer, std::align_val_t) noexcept { FreeAligned(pointer); }
void operator delete(void* pointer, size_t, std::align_val_t) noexcept { FreeAligned(pointer); }
void operator delete[](void* pointer, size_t, std::align_val_t) noexcept { FreeAligned(pointer); }
void operator delete(void* pointer, std::align_val_t, const std::nothrow_t&) noexcept { FreeAligned(pointer); }
void operator delete[](void* pointer, std::align_val_t, const std::nothrow_t&) noexcept { FreeAligned(pointer); }
