#include "decode/heap_block.h"

#include <algorithm>
#include <cstring>

#if defined(__linux__)
#include <stdlib.h>
#include <sys/mman.h>
#endif

namespace tessaroy {

namespace {

// Blocks start on a 2 MiB boundary and are advised as huge pages where the system offers
// them: a display touches about 7 MB of fresh memory, and with 4 KiB pages the page
// faults alone can cost more than the whole render.
constexpr size_t kHugePage = size_t{2} << 20;

uint8_t* AllocateZeroed(size_t size) noexcept {
  auto* p = static_cast<uint8_t*>(AllocateLargeBlock(size));
  if (p != nullptr) std::memset(p, 0, size);
  return p;
}

}  // namespace

// A few pages past the last whole huge page (the raster is 2,100,000 bytes, 2,848 past
// 2 MiB) are cheaper as small pages than as one more huge page, which the kernel clears
// in full on first touch.
constexpr size_t kSmallTail = size_t{256} << 10;

void* AllocateLargeBlock(size_t size) noexcept {
#if defined(__linux__)
  size = std::max<size_t>(size, 1);
  const size_t whole = size / kHugePage * kHugePage;
  const size_t advised = size - whole > kSmallTail ? whole + kHugePage : whole;
  const size_t rounded = std::max(advised, (size + 4095) / 4096 * 4096);
  // posix_memalign, not aligned_alloc: the size need not be a multiple of the alignment.
  void* p = nullptr;
  if (posix_memalign(&p, kHugePage, rounded) != 0) return nullptr;
  if (advised > 0) madvise(p, advised, MADV_HUGEPAGE);  // advice only
  return p;
#else
  return std::malloc(size);
#endif
}

bool HeapBlock::Obtain() noexcept {
  if (data_) {
    std::memset(data_.get(), 0, size_);
  } else {
    data_.reset(AllocateZeroed(size_));
    if (!data_) return false;
  }
  untouched_ = true;
  return true;
}

}  // namespace tessaroy
