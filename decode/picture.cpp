// The decode as a whole: the decoder's state in, a Picture out.

#include "decode/picture.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "decode/file_report.h"
#include "decode/identify.h"
#include "decode/imq_decoder.h"

namespace tessaroy {

namespace internal {

// The one way from outside the decoder's steps to them.
struct DecodeAccess {
  static Result<Picture> Decode(ImqDecoder& d, std::span<const uint8_t> file) {
    if (Status placed = d.PlaceFileBytes(file); !placed.ok()) return placed;
    if (Status label = d.ReadImqLabel(); !label.ok()) return label;
    if (Status ours = CheckDecodable(d.Label, d.LayoutProblem); !ours.ok()) return ours;
    if (Status decoded = d.DecodeLabelledFile(); !decoded.ok()) return decoded;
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

};

}  // namespace internal

namespace {

bool IsVikingLabel(const LabelModel& label) {
  const LabelStatement* craft = label.Find("SPACECRAFT_NAME");
  return craft != nullptr &&
         (SameLetters(craft->value, "VIKING_ORBITER_1") || SameLetters(craft->value, "VIKING_ORBITER_2"));
}

bool EndsWithLetters(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && SameLetters(text.substr(text.size() - tail.size()), tail);
}

}  // namespace

Status CheckDecodable(const LabelModel& label, const LayoutFault& layout_problem) {
  // A file without a PDS label is read the classic way, its missing label reported.
  if (!label.IsPds()) return Status::Ok();
  const auto refuse = [](const LabelStatement& s, const char* what) {
    return Status::Failure(s.keyword + " = " + s.value + ": " + what, "unsupported");
  };
  // Classic Viking labels name no encoding; a label that names one names ours.
  if (const LabelStatement* s = label.FindForImage("ENCODING_TYPE"); s != nullptr && !SameLetters(s->value, kImqEncoding)) {
    return refuse(*s, "only pictures coded as HUFFMAN_FIRST_DIFFERENCE can be decoded");
  }
  if (const LabelStatement* s = label.FindForImage("SAMPLE_BITS"); s != nullptr && s->integer != 8) {
    return refuse(*s, "only 8-bit samples can be decoded");
  }
  if (const LabelStatement* s = label.FindForImage("SAMPLE_TYPE");
      s != nullptr && !EndsWithLetters(s->value, "UNSIGNED_INTEGER")) {
    return refuse(*s, "only unsigned integer samples can be decoded");
  }
  // A layout of its own that cannot be used: only a Viking label falls back to the
  // classic reading, which is what its pictures always had.
  if (layout_problem.kind != LayoutFault::Kind::kNone && !IsVikingLabel(label)) {
    return Status::Failure("the label's image layout cannot be used: " + LayoutFaultText(layout_problem), "bad-layout");
  }
  return Status::Ok();
}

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
  // What the decoder reads first, without the decoder: only the label's bytes are looked at.
  head = head.first(std::min(head.size(), static_cast<size_t>(kRasterBytes)));
  LabelAndLayout out;
  out.classic = ClassicLabel::Read(head);
  out.label = LabelModel::FromFile(head);
  const LayoutChoice choice = ChooseLayout(out.label, out.classic.line_count, out.classic.image_start_record, head);
  out.layout = choice.layout;
  out.layout_problem = choice.problem;
  return out;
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
