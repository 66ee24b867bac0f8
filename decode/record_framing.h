// The record framing of an .imq file, its only structure: each record a 16-bit length
// (low byte first), that many data bytes, and one pad byte after an odd length, so that
// every record begins at an even offset. Every reader of records walks them with this.
#pragma once

#include <cstdint>
#include <span>

namespace tessaroy {

struct RecordFrame {
  int64_t length = 0;  // data bytes the length field gives, 0..65535
  int64_t data = 0;    // offset of the first data byte
  int64_t next = 0;    // offset of the next record's length field
};

// The record whose length field is at `offset` of `bytes`. A length byte past the end of
// `bytes` (or before its start) reads as zero, as the bytes behind a short file do; the
// data may run past the end, which the caller checks.
inline RecordFrame FrameAt(std::span<const uint8_t> bytes, int64_t offset) {
  const auto byte_at = [bytes](int64_t at) -> int64_t {
    return at >= 0 && static_cast<uint64_t>(at) < bytes.size() ? bytes[static_cast<size_t>(at)] : 0;
  };
  const int64_t n = byte_at(offset) + 256 * byte_at(offset + 1);
  return {n, offset + 2, offset + 2 + n + (n & 1)};
}

}  // namespace tessaroy
