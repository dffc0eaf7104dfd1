/*
 * Replaces the global allocation operators so that a failed request leaves its size behind for
 * whoever catches the std::bad_alloc. The allocating forms lead to Allocate, which ends in Fail
 * when it gives up; the catcher then calls TakeFailedAllocationSize. The size and the limit are
 * kept per thread, so both must be used on the thread that allocates; RecordFailedAllocation can
 * set the size on another.
 */
#include "platform/allocation_failure.h"

#include <cstdint>
#include <cstdlib>
#include <new>

namespace quelvar {
namespace {

thread_local size_t failedSize = 0;
// SIZE_MAX means no limit, since no size_t exceeds it.
thread_local size_t largestAllowed = SIZE_MAX;

[[noreturn]] void Fail(size_t size) {
  failedSize = size;
  throw std::bad_alloc();
}

// As the standard operator new: malloc, and while it fails the new-handler, if one is set, may free memory
// for another try.
void* Allocate(size_t size, size_t alignment) {
  // malloc(0) may return null, which the loop below would take for a failure.
  if (size == 0) {
    size = 1;
  }
  // The limit applies to each request alone, not to a running total, and a refusal here skips the
  // new-handler.
  if (size > largestAllowed) {
    Fail(size);
  }
  for (;;) {
    // Alignment 0 marks the plain forms. Otherwise the size is rounded up to a multiple of the
    // alignment: 100 bytes at 64 become 128.
    void* memory = alignment == 0
                       ? std::malloc(size)
                       : std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
    if (memory != nullptr) {
      return memory;
    }
    // Read again on each round, because a handler may install another or remove itself to end the
    // loop.
    const std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) {
      Fail(size);
    }
    handler();
  }
}

}  // namespace

// Reading resets the size, so a second call gives 0 until another failure is recorded.
size_t TakeFailedAllocationSize() {
  const size_t size = failedSize;
  failedSize = 0;
  return size;
}

void RecordFailedAllocation(size_t bytes) {
  failedSize = bytes;
}

// Scopes nest: each puts back the limit it found, so they must end in reverse order, on the thread
// that made them.
ScopedAllocationLimit::ScopedAllocationLimit(size_t bytes) : previous_(largestAllowed) {
  largestAllowed = bytes;
}

ScopedAllocationLimit::~ScopedAllocationLimit() {
  largestAllowed = previous_;
}

}  // namespace quelvar

// The replacements, weak so that a program's own (the benchmarks count their allocations) takes their place.
// Every form that allocates or frees is replaced, so that what one allocates the other frees.
[[gnu::weak]] void* operator new(size_t size) {
  return quelvar::Allocate(size, 0);
}
[[gnu::weak]] void* operator new[](size_t size) {
  return quelvar::Allocate(size, 0);
}
[[gnu::weak]] void* operator new(size_t size, std::align_val_t alignment) {
  return quelvar::Allocate(size, static_cast<size_t>(alignment));
}
[[gnu::weak]] void* operator new[](size_t size, std::align_val_t alignment) {
  return quelvar::Allocate(size, static_cast<size_t>(alignment));
}
// The size of the failed request stays recorded even though the caller only sees null.
[[gnu::weak]] void* operator new(size_t size, const std::nothrow_t&) noexcept {
  try {
    return quelvar::Allocate(size, 0);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
[[gnu::weak]] void* operator new[](size_t size, const std::nothrow_t&) noexcept {
  try {
    return quelvar::Allocate(size, 0);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
[[gnu::weak]] void* operator new(size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  try {
    return quelvar::Allocate(size, static_cast<size_t>(alignment));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
[[gnu::weak]] void* operator new[](size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  try {
    return quelvar::Allocate(size, static_cast<size_t>(alignment));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
// free accepts null and takes memory from both malloc and aligned_alloc, so the delete forms need
// neither size nor alignment.
[[gnu::weak]] void operator delete(void* memory) noexcept {
  std::free(memory);
}
[[gnu::weak]] void operator delete[](void* memory) noexcept {
  std::free(memory);
}
[[gnu::weak]] void operator delete(void* memory, size_t) noexcept {
  std::free(memory);
}
[[gnu::weak]] void operator delete[](void* memory, size_t) noexcept {
  std::free(memory);
}
[[gnu::weak]] void operator delete(void* memory, std::align_val_t) noexcept {
  std::free(memory);
}
[[gnu::weak]] void operator delete[](void* memory, std::align_val_t) noexcept {
  std::free(memory);
}
[[gnu::weak]] void operator delete(void* memory, size_t, std::align_val_t) noexcept {
  std::free(memory);
}
[[gnu::weak]] void operator delete[](void* memory, size_t, std::align_val_t) noexcept {
  std::free(memory);
}
// The nothrow forms of delete run when a constructor throws inside a nothrow new expression.
[[gnu::weak]] void operator delete(void* memory, const std::nothrow_t&) noexcept {
  std::free(memory);
}
[[gnu::weak]] void operator delete[](void* memory, const std::nothrow_t&) noexcept {
  std::free(memory);
}
[[gnu::weak]] void operator delete(void* memory, std::align_val_t, const std::nothrow_t&) noexcept {
  std::free(memory);
}
[[gnu::weak]] void operator delete[](void* memory, std::align_val_t, const std::nothrow_t&) noexcept {
  std::free(memory);
}
