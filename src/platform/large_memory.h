// Memory for the large arrays of a run over hundreds of thousands of files
// (directory records, per-file facts, plans): taken in huge pages where
// the system has them, since touching such an array page by page costs a
// fault per 4 KiB, more than the work done on it. Small requests are plain
// heap memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

namespace zem::platform {

// Below this a request is plain heap memory.
inline constexpr size_t kLargeMemoryThreshold = size_t{2} << 20;

// Uninitialised memory of at least bytes, aligned for any type; throws
// std::bad_alloc. FreeLarge must get the same size.
void* AllocateLarge(size_t bytes);
void FreeLarge(void* p, size_t bytes) noexcept;

// A std::allocator for containers that grow large.
template <class T>
struct TLargeAllocator {
  using value_type = T;
  TLargeAllocator() = default;
  template <class U>
  TLargeAllocator(const TLargeAllocator<U>&) {}  // NOLINT: converting, as std::allocator
  T* allocate(size_t n) {
    if (n > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
    return static_cast<T*>(AllocateLarge(n * sizeof(T)));
  }
  void deallocate(T* p, size_t n) noexcept { FreeLarge(p, n * sizeof(T)); }
  template <class U>
  bool operator==(const TLargeAllocator<U>&) const {
    return true;
  }
};

// A byte buffer of a fixed size in such memory, not cleared.
class TLargeBuffer {
 public:
  TLargeBuffer() = default;
  explicit TLargeBuffer(size_t size)
      : data_(size ? static_cast<uint8_t*>(AllocateLarge(size)) : nullptr), size_(size) {}
  TLargeBuffer(TLargeBuffer&& o) noexcept
      : data_(std::exchange(o.data_, nullptr)), size_(std::exchange(o.size_, 0)) {}
  TLargeBuffer& operator=(TLargeBuffer&& o) noexcept {
    if (this != &o) {
      Reset();
      data_ = std::exchange(o.data_, nullptr);
      size_ = std::exchange(o.size_, 0);
    }
    return *this;
  }
  TLargeBuffer(const TLargeBuffer&) = delete;
  TLargeBuffer& operator=(const TLargeBuffer&) = delete;
  ~TLargeBuffer() { Reset(); }

  uint8_t* data() { return data_; }
  const uint8_t* data() const { return data_; }
  size_t size() const { return size_; }
  void Reset() {
    if (data_) FreeLarge(data_, size_);
    data_ = nullptr;
    size_ = 0;
  }

 private:
  uint8_t* data_ = nullptr;
  size_t size_ = 0;
};

}  // namespace zem::platform
