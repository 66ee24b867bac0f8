// Large blocks: aligned for huge pages, usable over their whole size, zero-filled when a
// display obtains them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "decode/geometry.h"
#include "decode/heap_block.h"
#include "decode/imq_decoder.h"
#include "decode/picture.h"
#include "support/decoder_probe.h"
#include "support/test_data.h"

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
  EXPECT_TRUE(block.TakeZeroed());
  EXPECT_FALSE(block.TakeZeroed());
  EXPECT_TRUE(std::all_of(block.data(), block.data() + block.size(), [](uint8_t b) { return b == 0; }));
  std::memset(block.data(), 0x5A, block.size());
  ASSERT_TRUE(block.Obtain());
  EXPECT_TRUE(std::all_of(block.data(), block.data() + block.size(), [](uint8_t b) { return b == 0; }));
  // Asked for writing, the block no longer counts as zero-filled.
  EXPECT_FALSE(block.TakeZeroed());
  block.Release();
  EXPECT_FALSE(block.held());
}

// The decoder writes only a file's bytes into a block just obtained and clears behind its
// picture only what the file left there, yet a file after a longer one, or after a larger
// picture, decodes into the same picture and WorkBuffer as alone: reset between files (as
// the fuzz targets reuse a decoder) and carried over (as the viewer decodes).
TEST(HeapBlock, AShortFileAfterALongOneDecodesAsAlone) {
  using Probe = testing::DecoderProbe;
  const std::vector<uint8_t> viking = testing::ReadBytes(testing::SamplePath("F429A13.IMQ"));
  const std::vector<uint8_t> voyager = testing::ReadBytes(testing::SamplePath("c0896631.imq"));
  // 8 x 8 samples from a file of 7,690 bytes: the file reaches past its picture.
  const std::vector<uint8_t> small =
      testing::ReadBytes(std::string(TESSAROY_SOURCE_DIR) + "/fuzz/layout_corpus/c0896631_8x8");
  auto alone = std::make_unique<ImqDecoder>();
  ASSERT_TRUE(Probe::PlaceFileBytes(*alone, small).ok());
  ASSERT_TRUE(Probe::DecodeImqFile(*alone).ok());
  ASSERT_EQ(Probe::DecodedImage(*alone).size(), 64u);
  auto after = std::make_unique<ImqDecoder>();
  for (const auto* file : {&viking, &voyager, &small}) {
    Probe::ResetCarryOver(*after);
    ASSERT_TRUE(Probe::PlaceFileBytes(*after, *file).ok());
    ASSERT_TRUE(Probe::DecodeImqFile(*after).ok());
  }
  EXPECT_EQ(Probe::DecodedImage(*after), Probe::DecodedImage(*alone));
  ASSERT_NE(Probe::WorkBuffer(*after), nullptr);
  EXPECT_EQ(std::memcmp(Probe::WorkBuffer(*after), Probe::WorkBuffer(*alone), static_cast<size_t>(kRasterBytes)), 0);

  // Its lines are whole records, so nothing carries over into them either.
  CarryOver carry;
  Result<Picture> carried = Status::Failure("not decoded");
  for (const auto* file : {&viking, &voyager, &small}) {
    carried = DecodeImq(*file, carry);
    ASSERT_TRUE(carried.ok());
  }
  EXPECT_EQ(carried->samples, Probe::DecodedImage(*alone));
  EXPECT_EQ(carried->CountLines(LineSource::kDecoded), 8);
}

}  // namespace
}  // namespace tessaroy
