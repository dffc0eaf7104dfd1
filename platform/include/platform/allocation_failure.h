// What a failed allocation asked for, so that running out of memory can be reported as a diagnostic with
// its size rather than end the program. The programs' operator new (allocation_failure.cpp, replacing the
// standard one; a program that defines its own, as the benchmarks do, keeps its own) records the size of
// a request it cannot meet on the thread that made it, then throws std::bad_alloc as the standard one
// does. The loader catches that, takes the size and ends the load with an error.
//
// Tests inject a failure with ScopedAllocationLimit, which makes requests above a size fail on the thread
// that holds it, as if the memory were exhausted.
#pragma once

#include <cstddef>

namespace quelvar {

// The size of the last request that failed on this thread, and forgets it; 0 when none failed since.
size_t TakeFailedAllocationSize();

// Records a failed request of `bytes` on this thread: for a failure caught on another thread and thrown
// again here.
void RecordFailedAllocation(size_t bytes);

// While it lives, every request of more than `bytes` on this thread fails. Limits nest; the innermost holds.
class ScopedAllocationLimit {
 public:
  explicit ScopedAllocationLimit(size_t bytes);
  ~ScopedAllocationLimit();
  ScopedAllocationLimit(const ScopedAllocationLimit&) = delete;
  ScopedAllocationLimit& operator=(const ScopedAllocationLimit&) = delete;

 private:
  size_t previous_;
};

}  // namespace quelvar
