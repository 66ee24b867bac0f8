// The decoder tests' way in: a decoder that has read and decoded a file held in memory,
// with a failed read or decode reported as a test failure.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "decode/imq_decoder.h"

namespace tessaroy::testing {

inline std::unique_ptr<ImqDecoder> Decoded(const std::vector<uint8_t>& file) {
  auto d = std::make_unique<ImqDecoder>();
  EXPECT_TRUE(d->PlaceFileBytes(file).ok());
  const Status status = d->DecodeImqFile();
  EXPECT_TRUE(status.ok()) << status.reason();
  return d;
}

}  // namespace tessaroy::testing
