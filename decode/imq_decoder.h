// Decoder of the PDS .imq compressed image files (Viking Orbiter and Voyager).
//
// The decoder is one object holding every table it works on; the program creates one and
// keeps it for its whole run, tests and tools make their own. The operations are members
// without arguments: they read and write the object's state, as the file format's
// record-by-record walk suggests. The file bytes go into WorkBuffer (at most kRasterBytes,
// zero behind the file's end), then DecodeImqFile() turns them into the label, the
// picture in DecodedImage (1056 lines of 1204 samples in the classic Viking layout, or the
// size the label gives) and the numbers the render pipeline needs.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "decode/geometry.h"
#include "decode/heap_block.h"
#include "decode/label_model.h"
#include "decode/line_helper.h"
#include "decode/status.h"

namespace tessaroy {

// How DecodeLine turns codes into symbols. Both give the same samples on every input;
// the walk is the literal one-bit-at-a-time reference, the table the fast path.
enum class LineDecoder { kTable, kWalk };

// Grey levels that one step of StretchOffsetStep takes off a stretched sample.
inline constexpr int32_t kStretchOffsetLevels = 20;

// Whole bytes a line record may hold after its line's last code: every line of the real
// Viking and Voyager files leaves none or one. A record that holds more was damaged (or
// the record framing was lost and this is not a line record at all).
inline constexpr int32_t kMostSpareLineBytes = 1;

// Where the encoding histogram and the image lines are, and how big the picture is. The
// classic layout is the Viking one the decoder has always used: the histogram in the two
// records after the label and its spare record, the lines from the record that label line
// 12 names, 1056 lines of 1204 samples. A label may name another (a Voyager file: 800 x 800,
// each line record coding 836 values of which the first 800 are the picture's).
struct ImageLayout {
  bool from_label = false;
  int32_t histogram_record = 0;  // from_label only: the histogram's first record
  int32_t image_record = 0;      // from_label only: the first image line's record
  int32_t lines = kLineCount;
  int32_t samples = kLineLength;      // kept of each line
  int32_t line_values = kLineLength;  // coded in each line record: the samples, then the suffix

  bool operator==(const ImageLayout&) const = default;
};

// Why the layout a label names was not used (the classic one was).
struct LayoutFault {
  enum class Kind {
    kNone,
    kNotANumber,         // `key`'s value is not a whole number
    kOutOfRange,         // `key` = `value` is zero, negative or far too large
    kLineTooLong,        // lines of `value` values; the line buffer holds `limit`
    kPictureTooLarge,    // a picture of `value` samples; the buffers hold `limit`
    kLongerThanRecords,  // lines of `value` values; RECORD_BYTES is `limit`
    kOutOfOrder,         // `key` = `value` does not lie between the label and the image lines
    kPastEnd,            // `key` = `value` lies past the end of the file
    kNotARecord,         // `key` = `value` <BYTES> is not where a record begins
  };
  Kind kind = Kind::kNone;
  const char* key = "";
  int64_t value = 0;
  int64_t limit = 0;

  bool operator==(const LayoutFault&) const = default;
};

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
  // The step tables built so far for one tree. Each thread that decodes lines builds its
  // own: the tables are filled in as the walk first needs them.
  struct StepCache {
    std::vector<int32_t> table_of;  // per node slot: offset in `tables`, -1 when not built
    std::vector<StepEntry> tables;
  };
  // The tables of the nodes a lookup of the first table can end at, and of the root: built
  // with the tree, before any line is decoded, and shared by the threads that decode.
  StepCache shared_steps_;
  // The others, for this thread.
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
  // Where WorkBuffer is known to be zero up to its end, as PlaceFileBytes left it; -1 when
  // not known. The decode that follows the placing takes it.
  int64_t work_zero_from_ = -1;
  // The table decoder's output, one per line decoded at once, with room for a whole lane
  // of eight samples past the line's last value.
  static constexpr int32_t kScratchSlack = 8;
  std::array<uint8_t, kLineLength + kScratchSlack> line_scratch_{};
  std::array<uint8_t, kLineLength + kScratchSlack> line_scratch_b_{};
  // Lines a picture must have before its lines are split between two threads.
  static constexpr int32_t kSplitLinesFrom = 64;
  // The picture's grey levels as its lines are finished, in four tables summed at the end.
  using GreyCounts = std::array<std::array<uint32_t, 256>, 4>;
  GreyCounts row_counts_{};
};

// Adds the grey levels of `samples` samples from `row` to `counts` (summed over its four
// tables).
void CountGreyLevels(DecoderWork::GreyCounts& counts, const uint8_t* row, size_t samples);

// One line record being decoded by the table: where its codes are and how far it has come.
struct TableLane {
  DecoderWork::StepCache* steps = nullptr;  // the step tables of the thread decoding it
  const uint8_t* bits = nullptr;  // the record's second byte: the codes
  int64_t end = 0;                // bits of codes in the record
  int64_t position = 0;           // bits taken
  uint8_t* out = nullptr;         // the samples, with kScratchSlack bytes of room behind the line
  uint64_t p = 0;                 // the last sample
  int32_t k = 1;                  // samples decoded
};

