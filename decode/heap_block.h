// A zero-filled block of fixed size that one display operation obtains and releases.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace tessaroy {

class HeapBlock {
 public:
  explicit HeapBlock(size_t size) noexcept : size_(size) {}

  // Obtains the block, zero-filled; false when the memory cannot be had. A block that is
  // already held is zero-filled again.
  bool Obtain() noexcept;
  void Release() noexcept { data_.reset(); }

  bool held() const noexcept { return data_ != nullptr; }
  size_t size() const noexcept { return size_; }
  uint8_t* data() noexcept { return data_.get(); }
  const uint8_t* data() const noexcept { return data_.get(); }

 private:
  struct FreeDeleter {
    void operator()(uint8_t* p) const noexcept { std::free(p); }
  };
  size_t size_;
  std::unique_ptr<uint8_t, FreeDeleter> data_;
};

}  // namespace tessaroy
