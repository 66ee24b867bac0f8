// Decoding a PDS compressed image file (.imq, Viking Orbiter and Voyager): a file's bytes
// in, a Picture out.
//
//   tessaroy::Result<tessaroy::Picture> picture = tessaroy::DecodeImq(bytes);
//   if (!picture.ok()) Complain(picture.status().reason());
//   Use(picture->samples, picture->width, picture->height);
//
// A decode reads the label (its records to END), builds the Huffman code from the
// encoding histogram and decodes each image line from its first sample and the coded
// differences after it. A damaged file still gives a picture wherever a code can be built:
// what is wrong with it is in the picture's `problems`, and every line says whether it came
// whole from the file. Nothing here throws, uses a thread or knows of any display.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "decode/classic_label.h"
#include "decode/heap_block.h"
#include "decode/label_model.h"
#include "decode/layout.h"
#include "decode/problems.h"
#include "decode/status.h"

namespace tessaroy {

// Where a picture's line came from.
enum class LineSource : uint8_t {
  kDecoded,      // its record lies whole in the file and codes exactly the line
  kNotInFile,    // the file ends before its record does: the line holds no data of its own
  kShortRecord,  // its record ran out before the line was complete: the rest is left over
  kLongRecord,   // its record holds bytes to spare after the line: the line may be wrong
};

struct Picture {
  int32_t width = 0;   // samples per line
  int32_t height = 0;  // lines
  // width x height grey levels, line after line, the first line in the file first. In a
  // large block: a process that decodes one file would otherwise fault its pages in one
  // by one (310 faults for the Viking picture, as much time as the decode itself).
  PictureBytes samples;
  // One per line.
  std::vector<LineSource> lines;
  // How many samples have each grey level, and the sum of all samples (what a label's
  // CHECKSUM states).
  std::array<int32_t, 256> histogram{};
  uint64_t sample_sum = 0;

  LabelModel label;       // the label by its own rules, to END
  ClassicLabel classic;   // the label as the Viking reading takes it
  ImageLayout layout;     // where the lines were found and how big they are
  LayoutFault layout_problem;  // why the label's own layout was not used (kNone if it was, or it named none)
  int64_t file_bytes = 0;      // bytes of the file read (at most kRasterBytes)
  std::vector<FileProblem> problems;  // in the order of ProblemKind; empty for a sound file

  // Line `line` (0 <= line < height).
  std::span<const uint8_t> Line(int32_t line) const {
    return {samples.data() + static_cast<size_t>(line) * static_cast<size_t>(width), static_cast<size_t>(width)};
  }
  // Whether line `line` was decoded from the file (any source but kNotInFile); false
  // outside the picture.
  bool LineInFile(int32_t line) const {
    return line >= 0 && line < height && lines[static_cast<size_t>(line)] != LineSource::kNotInFile;
  }
  // How many lines came from `source`.
  int32_t CountLines(LineSource source) const;
  // How many lines came from the file at all (every source but kNotInFile).
  int32_t LinesInFile() const { return height - CountLines(LineSource::kNotInFile); }
};

// Decodes a file's bytes (at most its first kRasterBytes are read). Fails, with a reason
// for the user and a word for it (Status::word), when the file gives no picture: its label
// declares a picture this decoder does not read (CheckDecodable: "unsupported",
// "bad-layout"), or its histogram gives no code ("bad-histogram": the file is empty, not a
// compressed image, or damaged).
Result<Picture> DecodeImq(std::span<const uint8_t> file);

// What decoding one file leaves for the next in the viewer: the last line's samples, the
// last image record, the Huffman tree. A damaged file decoded after another shows what its
// records leave of the one before, as the viewer always has. Only the viewer keeps one; a
// decode without it starts afresh every time.
class CarryOver {
 public:
  CarryOver();
  ~CarryOver();
  CarryOver(const CarryOver&) = delete;
  CarryOver& operator=(const CarryOver&) = delete;

 private:
  friend Result<Picture> DecodeImq(std::span<const uint8_t> file, CarryOver& carry);
  struct State;
  std::unique_ptr<State> state_;
};
Result<Picture> DecodeImq(std::span<const uint8_t> file, CarryOver& carry);

// The label alone, from a file's first bytes: what listing a folder, an index without
// pictures or opening a dataset needs. `layout` is checked against `head` only: a record
// past it counts as past the end of the file.
struct LabelAndLayout {
  LabelModel label;
  ClassicLabel classic;
  ImageLayout layout;
  LayoutFault layout_problem;
};
LabelAndLayout ReadImqLabel(std::span<const uint8_t> head);

// Whether a file with this label (and the fault of the layout it names) is a picture this
// decoder reads: the one rule DecodeImq, the viewer's folder table and the GDAL driver
// share. Fails, with the word "unsupported" and the keyword and value in the reason, for a
// PDS label that declares another ENCODING_TYPE (a missing one is ours: classic Viking
// labels name none), samples other than 8 bits or not unsigned integers; and with the
// word "bad-layout" for a label that names a layout of its own that cannot be used, unless
// it is a Viking label, whose pictures keep the classic reading. A file without a PDS
// label passes: it is read the classic way, and the missing label is one of its problems.
Status CheckDecodable(const LabelModel& label, const LayoutFault& layout_problem);

// The sum of `samples`.
uint64_t SampleSum(std::span<const uint8_t> samples);

}  // namespace tessaroy
