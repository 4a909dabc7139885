#include <sys/mman.h>

#include <cstdint>
#include <new>

#include "platform/large_memory.h"

namespace zem::platform {

namespace {

constexpr size_t kHugePage = size_t{2} << 20;

size_t MappedSize(size_t bytes) { return (bytes + kHugePage - 1) / kHugePage * kHugePage; }

}  // namespace

void* AllocateLarge(size_t bytes) {
  if (bytes < kLargeMemoryThreshold) return ::operator new(bytes);
  const size_t size = MappedSize(bytes);
  if (size < bytes || size + kHugePage < size) throw std::bad_alloc();
  // A huge page must start on a boundary of its size: map one more and
  // give back what lies outside the aligned part.
  void* raw = mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) throw std::bad_alloc();
  const auto start = reinterpret_cast<uintptr_t>(raw);
  const uintptr_t aligned = (start + kHugePage - 1) / kHugePage * kHugePage;
  if (aligned > start) munmap(raw, aligned - start);
  const uintptr_t end = start + size + kHugePage;
  if (end > aligned + size) munmap(reinterpret_cast<void*>(aligned + size), end - (aligned + size));
  // Only advice: without huge pages the memory still works, page by page.
  (void)madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
  return reinterpret_cast<void*>(aligned);
}

void FreeLarge(void* p, size_t bytes) noexcept {
  if (!p) return;
  if (bytes < kLargeMemoryThreshold) {
    ::operator delete(p);
    return;
  }
  munmap(p, MappedSize(bytes));
}

}  // namespace zem::platform
