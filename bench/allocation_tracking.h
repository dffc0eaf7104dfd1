// Counts of the heap allocations a benchmark program makes: how many, how many bytes are live, and the most
// that were live at once since the last reset. The program's operator new and delete keep them (see
// allocation_tracking.cpp), so every allocation of the code under test is seen, standard containers included.
//
// The programs are single-threaded; the counts are plain numbers.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quelvar::bench {

struct AllocationCounts {
  uint64_t allocations = 0;  // calls of operator new since the program started
  size_t liveBytes = 0;      // bytes allocated and not yet freed
  size_t peakBytes = 0;      // the most liveBytes has been since the last ResetPeak
};

AllocationCounts CurrentAllocations();

// Starts a new peak at the bytes live now.
void ResetPeak();

}  // namespace quelvar::bench
