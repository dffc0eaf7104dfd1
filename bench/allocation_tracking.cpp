/*
 * Replaces the program's global operator new and delete so that heap use can be measured. The
 * forms defined here go through one Allocate and Free pair, which keeps the shared counts.
 */
#include "allocation_tracking.h"

#include <malloc.h>

#include <cstdlib>
#include <new>

namespace quelvar::bench {
namespace {

// Initialized at compile time, so allocations by static constructors are counted too.
AllocationCounts counts;

void* Allocate(size_t size, size_t alignment = 0) {
  // A zero size becomes one byte because malloc(0) may return null, which would be taken for
  // failure. Aligned sizes round up to a multiple: 100 at alignment 64 becomes 128.
  void* memory = alignment == 0
                     ? std::malloc(size == 0 ? 1 : size)
                     : std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
  if (memory == nullptr) {
    throw std::bad_alloc();
  }
  ++counts.allocations;
  // The usable size can exceed the request; Free subtracts the same measure, so the balance holds.
  counts.liveBytes += malloc_usable_size(memory);
  if (counts.liveBytes > counts.peakBytes) {
    counts.peakBytes = counts.liveBytes;
  }
  return memory;
}

void Free(void* memory) {
  if (memory != nullptr) {
    // Must come before the free, after which the block can't be queried.
    counts.liveBytes -= malloc_usable_size(memory);
    std::free(memory);
  }
}

}  // namespace

AllocationCounts CurrentAllocations() {
  return counts;
}

void ResetPeak() {
  counts.peakBytes = counts.liveBytes;
}

}  // namespace quelvar::bench

void* operator new(size_t size) {
  return quelvar::bench::Allocate(size);
}
void* operator new[](size_t size) {
  return quelvar::bench::Allocate(size);
}
void operator delete(void* memory) noexcept {
  quelvar::bench::Free(memory);
}
void operator delete[](void* memory) noexcept {
  quelvar::bench::Free(memory);
}
// The size is ignored, since Free asks the allocator.
void operator delete(void* memory, size_t) noexcept {
  quelvar::bench::Free(memory);
}
void operator delete[](void* memory, size_t) noexcept {
  quelvar::bench::Free(memory);
}
void* operator new(size_t size, std::align_val_t alignment) {
  return quelvar::bench::Allocate(size, static_cast<size_t>(alignment));
}
void* operator new[](size_t size, std::align_val_t alignment) {
  return quelvar::bench::Allocate(size, static_cast<size_t>(alignment));
}
void operator delete(void* memory, std::align_val_t) noexcept {
  quelvar::bench::Free(memory);
}
void operator delete[](void* memory, std::align_val_t) noexcept {
  quelvar::bench::Free(memory);
}
void operator delete(void* memory, size_t, std::align_val_t) noexcept {
  quelvar::bench::Free(memory);
}
void operator delete[](void* memory, size_t, std::align_val_t) noexcept {
  quelvar::bench::Free(memory);
}
