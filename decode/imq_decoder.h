// The decoder's working state and its steps: inside decode/ only. Everything outside asks
// decode/picture.h (DecodeImq, ReadImqLabel); tests look in through
// tests/support/decoder_probe.h.
//
// The decoder is one object holding every table it works on. Its steps are members without
// arguments that read and write the object's state, as the format's record-by-record walk
// suggests: the file's bytes go into WorkBuffer (at most kRasterBytes, zero behind the
// file's end), then DecodeImqFile() turns them into the label, the picture in DecodedImage
// (1056 lines of 1204 samples in the classic Viking layout, or the size the label gives),
// where each line came from, and the grey-level histogram. Whatever one decode leaves in
// the object, the next one starts from: that is the viewer's carry-over (CarryOver).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "decode/geometry.h"
#include "decode/heap_block.h"
#include "decode/classic_label.h"
#include "decode/label_model.h"
#include "decode/layout.h"
#include "decode/picture.h"
#include "decode/status.h"

namespace tessaroy {

// How DecodeLine turns codes into symbols. Both give the same samples on every input;
// the walk is the literal one-bit-at-a-time reference, the table the fast path.
enum class LineDecoder { kTable, kWalk };

// Whole bytes a line record may hold after its line's last code: every line of the real
// Viking and Voyager files leaves none or one. A record that holds more was damaged (or
// the record framing was lost and this is not a line record at all).
inline constexpr int32_t kMostSpareLineBytes = 1;

// The decoder's working state: the record stream, the Huffman tree and its tables, the
// line being decoded. Only the decoder's operations read and write it (tests look in
// through tests/support/decoder_probe.h). It is one struct so that ResetCarryOver resets
// it whole by assignment: a field added here can never carry over from one file to the
// next. The outputs that the render pipeline and the views read stay public in ImqDecoder.
struct DecoderWork {
  // ---- Record stream ----------------------------------------------------------------

  // Byte offset of the next record's length field. 64-bit: a hostile file can push it far
  // past the buffer, and it must not wrap.
  int64_t RecordCursor = 0;
  int32_t RecordLength = 0;
  std::array<uint8_t, kRecordBufferBytes> RecordBuffer{};

  // ---- Huffman decoding -------------------------------------------------------------

  std::array<uint8_t, kHistogramBytes> HistogramBytes{};
  // Counts of symbols 1..512 at indices 1..512; index 0 unused.
  std::array<int32_t, kSymbolCount + 1> EncodingCounts{};
  struct Node {
    int32_t value = 0;  // symbol 1..512 for a leaf, -1 for an inner node
    int32_t left = 0;   // slot reached by a 0 bit
    int32_t right = 0;  // slot reached by a 1 bit
  };
  // Slots 1..1024 at indices 1..1024; index 0 unused.
  std::array<Node, kNodeSlots + 1> HuffmanNodeTable{};
  int32_t HuffmanRoot = 0;
  struct PendingEntry {
    int32_t count = 0;
    int32_t slot = 0;
  };
  // Positions 1..512 at indices 1..512; index 0 unused.
  std::array<PendingEntry, kSymbolCount + 1> PendingList{};
  int32_t PendingFirst = 1;
  int32_t PendingLive = 0;

  // Slack behind the longest record, so that the table decoder may load 8 bytes at any
  // position of it.
  static constexpr int32_t kCompressedLineSlack = 8;
  // The current image record, first byte at index 0.
  std::array<uint8_t, kMaxRecordBytes + kCompressedLineSlack> CompressedLine{};
  // The samples of the current line; a line overwrites only the samples it decodes.
  std::array<uint8_t, kLineLength> LineSamples{};
  // How many values the last DecodeLine decoded (Layout.line_values for a whole line),
  // and how many bytes of its record it used: the first sample's and each byte holding a
  // bit of a code (all of them when the line ran out).
  int32_t DecodedLineValues = 0;
  int32_t DecodedLineBytes = 0;

  // ---- The fast path's tables, rebuilt with every tree ------------------------------

  // For every kTableBits-bit prefix, the symbols it decodes completely (up to
  // kTableSymbols), the bits they take, and their sample steps; or, when the prefix ends
  // inside a longer code, the node the walk reaches. Kept in two arrays so that the loop's
  // chain from one lookup to the next goes through the small one only.
  static constexpr int kTableBits = 12;
  static constexpr int kTableSymbols = 7;
  // Per prefix: the bits taken in the low four bits, the number of complete symbols in the
  // high four (0: the prefix ends inside a longer code).
  std::array<uint8_t, size_t{1} << kTableBits> table_shape_{};
  // Per prefix with symbols: byte i (i < 7) the sum of the first i+1 steps, modulo 256, and
  // byte 7 the sum of all of them. Per prefix without: the slot reached after kTableBits bits.
  std::array<uint64_t, size_t{1} << kTableBits> table_steps_{};

