#include "fuzz/fuzz_targets.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "decode/file_report.h"
#include "decode/imq_decoder.h"
#include "decode/label.h"
#include "decode/label_facts.h"
#include "decode/label_model.h"
#include "decode/picture.h"
#include "render/frame.h"
#include "render/image_state.h"
#include "support/decoder_probe.h"

namespace tessaroy::fuzz {

void Broken(const char* what) {
  std::fprintf(stderr, "fuzz invariant broken: %s\n", what);
  std::fflush(stderr);
  std::abort();
}

void Require(bool condition, const char* what) {
  if (!condition) Broken(what);
}

void CheckPicture(const Picture& p) {
  const ImageLayout& l = p.layout;
  Require(p.width == l.samples && p.height == l.lines, "the picture's size is not the layout's");
  const auto samples = static_cast<size_t>(p.width) * static_cast<size_t>(p.height);
  Require(p.samples.size() == samples && p.lines.size() == static_cast<size_t>(p.height),
          "the picture does not hold its samples and lines");
  if (l.from_label) {
    Require(p.layout_problem.kind == LayoutFault::Kind::kNone, "a layout was taken with a fault");
    Require(l.samples >= 1 && l.lines >= 1 && l.prefix >= 0 && l.line_values >= l.prefix + l.samples &&
                l.line_values <= kLineLength,
            "a label's line does not fit the line buffer");
    Require(int64_t{l.samples} * l.lines <= kPictureSamples, "a label's picture does not fit its buffer");
    Require(l.histogram_record >= 1 && l.histogram_record < l.image_record, "a label's records are out of order");
  } else {
    Require(l == ImageLayout{}, "the classic layout was changed");
  }

  std::array<int32_t, 256> histogram{};
  for (const uint8_t v : p.samples) ++histogram[v];
  Require(histogram == p.histogram, "the value histogram does not count the picture");
  Require(p.sample_sum == SampleSum(p.samples), "the sample sum is not the picture's");
  // Records are read in file order: once one reaches past the file's end, all later do.
  const auto first_missing = std::find(p.lines.begin(), p.lines.end(), LineSource::kNotInFile);
  Require(std::all_of(first_missing, p.lines.end(), [](LineSource s) { return s == LineSource::kNotInFile; }),
          "a line in the file after one that is not");
  Require(p.LinesInFile() == static_cast<int32_t>(first_missing - p.lines.begin()), "lines in the file miscounted");

  // The problems name exactly what the decode found, each in words, in their order.
  const auto has = [&p](ProblemKind kind) {
    return std::any_of(p.problems.begin(), p.problems.end(), [kind](const FileProblem& f) { return f.kind == kind; });
  };
  Require(has(ProblemKind::kNoLabel) == !p.label.IsPds(), "a missing PDS label the problems misjudge");
  Require(has(ProblemKind::kBadLayout) == (p.layout_problem.kind != LayoutFault::Kind::kNone),
          "a layout fault the problems do not name, or one they name without a fault");
  Require(has(ProblemKind::kTruncated) == (p.LinesInFile() < p.height), "a cut file the problems misjudge");
  Require(has(ProblemKind::kShortRecords) == (p.CountLines(LineSource::kShortRecord) > 0),
          "short records the problems misjudge");
  Require(has(ProblemKind::kLongRecords) == (p.CountLines(LineSource::kLongRecord) > 0),
          "long records the problems misjudge");
  const LabelChecksum checksum = FindLabelChecksum(p.label);
  const bool mismatch = checksum.kind == LabelChecksum::Kind::kUnreadable ||
                        (checksum.kind == LabelChecksum::Kind::kValue && checksum.value != p.sample_sum);
  Require(has(ProblemKind::kChecksumMismatch) == mismatch, "a checksum the problems misjudge");
  for (size_t i = 0; i < p.problems.size(); ++i) {
    const FileProblem& f = p.problems[i];
    Require(!f.sentence.empty() && !ProblemWord(f.kind).empty(), "a problem without words");
    Require(i == 0 || p.problems[i - 1].kind < f.kind, "problems out of order or named twice");
  }
  const FileReport report = MakeFileReport(p);
  Require(report.width == p.width && report.height == p.height && report.problems.size() == p.problems.size(),
          "the report is not the picture's");
}

namespace {

using testing::DecoderProbe;

// Whatever a decode ends with, the label keeps its shape: two zero bytes close every line.
void CheckLabelShape(const ClassicLabel& classic) {
  for (int32_t line = 1; line <= kLabelLines; ++line) {
    const char* text = classic.Line(line);
    Require(text[kLabelTextChars] == '\0' && text[kLabelTextChars + 1] == '\0',
            "a label line lost its closing zero bytes");
  }
}

// The picture the table decoder gave (DecodeImq) is the one the walk left in its decoder,
// with everything found out about it.
void CheckSamePicture(const Picture& p, const ImqDecoder& walk) {
  Require(p.samples == DecoderProbe::DecodedImage(walk), "table and walk decoders give different pictures");
  Require(p.lines == DecoderProbe::LineSources(walk), "line records are judged differently by the decoders");
  Require(p.histogram == DecoderProbe::ValueHistogram(walk) && p.sample_sum == DecoderProbe::PictureSampleSum(walk),
          "value histogram or sum differs between the decoders");
  const ClassicLabel& classic = DecoderProbe::Classic(walk);
  Require(p.classic.text == classic.text && p.classic.line_count == classic.line_count &&
              p.classic.image_start_record == classic.image_start_record,
          "label differs between the decoders");
  Require(p.label.records() == DecoderProbe::Label(walk).records(), "label model differs between the decoders");
  Require(p.layout == DecoderProbe::Layout(walk) && p.layout_problem == DecoderProbe::LayoutProblem(walk),
          "layout differs between the decoders");
  Require(p.file_bytes == DecoderProbe::FileBytes(walk), "file size differs between the decoders");
}

// The table decoder through the viewer's CarryOver and the walk in a decoder of its own,
// both carrying over from the file before: the same status, picture and findings. A file
// that gives no picture leaves the walk's previous picture as it was.
void DecodeBoth(CarryOver& table, ImqDecoder& walk, std::span<const uint8_t> file) {
  const PictureBytes before = DecoderProbe::DecodedImage(walk);
  const Result<Picture> t = DecodeImq(file, table);
  const Status w = DecoderProbe::DecodeLikeDecodeImq(walk, file);
  Require(t.ok() == w.ok(), "table and walk decoders disagree on the status");
  CheckLabelShape(DecoderProbe::Classic(walk));
  if (!t.ok()) {
    Require(t.status().reason() == w.reason() && t.status().word() == w.word(),
            "table and walk decoders give different reasons");
    Require(!w.reason().empty(), "a failure without a reason");
    Require(DecoderProbe::DecodedImage(walk) == before, "a failed decode changed the previous picture");
    return;
  }
  CheckSamePicture(*t, walk);
  CheckLabelShape(t->classic);
  CheckPicture(*t);
}

struct RenderControl {
  uint8_t defaults = 0;  // one bit per switch, in FilterIndex order
  std::array<uint8_t, kControlBytes - 2> steps{};
  uint8_t counts = 0;  // how many steps, whether "Original Image" comes in between, raster output
};

RenderControl ControlOf(std::span<const uint8_t> input) {
  std::array<uint8_t, kControlBytes> c{};
  const size_t n = std::min(input.size(), kControlBytes);
  std::memcpy(c.data() + (kControlBytes - n), input.data() + (input.size() - n), n);
  RenderControl r;
  r.defaults = c[0];
  std::copy(c.begin() + 1, c.end() - 1, r.steps.begin());
  r.counts = c[kControlBytes - 1];
  return r;
}

// One toolbar change: the low nibble chooses it, the high nibble scales the large steps.
void ApplyStep(ImageState& s, uint8_t step) {
  const int32_t scale = step >> 4;
  switch (step & 0x0F) {
    case 0: case 1: case 2: case 3: case 4: case 5: case 6: case 7:
      s.ToggleFilter(static_cast<FilterIndex>(step & 0x07));
      break;
    case 8: s.StepBrightness(1); break;
    case 9: s.StepBrightness(-1); break;
    case 10: s.StepContrast(1); break;
    case 11: s.StepContrast(-1); break;
    case 12: s.StepBrightness((scale - 8) * 3); break;
    case 13: s.StepContrast((scale - 8) * 2); break;
    case 14: s.StepBrightness(scale % 2 == 0 ? INT32_MAX : INT32_MIN); break;
    default: s.StepContrast(scale % 2 == 0 ? INT32_MAX : INT32_MIN); break;
  }
}

// A frame handed to `show` is a whole BMP file image of the picture; a raster is the
// picture's samples, with no frame buffer held, and the frame and BMP file made of it
// (what the viewer shows and saves) are the picture's size.
struct FrameCheck {
  const ImageState& state;
  int shown = 0;
  void operator()(std::span<const uint8_t> frame) {
    ++shown;
    const int64_t samples = int64_t{state.ImageWidth} * state.ImageHeight;
    if (state.HandsOverRaster()) {
      Require(frame.size() == static_cast<size_t>(samples), "raster of the wrong size");
      Require(!state.FrameBuffer.held(), "a raster display obtained the frame buffer");
      const Frame shown_frame = FrameOfRaster(state, frame);
      Require(shown_frame.width == state.ImageWidth && shown_frame.height == state.ImageHeight &&
                  shown_frame.pixels.size() == static_cast<size_t>(samples),
              "the frame of a raster is not the picture's size");
      const std::vector<uint8_t> file = BmpFile(shown_frame);
      Require(file.size() == static_cast<size_t>(BmpFileSize(state.ImageWidth, state.ImageHeight)) &&
                  file[0] == 'B' && file[1] == 'M',
              "the BMP file of a raster's frame is not whole");
      const std::array<uint8_t, 10> size = BmpSizeBytesOf(state.ImageWidth, state.ImageHeight);
      Require(file[2] == size[0] && file[3] == size[1] && file[4] == size[2] && file[18] == size[3] &&
                  file[19] == size[4] && file[22] == size[5] && file[23] == size[6] && file[34] == size[7] &&
                  file[35] == size[8] && file[36] == size[9],
              "the BMP file of a raster's frame has the wrong size bytes");
      return;
    }
    Require(frame.size() == static_cast<size_t>(kFrameBufferBytes), "frame of the wrong size");
    Require(frame[0] == 'B' && frame[1] == 'M', "frame without the BMP signature");
    // The header's file size is the picture's, its rows padded.
    const uint32_t file_size = frame[2] | frame[3] << 8 | frame[4] << 16 | uint32_t{frame[5]} << 24;
    Require(file_size == BmpFileSize(state.ImageWidth, state.ImageHeight), "frame header of the wrong size");
  }
};

// One file as the viewer opens it: decoded with what the files before it left (`carry`),
// then loaded. A file that gives no picture is loaded as none, which must leave the state
// as it was; a picture too big for the display buffers is refused with its reason.
void LoadAndRender(ImageState& s, CarryOver& carry, std::span<const uint8_t> file, const RenderControl& control) {
  for (int i = 0; i < kFilterCount; ++i) s.DefaultFilterFlags[i] = (control.defaults >> i) & 1;
  const std::shared_ptr<const Picture> before = s.picture();
  const FilterSwitches flags_before = s.FilterFlags;
  const auto numbers = [&s] {
    return std::array<int32_t, 9>{s.ImageWidth,  s.ImageHeight,       s.LowestCountedValue,
                                  s.LowerQuartile, s.UpperQuartile,   s.StretchGain,
                                  s.StretchOffsetStep, s.BrightnessOffset, s.ContrastStep};
  };
  const std::array<int32_t, 9> numbers_before = numbers();

  std::shared_ptr<const Picture> picture;
  if (Result<Picture> decoded = DecodeImq(file, carry); decoded.ok()) {
    picture = std::make_shared<const Picture>(std::move(decoded).value());
  } else {
    Require(!decoded.status().reason().empty(), "a failed decode gave no reason");
  }

  FrameCheck frames{s};
  int label_listed = 0;
  const Status loaded = s.LoadDisplay(picture, [&] { ++label_listed; }, std::ref(frames));
  Require(!s.WorkBuffer.held() && !s.FrameBuffer.held(), "a display operation kept its buffers");
  if (loaded.ok()) {
    Require(picture != nullptr && s.picture() == picture, "a load shows another picture than it was given");
    Require(frames.shown == 1 && label_listed == 1, "a successful load did not show one frame");
    Require(s.FilterFlags == s.DefaultFilterFlags && s.BrightnessOffset == 0 && s.ContrastStep == 0,
            "a load did not start from the defaults");
    Require(s.StretchGain >= 2 && s.StretchGain <= 4, "stretch gain out of range");
    Require(s.StretchOffsetStep >= 0 && s.StretchOffsetStep <= 40, "stretch offset out of range");
  } else {
    Require(frames.shown == 0 && !loaded.reason().empty(), "a failed load showed a frame or gave no reason");
    if (picture == nullptr) {
      Require(label_listed == 0 && s.picture() == before && s.FilterFlags == flags_before &&
                  numbers() == numbers_before,
              "a load of no picture changed the state");
    } else {
      // Taken, but too big to display: the state says so until the next picture.
      Require(s.picture() == picture, "a refused picture was not taken");
      Require(int64_t{picture->width} * picture->height > kRasterBytes ||
                  BmpFileSize(picture->width, picture->height) > kFrameBufferBytes,
              "a picture that fits the display buffers was refused");
      Require(s.CheckRenderable().reason() == loaded.reason(), "a refused picture's reason changed");
    }
  }
  // The picture held, if any, can be displayed, unless it was refused.
  if (s.picture() == nullptr) return;
  const bool renderable = s.CheckRenderable().ok();

  // At most three changes: every switch combination is already reachable through the
  // defaults, and each render costs a full pass over the picture.
  const int count = control.counts & 0x03;
  const int original_after = (control.counts >> 2) & 0x03;
  for (int i = 0; i < count && i < static_cast<int>(control.steps.size()); ++i) {
    const uint8_t step = control.steps[static_cast<size_t>(i)];
    const int before_shown = frames.shown;
    const Status re = s.RerenderDisplay([&] { ApplyStep(s, step); }, std::ref(frames));
    if (!renderable) {
      Require(!re.ok() && frames.shown == before_shown, "a picture too big to display was displayed");
      continue;
    }
    Require(re.ok() && frames.shown == before_shown + 1, "a toolbar change on a decoded picture failed");
    if (i + 1 == original_after) {
      const FilterSwitches defaults = s.DefaultFilterFlags;
      Require(s.OriginalImageDisplay(std::ref(frames)).ok(), "Original Image failed on a decoded picture");
      Require(s.DefaultFilterFlags == defaults, "Original Image changed the defaults");
      Require(std::all_of(s.FilterFlags.begin(), s.FilterFlags.end(), [](int32_t f) { return f == 0; }),
              "Original Image left a switch on");
    }
  }
  Require(!s.WorkBuffer.held() && !s.FrameBuffer.held(), "a display operation kept its buffers");
}

}  // namespace

std::pair<std::span<const uint8_t>, std::vector<uint8_t>> SplitFiles(std::span<const uint8_t> input) {
  const auto* sep = reinterpret_cast<const uint8_t*>(kNextFile.data());
  const auto at = std::search(input.begin(), input.end(), sep, sep + kNextFile.size());
  if (at == input.end()) return {input, std::vector<uint8_t>(input.rbegin(), input.rend())};
  const size_t first = static_cast<size_t>(at - input.begin());
  return {input.first(first), std::vector<uint8_t>(at + static_cast<ptrdiff_t>(kNextFile.size()), input.end())};
}

void FuzzDecode(std::span<const uint8_t> input) {
  const auto [first, second] = SplitFiles(input);
  CarryOver table;
  auto walk = std::make_unique<ImqDecoder>();
  DecoderProbe::SetLineDecoder(*walk, LineDecoder::kWalk);
  DecodeBoth(table, *walk, first);
  DecodeBoth(table, *walk, second);
  // Afresh, as the converter and the GDAL driver decode it: what a new decoder walks.
  const Result<Picture> fresh = DecodeImq(second);
  auto alone = std::make_unique<ImqDecoder>();
  DecoderProbe::SetLineDecoder(*alone, LineDecoder::kWalk);
  const Status w = DecoderProbe::DecodeLikeDecodeImq(*alone, second);
  Require(fresh.ok() == w.ok(), "a fresh decode and a new walk disagree on the status");
  if (fresh.ok()) {
    CheckSamePicture(*fresh, *alone);
    CheckPicture(*fresh);
  }
}

void FuzzRender(std::span<const uint8_t> input) {
  const auto [first, second] = SplitFiles(input);
  const RenderControl control = ControlOf(input);
  auto state = std::make_unique<ImageState>();
  CarryOver carry;
  LoadAndRender(*state, carry, first, control);
  // The converter's grey outputs take the raster instead of the frame.
  if ((control.counts & 0x10) != 0) {
    state->display_output = (control.counts & 0x20) != 0 ? ImageState::DisplayOutput::kRasterAnyOrder
                                                         : ImageState::DisplayOutput::kRaster;
  }
  RenderControl next = control;
  next.defaults = static_cast<uint8_t>(~control.defaults);
  LoadAndRender(*state, carry, second, next);
}

namespace {

void CheckLabelModel(const LabelModel& label) {
  const std::vector<LabelStatement>& all = label.statements();
  Require(!label.ended() || !label.records().empty(), "an END with no record holding it");
  for (size_t i = 0; i < all.size(); ++i) {
    const LabelStatement& s = all[i];
    Require(!s.keyword.empty(), "a statement without a keyword");
    Require(s.keyword != "END", "END read as a statement");
    Require(std::none_of(s.keyword.begin(), s.keyword.end(), [](char c) { return c >= 'a' && c <= 'z'; }),
            "a keyword not in capitals");
    Require(s.record >= 1 && static_cast<size_t>(s.record) <= label.records().size() + (label.ended() ? 0 : 1),
            "a statement's record outside the label");
    Require(i == 0 || s.record >= all[i - 1].record, "statements out of record order");
    Require(s.parent < static_cast<int32_t>(i), "a statement inside one that comes after it");
    if (s.parent >= 0) {
      const std::string& opener = all[static_cast<size_t>(s.parent)].keyword;
      Require(opener == "OBJECT" || opener == "GROUP", "a statement inside something that is no object or group");
    }
    Require(s.unit.empty() || s.kind == LabelValueKind::kInteger || s.kind == LabelValueKind::kReal ||
                s.kind == LabelValueKind::kSet || s.kind == LabelValueKind::kSequence,
            "a unit on a value that is no number");
    if (s.kind == LabelValueKind::kInteger) {
      (void)LabelIntegerValue(s, {s.unit});
    }
    if (const auto number = LabelNumberValue(s)) Require(std::isfinite(*number), "a number that is not finite");
    if (s.kind == LabelValueKind::kInteger || s.kind == LabelValueKind::kReal || s.kind == LabelValueKind::kDateTime ||
        s.kind == LabelValueKind::kIdentifier) {
      Require(BareValueKind(s.value) == s.kind, "a bare value read as another kind than it is");
    }
    // The file's lookup finds the first statement of its keyword outside every object
    // (GROUPs are transparent to it).
    const LabelStatement* found = label.Find(s.keyword);
    Require(s.object != -1 ||
                (found != nullptr && found->object == -1 && SameLetters(found->keyword, s.keyword) && found <= &s),
            "a statement outside every object the lookup does not find");
    // The object lookup finds the first of its keyword in the first top-level object of
    // that name (in it directly or in a GROUP inside it).
    if (s.object >= 0) {
      const LabelStatement& object = all[static_cast<size_t>(s.object)];
      const auto first_object = std::find_if(all.begin(), all.end(), [&](const LabelStatement& o) {
        return o.parent == -1 && o.keyword == "OBJECT" && SameLetters(o.value, object.value);
      });
      if (object.parent == -1 && object.keyword == "OBJECT" && &*first_object == &object) {
        const LabelStatement* in = label.FindInObject(object.value, s.keyword);
        Require(in != nullptr && in->object == s.object && in <= &s, "a statement of an object its lookup does not find");
      }
    }
  }
  const LabelFacts facts = ReadLabelFacts(label);
  if (facts.exposure_seconds) {
    Require(std::isfinite(facts.exposure_seconds->value) && facts.exposure_seconds->value >= 0,
            "an exposure that is not a finite time");
    Require(!facts.exposure_seconds->text.empty(), "an exposure without its text");
  }
  (void)label.IsPds();
}

}  // namespace

void FuzzLabel(std::span<const uint8_t> input) {
  const LabelModel from_file = LabelModel::FromFile(input);
  CheckLabelModel(from_file);
  std::vector<std::string> records;
  std::string record;
  for (const uint8_t byte : input) {
    if (byte == '\n') {
      records.push_back(record);
      record.clear();
    } else {
      record += static_cast<char>(byte);
    }
  }
  records.push_back(record);
  const LabelModel from_records = LabelModel::FromRecords(records);
  CheckLabelModel(from_records);
  CheckLabelWrittenBack(from_file);
  CheckLabelWrittenBack(from_records);
}

}  // namespace tessaroy::fuzz