// Why a file of `file_bytes` bytes with this label gives no picture (its histogram gives
// no code to decode with), in the words the converter and the viewer both show: the file
// is empty, it is no compressed image at all (no PDS label), or its histogram is unusable.
std::string NoPictureReason(int64_t file_bytes, const LabelModel& label);

// The layout a label names and why it was not taken (decode/layout.cpp).
struct LayoutChoice {
  ImageLayout layout;
  LayoutFault problem;
};
// The layout `label` names, checked against the records of `file` (the file's bytes from
// its start; a record past them lies past the end). A label naming none, or the classic
// one in full (the histogram in the two records after `label_lines` label records, the
// lines from record `image_start_record`, 1056 lines of 1204 samples, no suffix), gives
// the classic layout.
LayoutChoice ChooseLayout(const LabelModel& label, int32_t label_lines, int32_t image_start_record,
                          std::span<const uint8_t> file);

// Whether the first bytes of a file hold a label that names a picture of its own size (not
// the Viking 1204 x 1056) in a layout the decoder takes, with its histogram and its first
// image line in records that begin within those bytes: a Voyager file, however small.
// Reads nothing but `first_bytes`: a caller passes the first kLayoutProbeBytes of a file.
bool NamesOwnLayout(std::span<const uint8_t> first_bytes);
// Enough for a label of a hundred records, the histogram and the records between them and
// the image lines; a real Voyager file's first image line begins near byte 5,800.
inline constexpr int32_t kLayoutProbeBytes = 16 * 1024;

namespace testing {
struct DecoderProbe;
}  // namespace testing

class ImqDecoder : private DecoderWork {
 public:
  ImqDecoder();
  virtual ~ImqDecoder();
  ImqDecoder(const ImqDecoder&) = delete;
  ImqDecoder& operator=(const ImqDecoder&) = delete;

  // ---- Shared with the render pipeline -------------------------------------------------

  // The decoded picture in its first ImageWidth x ImageHeight bytes; the rest stays zero.
  PictureBytes DecodedImage;
  // The display operation's raster: the file's bytes before a decode, a copy of
  // DecodedImage after it. Obtained and released by the display operations.
  HeapBlock WorkBuffer{kRasterBytes};

  int32_t ImageWidth = 0;
  int32_t ImageHeight = 0;
  // The ten size bytes of the BMP header: file size (3), width (2), height (2), pixel-data
  // size (3), each least significant byte first.
  std::array<uint8_t, 10> BmpSizeBytes{};
  int32_t DespeckleFirstSample = 0;
  int32_t DespeckleLastSample = 0;
  int32_t StretchGain = 0;
  int32_t StretchOffsetStep = 0;

  // ---- Label ------------------------------------------------------------------------

  // kLabelLines lines of kLabelLineChars characters, one block; line k (from 1) starts at
  // LabelLine(k).
  std::array<char, kLabelLines * kLabelLineChars> LabelText{};
  int32_t LabelLineCount = 0;
  // The same label records whole (LabelText keeps the first kLabelTextChars characters of
  // each), for what carries the label's words along: facts, and the label in an output.
  // Records 1..LabelLineCount are this file's; the vector never shrinks.
  std::vector<std::string> LabelRecords;
  int32_t ImageStartRecord = 0;
  // The label read by its own rules, from its first record to END, whatever LabelLineCount
  // says: what the layout, the report, the facts and the outputs ask.
  LabelModel Label;

  // ---- Layout, and what the decode found out about the file -------------------------

  // The layout of the last decode (the classic one unless the label gave another).
  ImageLayout Layout;
  // Why the label's layout was not used; kNone when it was, or when the label gave none.
  LayoutFault LayoutProblem;
  // Bytes of the file in WorkBuffer, as PlaceFileBytes put them there.
  int64_t FileBytes = 0;
  // Image lines whose record lies wholly inside the file; of those, the lines whose record
  // ran out before the line had all its values, and the lines whose record holds more
  // than kMostSpareLineBytes whole bytes after the line's last code.
  int32_t LinesInFile = 0;
  int32_t ShortLines = 0;
  int32_t LongLines = 0;

  const char* LabelLine(int32_t line) const { return LabelText.data() + (line - 1) * kLabelLineChars; }

  // ---- Huffman decoding output -------------------------------------------------------

  // How many times each grey level occurs in the decoded picture.
  std::array<int32_t, 256> ValueHistogram{};
  // The sum of the decoded picture's samples (the label's CHECKSUM, when it has one),
  // counted with the histogram; 0 before the first decode.
  uint64_t PictureSampleSum = 0;

  // ---- Stretch statistics -----------------------------------------------------------