  // Codes longer than the table: for a node the walk stands on, where the next
  // kStepBits bits lead (a leaf and the bits it took, or the node after all of them).
  // Built the first time the walk needs that node, dropped with the tree, so a chain of
  // long codes costs one lookup per byte instead of eight steps.
  static constexpr int kStepBits = 8;
  struct StepEntry {
    uint16_t to = 0;    // the leaf's value, or the node reached
    uint8_t bits = 0;   // bits taken
    uint8_t leaf = 0;   // 1 when `to` is a leaf's value
  };
  // The step tables built so far for one tree, filled in as the walk first needs them.
  struct StepCache {
    std::vector<int32_t> table_of;  // per node slot: offset in `tables`, -1 when not built
    std::vector<StepEntry> tables;
  };
  StepCache step_cache_;

  // Heavy paths: from every inner node, the child with more leaves below it leads on to a
  // leaf. However deep a tree is, a code leaves its heavy path at most nine times (each
  // time into a subtree of at most half the leaves), so a long code is mostly runs along
  // heavy paths, and a run is taken up to 57 bits at once by comparing the coming bits
  // with the path's bits. All paths are laid end to end: position g holds a node, bit g
  // of heavy_bits_ the side its heavy child is on.
  std::vector<int16_t> heavy_nodes_;     // per position: the node there
  std::vector<uint8_t> heavy_bits_;      // per position, most significant bit first; 8 bytes of slack
  std::vector<int16_t> heavy_start_;     // per node slot: its position
  std::vector<int16_t> heavy_to_leaf_;   // per node slot: bits from it to the end of its path

  int64_t record_data_ = 0;  // offset in WorkBuffer of the data of the record read last
  // The table decoder's output, one per line decoded at once, with room for a whole lane
  // of eight samples past the line's last value.
  static constexpr int32_t kScratchSlack = 8;
  std::array<uint8_t, kLineLength + kScratchSlack> line_scratch_{};
  std::array<uint8_t, kLineLength + kScratchSlack> line_scratch_b_{};
  // The picture's grey levels as its lines are finished, in four tables summed at the end.
  using GreyCounts = std::array<std::array<uint32_t, 256>, 4>;
  GreyCounts row_counts_{};
};

// Adds the grey levels of `samples` samples from `row` to `counts` (summed over its four
// tables).
void CountGreyLevels(DecoderWork::GreyCounts& counts, const uint8_t* row, size_t samples);

// One line record being decoded by the table: where its codes are and how far it has come.
struct TableLane {
  DecoderWork::StepCache* steps = nullptr;  // the step tables of the tree
  const uint8_t* bits = nullptr;  // the record's second byte: the codes
  int64_t end = 0;                // bits of codes in the record
  int64_t position = 0;           // bits taken
  uint8_t* out = nullptr;         // the samples, with kScratchSlack bytes of room behind the line
  uint64_t p = 0;                 // the last sample
  int32_t k = 1;                  // samples decoded
};


namespace testing {
struct DecoderProbe;
}  // namespace testing

namespace internal {
struct DecodeAccess;
}  // namespace internal

class ImqDecoder : private DecoderWork {
 public:
  ImqDecoder();
  ~ImqDecoder();
  ImqDecoder(const ImqDecoder&) = delete;
  ImqDecoder& operator=(const ImqDecoder&) = delete;

 private:
  friend struct internal::DecodeAccess;
  // The working state's probe for tests (tests/support/decoder_probe.h).
  friend struct testing::DecoderProbe;

  // ---- Outputs ----------------------------------------------------------------------

  // The decoded picture: Layout.lines lines of Layout.samples samples.
  PictureBytes DecodedImage;
  // The file's bytes; obtained by PlaceFileBytes.
  HeapBlock WorkBuffer{kRasterBytes};

  // The label as the classic reading takes it (the Info list, the classic layout).
  ClassicLabel Classic;
  // The label read by its own rules, from its first record to END, whatever
  // Classic.line_count says: what the layout, the report, the facts and the outputs ask.
  LabelModel Label;

