// The decode as a whole: the decoder's state in, a Picture out.

#include "decode/picture.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "decode/file_report.h"
#include "decode/imq_decoder.h"

namespace tessaroy {

namespace internal {

// The one way from outside the decoder's steps to them.
struct DecodeAccess {
  static Result<Picture> Decode(ImqDecoder& d, std::span<const uint8_t> file) {
    if (Status placed = d.PlaceFileBytes(file); !placed.ok()) return placed;
    if (Status decoded = d.DecodeImqFile(); !decoded.ok()) return decoded;
    Picture picture;
    picture.width = d.Layout.samples;
    picture.height = d.Layout.lines;
    // The picture buffer is written whole by every decode: it is not carried over.
    picture.samples = std::move(d.DecodedImage);
    d.DecodedImage = {};
    picture.lines = d.LineSources;
    picture.histogram = d.ValueHistogram;
    picture.sample_sum = d.PictureSampleSum;
    picture.label = d.Label;
    picture.classic = d.Classic;
    picture.layout = d.Layout;
    picture.layout_problem = d.LayoutProblem;
    picture.file_bytes = d.FileBytes;
    picture.problems = FindFileProblems(picture);
    return picture;
  }

  static LabelAndLayout ReadLabel(ImqDecoder& d, std::span<const uint8_t> head) {
    LabelAndLayout out;
    if (!d.PlaceFileBytes(head).ok() || !d.ReadImqLabel().ok()) {
      // Without room for the file's bytes the label is read from them where they are.
      out.label = LabelModel::FromFile(head);
      out.layout_problem = {};
      return out;
    }
    out.label = std::move(d.Label);
    out.classic = d.Classic;
    out.layout = d.Layout;
    out.layout_problem = d.LayoutProblem;
    return out;
  }
};

}  // namespace internal

int32_t Picture::CountLines(LineSource source) const {
  return static_cast<int32_t>(std::count(lines.begin(), lines.end(), source));
}

Result<Picture> DecodeImq(std::span<const uint8_t> file) {
  try {
    // The decoder's tables are too big for a thread's stack.
    const auto decoder = std::make_unique<ImqDecoder>();
    return internal::DecodeAccess::Decode(*decoder, file);
  } catch (const std::bad_alloc&) {
    return Status::Failure("not enough memory to decode the file");
  }
}

struct CarryOver::State {
  ImqDecoder decoder;
};

CarryOver::CarryOver() : state_(std::make_unique<State>()) {}
CarryOver::~CarryOver() = default;

Result<Picture> DecodeImq(std::span<const uint8_t> file, CarryOver& carry) {
  try {
    return internal::DecodeAccess::Decode(carry.state_->decoder, file);
  } catch (const std::bad_alloc&) {
    return Status::Failure("not enough memory to decode the file");
  }
}

LabelAndLayout ReadImqLabel(std::span<const uint8_t> head) {
  try {
    const auto decoder = std::make_unique<ImqDecoder>();
    return internal::DecodeAccess::ReadLabel(*decoder, head);
  } catch (const std::bad_alloc&) {
    LabelAndLayout out;
    out.label = LabelModel::FromFile(head);
    return out;
  }
}

uint64_t SampleSum(std::span<const uint8_t> samples) {
  // Eight samples at a time: the even and the odd bytes of a word added into four 16-bit
  // lanes. A lane gains at most 2 x 255 a word, so 128 words fit before it is emptied. A
  // plain loop over bytes was a quarter of an --index run.
  constexpr uint64_t kEvenBytes = 0x00FF00FF00FF00FFull;
  constexpr size_t kWordsPerRound = 128;
  uint64_t total = 0;
  size_t at = 0;
  const size_t whole_words = samples.size() / 8 * 8;
  while (at < whole_words) {
    uint64_t lanes = 0;
    const size_t round_end = std::min(whole_words, at + 8 * kWordsPerRound);
    for (; at < round_end; at += 8) {
      uint64_t word = 0;
      std::memcpy(&word, samples.data() + at, 8);
      lanes += (word & kEvenBytes) + ((word >> 8) & kEvenBytes);
    }
    lanes = (lanes & 0x0000FFFF0000FFFFull) + ((lanes >> 16) & 0x0000FFFF0000FFFFull);
    total += (lanes & 0xFFFFFFFFull) + (lanes >> 32);
  }
  for (; at < samples.size(); ++at) total += samples[at];
  return total;
}

}  // namespace tessaroy
