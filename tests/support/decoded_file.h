// The decoder tests' ways in: the picture of a file held in memory, as every client but the
// viewer decodes it, and a decoder that has decoded one (its state seen through the probe),
// with a failed decode reported as a test failure.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <span>
#include <utility>

#include "decode/imq_decoder.h"
#include "decode/picture.h"
#include "support/decoder_probe.h"

namespace tessaroy::testing {

// The picture DecodeImq gives; an empty one (and a test failure) when there is none.
inline Picture Decoded(std::span<const uint8_t> file) {
  Result<Picture> picture = DecodeImq(file);
  EXPECT_TRUE(picture.ok()) << picture.status().reason();
  return picture.ok() ? std::move(picture).value() : Picture{};
}

// A new decoder that has decoded `file` with the line decoder `how`.
inline std::unique_ptr<ImqDecoder> DecoderAfter(std::span<const uint8_t> file, LineDecoder how = LineDecoder::kTable) {
  auto d = std::make_unique<ImqDecoder>();
  DecoderProbe::SetLineDecoder(*d, how);
  EXPECT_TRUE(DecoderProbe::PlaceFileBytes(*d, file).ok());
  const Status status = DecoderProbe::DecodeImqFile(*d);
  EXPECT_TRUE(status.ok()) << status.reason();
  return d;
}

}  // namespace tessaroy::testing