  // The layout of the last decode (the classic one unless the label gave another).
  ImageLayout Layout;
  // Why the label's layout was not used; kNone when it was, or when the label gave none.
  LayoutFault LayoutProblem;
  // Bytes of the file in WorkBuffer, as PlaceFileBytes put them there.
  int64_t FileBytes = 0;
  // WorkBuffer is zero from here on (as far as PlaceFileBytes knows).
  int64_t work_dirty_end_ = kRasterBytes;
  // Where each image line of the last decode came from.
  std::vector<LineSource> LineSources;

  // How many times each grey level occurs in the decoded picture.
  std::array<int32_t, 256> ValueHistogram{};
  // The sum of the decoded picture's samples, counted with the histogram; 0 before the
  // first decode.
  uint64_t PictureSampleSum = 0;

  // ---- Steps ------------------------------------------------------------------------

  // Copies the first min(size, kRasterBytes) bytes of a file into WorkBuffer (obtaining it,
  // zero-filled, when it is not held).
  Status PlaceFileBytes(std::span<const uint8_t> file);

  // Returns everything a decode carries over from the file before (the line samples, the
  // last image record, the histogram, the tree, the label) to what a new decoder starts
  // with, the working state by one assignment: the next file then decodes as if it were
  // the first. DecodedImage and WorkBuffer stay: a decode writes the whole picture, and
  // the file's bytes are placed before it.
  void ResetCarryOver();

  // Decodes the file bytes in WorkBuffer: ReadImqLabel, then DecodeLabelledFile.
  Status DecodeImqFile();
  // The rest of a decode once the label is read: the tree, then the lines. Fails, before
  // any image line is decoded and with DecodedImage untouched, when the histogram gives
  // fewer than two symbols to build a code from.
  Status DecodeLabelledFile();
  // The first steps of DecodeImqFile alone: the label lines and the layout they name
  // (Classic, Label, Layout, LayoutProblem). Fails only when WorkBuffer is not held.
  Status ReadImqLabel();

  void ReadNextRecord();
  // Sets Layout and LayoutProblem from the label just read (decode/layout.cpp).
  void ChooseImageLayout();
  // False when the histogram leaves fewer than two live symbols (no code can be built).
  bool BuildHuffmanTree();
  void SortPendingList();
  void DecodeLine();
  void DecodeImageLines();

  // Which line decoder DecodeLine uses; the table unless a test or benchmark asks.
  LineDecoder line_decoder = LineDecoder::kTable;

  void CopyRecordData(uint8_t* destination, int64_t capacity) const;
  // Reads the next record into CompressedLine, for DecodeLine.
  void ReadLineRecord();
  int32_t WalkOneSymbol(StepCache& steps, int32_t node, const uint8_t* bits, int64_t& position, int64_t end) const;
  void DecodeLineByWalk();
  void DecodeLineByTable();
  // Starts `lane` on a record of `length` bytes at `record` (8 readable bytes behind any of
  // them), its samples going to `out`.
  static TableLane StartLane(StepCache& steps, const uint8_t* record, int64_t length, uint8_t* out);
  // Takes the lane up to four codes on (or one long code); false once it is finished.
  bool TableRound(TableLane& lane, int32_t values) const;
  // Takes two lanes to their ends, round by round together.
  void DecodeTwoLanes(TableLane& a, TableLane& b, int32_t values) const;
  // How many bytes of its record a finished lane used (DecodedLineBytes).
  static int32_t LaneBytesUsed(const TableLane& lane, int64_t length, int32_t values);
  // The image lines by the table decoder, two records at a time where both lie whole
  // inside WorkBuffer; exactly as DecodeLine would one after the other.
  void DecodeImageLinesByTable(uint8_t* picture);
  // Puts the line just decoded (LineSamples) into the picture and notes where it came from.
  void FinishImageLine(uint8_t* picture, int32_t line);
  // True while the working state is as new: set by the constructor and ResetCarryOver,
  // cleared by every step that may change it (and by the tests' probe).
  bool work_fresh_ = true;
  void BuildDecodeTable();
  const StepEntry* StepTableOf(StepCache& steps, int32_t node) const;
  // Writes the 2^kStepBits entries of `node`'s step table into `table`.
  void FillStepTable(int32_t node, StepEntry* table) const;
  void BuildHeavyPaths();
};

// Why a file of `file_bytes` bytes with this label gives no picture (its histogram gives
// no code to decode with): the file is empty, it is no compressed image at all (no PDS
// label), or its histogram is unusable.
std::string NoPictureReason(int64_t file_bytes, const LabelModel& label);

}  // namespace tessaroy
