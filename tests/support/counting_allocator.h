#pragma once

#include <cstdint>

// A test program that links counting_allocator.cpp counts every allocation
// its code makes, on every thread, through the replaced operator new (the
// aligned forms included).
namespace counting_allocator {

int64_t LiveBytes();
int64_t PeakBytes();
void ResetPeak();       // the peak becomes what is live now
int64_t Allocations();  // calls so far, whatever their size

}  // namespace counting_allocator
