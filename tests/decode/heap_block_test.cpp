// Large blocks: aligned for huge pages, usable over their whole size, zero-filled when a
// display obtains them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "decode/geometry.h"
#include "decode/heap_block.h"

namespace tessaroy {
namespace {

TEST(AllocateLargeBlock, AlignedAndWritableOverTheWholeSize) {
  // Sizes around the huge-page boundaries, with short and long tails past the last one.
  constexpr size_t kTwoMiB = size_t{2} << 20;
  for (const size_t size : {size_t{1}, size_t{4096}, kTwoMiB - 1, kTwoMiB, static_cast<size_t>(kRasterBytes),
                            kTwoMiB + (size_t{256} << 10), kTwoMiB + (size_t{256} << 10) + 1,
                            static_cast<size_t>(kFrameBufferBytes)}) {
    SCOPED_TRACE(size);
    void* p = AllocateLargeBlock(size);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % kTwoMiB, 0u);
    // Under AddressSanitizer a block shorter than asked for fails here.
    std::memset(p, 0xA5, size);
    EXPECT_EQ(static_cast<uint8_t*>(p)[size - 1], 0xA5);
    std::free(p);
  }
}

TEST(HeapBlock, ObtainZeroFillsAFreshAndAHeldBlock) {
  HeapBlock block(static_cast<size_t>(kRasterBytes));
  ASSERT_TRUE(block.Obtain());
  EXPECT_TRUE(std::all_of(block.data(), block.data() + block.size(), [](uint8_t b) { return b == 0; }));
  std::memset(block.data(), 0x5A, block.size());
  ASSERT_TRUE(block.Obtain());
  EXPECT_TRUE(std::all_of(block.data(), block.data() + block.size(), [](uint8_t b) { return b == 0; }));
  block.Release();
  EXPECT_FALSE(block.held());
}

}  // namespace
}  // namespace tessaroy
