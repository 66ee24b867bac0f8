#include "fuzz/fuzz_targets.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "decode/file_report.h"
#include "decode/imq_decoder.h"
#include "decode/label_facts.h"
#include "decode/label_model.h"
#include "render/image_state.h"

namespace tessaroy::fuzz {

void Broken(const char* what) {
  std::fprintf(stderr, "fuzz invariant broken: %s\n", what);
  std::fflush(stderr);
  std::abort();
}

void Require(bool condition, const char* what) {
  if (!condition) Broken(what);
}

namespace {

// Whatever a decode ends with, the label keeps its shape: two zero bytes close every line.
void CheckLabelShape(const ImqDecoder& d) {
  for (int32_t line = 1; line <= kLabelLines; ++line) {
    const char* text = d.LabelLine(line);
    Require(text[kLabelTextChars] == '\0' && text[kLabelTextChars + 1] == '\0',
            "a label line lost its closing zero bytes");
  }
}

// Everything a decode produces that the render pipeline or the viewer reads.
void CheckSameOutputs(const ImqDecoder& a, const ImqDecoder& b) {
  Require(a.DecodedImage == b.DecodedImage, "table and walk decoders give different pictures");
  Require(a.LabelText == b.LabelText, "label differs between the decoders");
  Require(a.LabelLineCount == b.LabelLineCount && a.ImageStartRecord == b.ImageStartRecord,
          "label numbers differ between the decoders");
  Require(a.ImageWidth == b.ImageWidth && a.ImageHeight == b.ImageHeight && a.BmpSizeBytes == b.BmpSizeBytes,
          "picture size differs between the decoders");
  Require(a.ValueHistogram == b.ValueHistogram, "value histogram differs between the decoders");
  Require(a.StretchGain == b.StretchGain && a.StretchOffsetStep == b.StretchOffsetStep &&
              a.LowestCountedValue == b.LowestCountedValue && a.LowerQuartile == b.LowerQuartile &&
              a.UpperQuartile == b.UpperQuartile,
          "stretch numbers differ between the decoders");
  Require(a.DespeckleFirstSample == b.DespeckleFirstSample && a.DespeckleLastSample == b.DespeckleLastSample,
          "despeckle window differs between the decoders");
  Require(a.Layout == b.Layout && a.LayoutProblem == b.LayoutProblem, "layout differs between the decoders");
  Require(a.LinesInFile == b.LinesInFile && a.ShortLines == b.ShortLines && a.LongLines == b.LongLines,
          "line records are judged differently by the decoders");
}

// A layout taken from a label fits every buffer; the report of a decoded file is whole.
void CheckLayoutAndReport(const ImqDecoder& d) {
  const ImageLayout& l = d.Layout;
  if (l.from_label) {
    Require(d.LayoutProblem.kind == LayoutFault::Kind::kNone, "a layout was taken with a fault");
    Require(l.samples >= 1 && l.lines >= 1 && l.line_values >= l.samples && l.line_values <= kLineLength,
            "a label's line does not fit the line buffer");
    Require(int64_t{l.samples} * l.lines <= kPictureSamples, "a label's picture does not fit its buffer");
    Require(BmpFileSize(l.samples, l.lines) <= kFrameBufferBytes, "a label's frame does not fit its buffer");
    Require(l.histogram_record >= 1 && l.histogram_record < l.image_record, "a label's records are out of order");
  } else {
    Require(l == ImageLayout{}, "the classic layout was changed");
  }
  Require(d.ImageWidth == l.samples && d.ImageHeight == l.lines, "the picture's size is not the layout's");
  Require(d.LinesInFile >= 0 && d.LinesInFile <= l.lines && d.ShortLines <= d.LinesInFile &&
              d.LongLines <= d.LinesInFile,
          "line counts out of range");
  const FileReport report = MakeFileReport(d);
  Require(report.width == d.ImageWidth && report.height == d.ImageHeight, "the report's size is not the picture's");
  for (const FileProblem& p : report.problems) {
    Require(!p.sentence.empty() && !ProblemWord(p.kind).empty(), "a problem without words");
  }
  const bool bad_layout = std::any_of(report.problems.begin(), report.problems.end(),
                                      [](const FileProblem& p) { return p.kind == ProblemKind::kBadLayout; });
  Require(bad_layout == (d.LayoutProblem.kind != LayoutFault::Kind::kNone),
          "a layout fault the report does not name");
}

void DecodeBoth(ImqDecoder& table, ImqDecoder& walk, std::span<const uint8_t> file) {
  const auto before = table.DecodedImage;
  Require(table.PlaceFileBytes(file).ok() && walk.PlaceFileBytes(file).ok(), "file bytes not placed");
  const Status t = table.DecodeImqFile();
  const Status w = walk.DecodeImqFile();
  Require(t.ok() == w.ok() && t.reason() == w.reason(), "table and walk decoders disagree on the status");
  CheckSameOutputs(table, walk);
  CheckLabelShape(table);
  if (t.ok()) {
    CheckLayoutAndReport(table);
    const int64_t samples = int64_t{table.ImageWidth} * table.ImageHeight;
    Require(std::equal(table.DecodedImage.begin(), table.DecodedImage.end(), table.WorkBuffer.data()),
            "WorkBuffer does not hold the decoded picture");
    Require(std::all_of(table.DecodedImage.begin() + samples, table.DecodedImage.end(),
                        [](uint8_t v) { return v == 0; }),
            "samples behind the picture are not zero");
    Require(table.StretchGain >= 2 && table.StretchGain <= 4, "stretch gain out of range");
    Require(table.StretchOffsetStep >= 0 && table.StretchOffsetStep <= 40, "stretch offset out of range");
  } else {
    Require(!t.reason().empty(), "a failure without a reason");
    Require(table.DecodedImage == before, "a failed decode changed the previous picture");
  }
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
// picture's samples, with no frame buffer held.
struct FrameCheck {
  const ImageState& state;
  int shown = 0;
  void operator()(std::span<const uint8_t> frame) {
    ++shown;
    const int64_t samples = int64_t{state.ImageWidth} * state.ImageHeight;
    if (state.HandsOverRaster()) {
      Require(frame.size() == static_cast<size_t>(samples), "raster of the wrong size");
      Require(!state.FrameBuffer.held(), "a raster display obtained the frame buffer");
      return;
    }
    Require(frame.size() == static_cast<size_t>(kFrameBufferBytes), "frame of the wrong size");
    Require(frame[0] == 'B' && frame[1] == 'M', "frame without the BMP signature");
    // The header's file size is the picture's, its rows padded.
    const uint32_t file_size = frame[2] | frame[3] << 8 | frame[4] << 16 | uint32_t{frame[5]} << 24;
    Require(file_size == BmpFileSize(state.ImageWidth, state.ImageHeight), "frame header of the wrong size");
  }
};

void LoadAndRender(ImageState& s, std::span<const uint8_t> file, const RenderControl& control) {
  const bool had_picture = s.ImageWidth != 0;
  const auto before = s.DecodedImage;
  for (int i = 0; i < kFilterCount; ++i) s.DefaultFilterFlags[i] = (control.defaults >> i) & 1;

  FrameCheck frames{s};
  int label_listed = 0;
  const Status loaded = s.LoadDisplay(file, [&] { ++label_listed; }, std::ref(frames));
  Require(!s.WorkBuffer.held() && !s.FrameBuffer.held(), "a display operation kept its buffers");
  if (loaded.ok()) {
    Require(frames.shown == 1 && label_listed == 1, "a successful load did not show one frame");
    Require(s.FilterFlags == s.DefaultFilterFlags && s.BrightnessOffset == 0 && s.ContrastStep == 0,
            "a load did not start from the defaults");
  } else {
    Require(frames.shown == 0 && !loaded.reason().empty(), "a failed load showed a frame or gave no reason");
    Require(s.DecodedImage == before, "a failed load changed the previous picture");
    // The previous picture, if any, can still be displayed.
    if (!had_picture) return;
  }

  // At most three changes: every switch combination is already reachable through the
  // defaults, and each render costs a full pass over the picture.
  const int count = control.counts & 0x03;
  const int original_after = (control.counts >> 2) & 0x03;
  for (int i = 0; i < count && i < static_cast<int>(control.steps.size()); ++i) {
    const uint8_t step = control.steps[static_cast<size_t>(i)];
    const int before_shown = frames.shown;
    const Status re = s.RerenderDisplay([&] { ApplyStep(s, step); }, std::ref(frames));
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
  auto table = std::make_unique<ImqDecoder>();
  auto walk = std::make_unique<ImqDecoder>();
  table->line_decoder = LineDecoder::kTable;
  walk->line_decoder = LineDecoder::kWalk;
  DecodeBoth(*table, *walk, first);
  DecodeBoth(*table, *walk, second);
}

void FuzzRender(std::span<const uint8_t> input) {
  const auto [first, second] = SplitFiles(input);
  const RenderControl control = ControlOf(input);
  auto state = std::make_unique<ImageState>();
  // The viewer releases the decoder's file buffer between operations; start the same way.
  state->WorkBuffer.Release();
  LoadAndRender(*state, first, control);
  // The converter's grey outputs take the raster instead of the frame.
  if ((control.counts & 0x10) != 0) {
    state->display_output = (control.counts & 0x20) != 0 ? ImageState::DisplayOutput::kRasterAnyOrder
                                                         : ImageState::DisplayOutput::kRaster;
  }
  RenderControl next = control;
  next.defaults = static_cast<uint8_t>(~control.defaults);
  LoadAndRender(*state, second, next);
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
    // The top-level lookup finds the first statement of its keyword.
    const LabelStatement* found = label.Find(s.keyword);
    Require(s.parent != -1 ||
                (found != nullptr && found->parent == -1 && SameLetters(found->keyword, s.keyword) && found <= &s),
            "a top-level statement the lookup does not find");
    // The object lookup finds the first of its keyword in the first top-level object of
    // that name.
    if (s.parent >= 0) {
      const LabelStatement& object = all[static_cast<size_t>(s.parent)];
      const auto first_object = std::find_if(all.begin(), all.end(), [&](const LabelStatement& o) {
        return o.parent == -1 && o.keyword == "OBJECT" && SameLetters(o.value, object.value);
      });
      if (object.parent == -1 && object.keyword == "OBJECT" && &*first_object == &object) {
        const LabelStatement* in = label.FindInObject(object.value, s.keyword);
        Require(in != nullptr && in->parent == s.parent && in <= &s, "a statement of an object its lookup does not find");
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
