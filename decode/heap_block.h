// Large blocks: a zero-filled block of fixed size that one display operation obtains and
// releases, the allocator of the decoded picture, and the heap settings that suit them.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

namespace tessaroy {

// Memory for a block of several megabytes, aligned and advised for huge pages where the
// system has them; release it with std::free. Not zero-filled. Null when none is left.
void* AllocateLargeBlock(size_t size) noexcept;

// Every display obtains and releases the same few large blocks. Called once at the start
// of a program, before any block is obtained, this keeps them in the heap instead of
// handing them back to the system each time, so the next display does not fault them in
// afresh; in a batch of conversions that is most of the time spent.
void KeepLargeBlocksInHeap() noexcept;

template <typename T>
struct LargeBlockAllocator {
  using value_type = T;
  LargeBlockAllocator() = default;
  template <typename U>
  LargeBlockAllocator(const LargeBlockAllocator<U>&) noexcept {}
  T* allocate(size_t n) {
    void* p = AllocateLargeBlock(n * sizeof(T));
    if (p == nullptr) throw std::bad_alloc();
    return static_cast<T*>(p);
  }
  void deallocate(T* p, size_t) noexcept { std::free(p); }
  friend bool operator==(const LargeBlockAllocator&, const LargeBlockAllocator&) { return true; }
};

// The decoded picture's storage.
using PictureBytes = std::vector<uint8_t, LargeBlockAllocator<uint8_t>>;

// The same grey levels, whatever holds them (and, reversed, plain bytes == picture bytes).
inline bool operator==(const PictureBytes& a, const std::vector<uint8_t>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

class HeapBlock {
 public:
  explicit HeapBlock(size_t size) noexcept : size_(size) {}

  // Obtains the block, zero-filled; false when the memory cannot be had. A block that is
  // already held is zero-filled again.
  bool Obtain() noexcept;
  void Release() noexcept { data_.reset(); }
  // Whether the block is still as Obtain left it (zero-filled, and data() not asked for
  // writing since); from now on it counts as written.
  bool TakeZeroed() noexcept {
    const bool zeroed = untouched_;
    untouched_ = false;
    return zeroed;
  }

  bool held() const noexcept { return data_ != nullptr; }
  size_t size() const noexcept { return size_; }
  uint8_t* data() noexcept {
    untouched_ = false;
    return data_.get();
  }
  const uint8_t* data() const noexcept { return data_.get(); }

 private:
  struct FreeDeleter {
    void operator()(uint8_t* p) const noexcept { std::free(p); }
  };
  size_t size_;
  std::unique_ptr<uint8_t, FreeDeleter> data_;
  bool untouched_ = false;
};

}  // namespace tessaroy