  int32_t LowestCountedValue = 0;
  int32_t LowerQuartile = 0;
  int32_t UpperQuartile = 0;

  // ---- Operations -------------------------------------------------------------------

  // Copies the first min(size, kRasterBytes) bytes of a file into WorkBuffer (obtaining it,
  // zero-filled, when it is not held).
  Status PlaceFileBytes(std::span<const uint8_t> file);
  // The same with the bytes written straight into WorkBuffer by `fill`, for callers that
  // read the file themselves: `fill` writes at most into.size() bytes at the start of
  // `into` and sets `size` to how many; a failure it returns is the result. Whatever it
  // does not write is zero.
  using FileFiller = std::function<Status(std::span<uint8_t> into, size_t& size)>;
  Status PlaceFileBytes(const FileFiller& fill);
  // A FileFiller that copies bytes already in memory.
  static FileFiller CopyFrom(std::span<const uint8_t> file);

  // Returns everything a decode carries over from the file before (the line samples, the
  // last image record, the histogram, the tree, the stretch points, the label) to what a
  // new decoder starts with, the working state by one assignment: the next file then
  // decodes as if it were the first. DecodedImage and WorkBuffer stay: a decode writes the whole picture, and
  // the file's bytes are placed before it. The viewer never calls this: there the carry-
  // over from one shown file to the next is part of the design.
  void ResetCarryOver();

  // Decodes the file bytes in WorkBuffer. Fails, before any image line is decoded and with
  // DecodedImage untouched, when the histogram gives fewer than two symbols to build a code
  // from, or when WorkBuffer is not held.
  Status DecodeImqFile();
  // The first steps of DecodeImqFile alone: the label lines and the layout they name
  // (LabelText, LabelLineCount, ImageStartRecord, Layout, LayoutProblem), for a caller that
  // wants what the label says without the picture. Fails only when WorkBuffer is not held.
  Status ReadImqLabel();

  void ReadNextRecord();
  int32_t ReadLabelNumber(int32_t line, int32_t digit_positions) const;
  // Sets Layout and LayoutProblem from the label just read (decode/layout.cpp).
  void ChooseImageLayout();
  // False when the histogram leaves fewer than two live symbols (no code can be built).
  bool BuildHuffmanTree();
  void SortPendingList();
  void DecodeLine();
  void DecodeImageLines();
  void ComputeAutoStretch();

  // Which line decoder DecodeLine uses; the table unless a test or benchmark asks.
  LineDecoder line_decoder = LineDecoder::kTable;
  // Threads the table decoder may use for one picture: 2 splits a picture of
  // kSplitLinesFrom lines or more between this thread and one more. The picture is the
  // same either way. One where the other cores are busy already (a batch's workers).
  int32_t line_threads = 2;

 private:
  // The working state's probe for tests (tests/support/decoder_probe.h).
  friend struct testing::DecoderProbe;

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
  // Reads the decoder's tables only, so two threads may run lanes at once.
  bool TableRound(TableLane& lane, int32_t values) const;
  // Takes two lanes to their ends, round by round together.
  void DecodeTwoLanes(TableLane& a, TableLane& b, int32_t values) const;
  // How many bytes of its record a finished lane used (DecodedLineBytes).
  static int32_t LaneBytesUsed(const TableLane& lane, int64_t length, int32_t values);
  // The image lines by the table decoder, two records at a time where both lie whole
  // inside WorkBuffer; exactly as DecodeLine would one after the other.
  void DecodeImageLinesByTable(uint8_t* picture);
  // What a second thread decodes of a picture's lines (DecodeLinesFromEnd).
  struct LineRun;
  // Decodes lines from the picture's bottom, taking them from `run` a few at a time (each
  // share in file order), for as long as each line's record lies in place and codes the
  // whole line: such a line owes nothing to the lines before it. Writes only its rows of
  // the picture and `run`; the caller sets `run.low` to the picture's line count first.
  void DecodeLinesFromEnd(LineRun& run) const;
  // Where the two threads meet, for tests that must place it: -1 lets them meet wherever
  // they are.
  int32_t meeting_line_ = -1;
  // Puts the line just decoded (LineSamples) into the picture and counts how its record
  // ended.
  void FinishImageLine(uint8_t* picture, int32_t line);
  // True while the working state is as new: set by the constructor and ResetCarryOver,
  // cleared by every public operation that may change it (and by the tests' probe).
  bool work_fresh_ = true;
  // The second thread a picture's lines may be split with.
  LineHelper line_helper_;
  void BuildDecodeTable();
  const StepEntry* StepTableOf(StepCache& steps, int32_t node) const;
  // Writes the 2^kStepBits entries of `node`'s step table into `table`.
  void FillStepTable(int32_t node, StepEntry* table) const;
  // Builds shared_steps_ for the tree and its first table.
  void BuildSharedStepTables();
  void BuildHeavyPaths();
};

}  // namespace tessaroy
