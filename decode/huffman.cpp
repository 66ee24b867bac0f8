// Huffman tree from the encoding histogram, and the first-difference line decoder.

#include <algorithm>
#include <bit>
#include <cstring>

#include "decode/imq_decoder.h"
#include "decode/record_framing.h"

namespace tessaroy {

namespace {

// Symbol v stands for the step 256 - v between neighbouring samples, modulo 256.
inline uint32_t StepOf(int32_t symbol) { return static_cast<uint32_t>(256 - symbol) & 0xFFu; }

inline uint64_t LoadBigEndian64(const uint8_t* p) {
  uint64_t word;
  std::memcpy(&word, p, sizeof word);
  if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
  return word;
}

}  // namespace

bool ImqDecoder::BuildHuffmanTree() {
  work_fresh_ = false;
  // In the classic layout the histogram is the two records after the label and one further
  // record; a label's layout names its first record, and it runs on over as many records
  // as it takes, up to the image lines. Bytes past the 2,044 that hold counts are ignored;
  // counts the records do not reach are 0, so a file decodes the same way whatever was
  // decoded before it.
  const int32_t first_record = Layout.from_label ? Layout.histogram_record : Classic.line_count + 2;
  const int32_t records = Layout.from_label ? Layout.image_record - Layout.histogram_record : 2;
  RecordCursor = 0;
  for (int32_t r = 1; r < first_record; ++r) ReadNextRecord();
  HistogramBytes.fill(0);
  int32_t filled = 0;
  for (int32_t r = 0; r < records && filled < kHistogramBytes; ++r) {
    ReadNextRecord();
    const int32_t n = std::min({RecordLength, kRecordBufferBytes, kHistogramBytes - filled});
    std::memcpy(HistogramBytes.data() + filled, RecordBuffer.data(), static_cast<size_t>(n));
    filled += RecordLength;
  }

  for (int32_t i = 1; i < kSymbolCount; ++i) {
    const uint8_t* b = HistogramBytes.data() + 4 * (i - 1);
    const uint32_t raw = b[0] | (uint32_t{b[1]} << 8) | (uint32_t{b[2]} << 16) | (uint32_t{b[3]} << 24);
    EncodingCounts[i] = static_cast<int32_t>(raw);
  }
  EncodingCounts[kSymbolCount] = 0;

  HuffmanNodeTable.fill(Node{});
  for (int32_t i = 1; i <= kSymbolCount; ++i) {
    HuffmanNodeTable[i].value = i;
    PendingList[i] = PendingEntry{EncodingCounts[i], i};
  }
  PendingFirst = 1;
  PendingLive = kSymbolCount;
  SortPendingList();

  // Zero counts ahead of the first non-zero one drop out. A negative count sorts ahead of
  // them, and then every symbol stays in the tree.
  int32_t first = 1;
  while (first <= kSymbolCount && PendingList[first].count == 0) ++first;
  PendingFirst = first;
  PendingLive = kSymbolCount - first + 1;
  if (PendingLive < 2) {
    HuffmanRoot = 0;
    return false;
  }

  int32_t next_slot = kSymbolCount + 1;
  while (PendingLive > 1) {
    const int32_t s = next_slot++;
    PendingEntry& lower = PendingList[PendingFirst];
    PendingEntry& upper = PendingList[PendingFirst + 1];
    HuffmanNodeTable[s] = Node{-1, lower.slot, upper.slot};
    // Counts add with 32-bit wrap-around.
    upper.count = static_cast<int32_t>(static_cast<uint32_t>(lower.count) + static_cast<uint32_t>(upper.count));
    upper.slot = s;
    lower = PendingEntry{};
    ++PendingFirst;
    --PendingLive;
    // The entries behind the merged one are in order: it goes ahead of the first whose
    // count is at least its own, where the stable sort puts it, in one move.
    PendingEntry* const merged = PendingList.data() + PendingFirst;
    PendingEntry* const place = std::lower_bound(
        merged + 1, merged + PendingLive, merged->count,
        [](const PendingEntry& entry, int32_t count) { return entry.count < count; });
    const PendingEntry moved = *merged;
    std::memmove(merged, merged + 1, static_cast<size_t>(place - merged - 1) * sizeof(PendingEntry));
    place[-1] = moved;
  }
  HuffmanRoot = next_slot - 1;
  BuildDecodeTable();
  step_cache_.table_of.assign(kNodeSlots + 1, -1);
  step_cache_.tables.clear();
  BuildHeavyPaths();
  return true;
}

void ImqDecoder::BuildHeavyPaths() {
  // Children always have lower slots than their parent, so one pass upwards counts leaves.
  std::array<int16_t, kNodeSlots + 1> leaves{};
  for (int32_t s = 1; s <= HuffmanRoot; ++s) {
    const Node& n = HuffmanNodeTable[s];
    leaves[s] = n.value != -1 ? int16_t{1} : static_cast<int16_t>(leaves[n.left] + leaves[n.right]);
  }
  heavy_nodes_.assign(kNodeSlots + 1, 0);
  heavy_bits_.assign((kNodeSlots + 1) / 8 + 1 + 8, 0);
  heavy_start_.assign(kNodeSlots + 1, 0);
  heavy_to_leaf_.assign(kNodeSlots + 1, 0);

  std::vector<int32_t> heads{HuffmanRoot};
  int32_t position = 0;
  while (!heads.empty()) {
    int32_t node = heads.back();
    heads.pop_back();
    const int32_t first = position;
    for (;;) {
      heavy_nodes_[position] = static_cast<int16_t>(node);
      heavy_start_[node] = static_cast<int16_t>(position);
      const Node& n = HuffmanNodeTable[node];
      if (n.value != -1) break;
      const bool right_heavy = leaves[n.right] > leaves[n.left];
      if (right_heavy) heavy_bits_[position >> 3] |= static_cast<uint8_t>(0x80u >> (position & 7));
      heads.push_back(right_heavy ? n.left : n.right);
      node = right_heavy ? n.right : n.left;
      ++position;
    }
    for (int32_t g = first; g <= position; ++g) heavy_to_leaf_[heavy_nodes_[g]] = static_cast<int16_t>(position - g);
    ++position;
  }
}

void ImqDecoder::SortPendingList() {
  work_fresh_ = false;
  // Stable by signed count: equal counts never pass each other, so a merged entry (first
  // in the list) lands ahead of the entries of equal count.
  PendingEntry* const begin = PendingList.data() + PendingFirst;
  std::stable_sort(begin, begin + PendingLive,
                   [](const PendingEntry& a, const PendingEntry& b) { return a.count < b.count; });
}

void ImqDecoder::BuildDecodeTable() {
  // Walk every kTableBits-bit prefix through the tree, bit by bit from the root and back
  // to it at every leaf, as the reference walk does, so the table can only ever agree with
  // it. Prefixes that share their first bits share those steps: the walks branch at each
  // bit (2^13 steps in all, not 12 x 2^12), and a walk that has its kTableSymbols symbols
  // fills the entries of every prefix it stands for.
  struct Walk {
    int32_t node;
    uint64_t sum;
    uint64_t steps;
    uint32_t symbols;
    uint32_t taken;
  };
  const auto walk = [this](const auto& self, uint32_t prefix, int bit, const Walk& at) -> void {
    if (bit == kTableBits || at.symbols == kTableSymbols) {
      const uint64_t steps = at.symbols == 0 ? static_cast<uint64_t>(at.node) : at.steps | (at.sum << 56);
      const auto shape = static_cast<uint8_t>(at.taken | (at.symbols << 4));
      const uint32_t first = prefix << (kTableBits - bit);
      const uint32_t count = 1u << (kTableBits - bit);
      std::fill_n(table_steps_.begin() + first, count, steps);
      std::fill_n(table_shape_.begin() + first, count, shape);
      return;
    }
    for (uint32_t b = 0; b < 2; ++b) {
      const Node& n = HuffmanNodeTable[at.node];
      Walk next = at;
      next.node = b != 0 ? n.right : n.left;
      const int32_t value = HuffmanNodeTable[next.node].value;
      if (value != -1) {
        next.sum = (at.sum + StepOf(value)) & 0xFFu;
        next.steps |= next.sum << (8 * at.symbols);
        ++next.symbols;
        next.taken = static_cast<uint32_t>(bit + 1);
        next.node = HuffmanRoot;
      }
      self(self, prefix << 1 | b, bit + 1, next);
    }
  };
  walk(walk, 0, 0, Walk{HuffmanRoot, 0, 0, 0, 0});
}

void ImqDecoder::DecodeLine() {
  work_fresh_ = false;
  if (line_decoder == LineDecoder::kWalk) {
    DecodeLineByWalk();
  } else {
    DecodeLineByTable();
  }
}

// The literal walk: one bit at a time from the second byte on, back to the root at every
// leaf, until the line has its values (1204 in the classic layout) or the record's bytes
// run out (a code left unfinished is dropped).
void ImqDecoder::DecodeLineByWalk() {
  const int64_t n = RecordLength;
  const int32_t values = Layout.line_values;
  int32_t p = CompressedLine[0];
  LineSamples[0] = static_cast<uint8_t>(p);
  int32_t k = 1;
  int32_t node = HuffmanRoot;
  int64_t used = std::min<int64_t>(n, 1);
  for (int64_t j = 1; j < n && k < values; ++j) {
    const uint8_t byte = CompressedLine[j];
    used = j + 1;
    for (int bit = 7; bit >= 0; --bit) {
      const Node& at = HuffmanNodeTable[node];
      node = ((byte >> bit) & 1) != 0 ? at.right : at.left;
      const int32_t v = HuffmanNodeTable[node].value;
      if (v != -1) {
        p = (p - v + 512) % 256;
        LineSamples[k++] = static_cast<uint8_t>(p);
        node = HuffmanRoot;
        if (k == values) break;
      }
    }
  }
  DecodedLineValues = k;
  DecodedLineBytes = static_cast<int32_t>(k == values ? used : n);
}

// Every prefix of kStepBits bits walked from `node` at once: prefixes that share their
// first bits share those steps, and a prefix that reaches a leaf fills the entries of
// every byte that starts with it.
void ImqDecoder::FillStepTable(int32_t node, StepEntry* table) const {
  const auto fill = [this, table](const auto& self, int32_t at, uint32_t prefix, int taken) -> void {
    const Node& n = HuffmanNodeTable[at];
    for (uint32_t b = 0; b < 2; ++b) {
      const int32_t next = b != 0 ? n.right : n.left;
      const uint32_t longer = prefix << 1 | b;
      const int32_t value = HuffmanNodeTable[next].value;
      if (value == -1 && taken + 1 < kStepBits) {
        self(self, next, longer, taken + 1);
        continue;
      }
      StepEntry entry;
      entry.bits = static_cast<uint8_t>(taken + 1);
      entry.leaf = value != -1 ? 1 : 0;
      entry.to = static_cast<uint16_t>(value != -1 ? value : next);
      const int spare = kStepBits - (taken + 1);
      std::fill_n(table + (longer << spare), size_t{1} << spare, entry);
    }
  };
  fill(fill, node, 0, 0);
}

const ImqDecoder::StepEntry* ImqDecoder::StepTableOf(StepCache& steps, int32_t node) const {
  if (steps.table_of.empty()) steps.table_of.assign(kNodeSlots + 1, -1);
  if (steps.table_of[node] < 0) {
    const size_t at = steps.tables.size();
    steps.table_of[node] = static_cast<int32_t>(at);
    steps.tables.resize(at + (size_t{1} << kStepBits));
    FillStepTable(node, steps.tables.data() + at);
  }
  return steps.tables.data() + steps.table_of[node];
}

// Follows the tree from `node`, starting at bit `position` of `bits`, until a leaf (its
// symbol is returned and `position` stands after it) or bit `end` (0 returned). Runs
// along a heavy path go in one step, other stretches a byte at a time through the step
// tables, the last bits before `end` one at a time. Every step but the last takes at
// least kStepBits bits, so the walk's work is bounded by the record's length.
// Entry assumption: `bits` may be read 8 bytes from the byte holding any bit before `end`
// (the slack behind CompressedLine); bits past `end` are never used.
int32_t ImqDecoder::WalkOneSymbol(StepCache& steps, int32_t node, const uint8_t* bits, int64_t& position,
                                  int64_t end) const {
  constexpr int64_t kRunBits = 57;  // bits a shifted 64-bit load always holds
  while (end - position >= kStepBits) {
    const int32_t g = heavy_start_[node];
    const int32_t to_leaf = heavy_to_leaf_[node];
    const uint64_t ahead = LoadBigEndian64(bits + (position >> 3)) << (position & 7);
    const uint64_t path = LoadBigEndian64(heavy_bits_.data() + (g >> 3)) << (g & 7);
    const uint64_t differ = ahead ^ path;
    const int64_t agree = differ == 0 ? 64 : std::countl_zero(differ);
    const int64_t usable = std::min(end - position, kRunBits);
    if (agree >= to_leaf && to_leaf <= usable) {
      position += to_leaf;
      return HuffmanNodeTable[heavy_nodes_[g + to_leaf]].value;
    }
    if (agree >= kStepBits) {
      if (agree < usable) {
        // The bit after the run leaves the path for the light child.
        const Node& at = HuffmanNodeTable[heavy_nodes_[g + agree]];
        node = heavy_nodes_[g + agree + 1] == at.left ? at.right : at.left;
        position += agree + 1;
      } else {
        node = heavy_nodes_[g + usable];
        position += usable;
      }
      if (HuffmanNodeTable[node].value != -1) return HuffmanNodeTable[node].value;
      continue;
    }
    const uint32_t byte = static_cast<uint32_t>(ahead >> (64 - kStepBits));
    const StepEntry& e = StepTableOf(steps, node)[byte];
    position += e.bits;
    if (e.leaf != 0) return e.to;
    node = e.to;
  }
  while (position < end) {
    const int bit = (bits[position >> 3] >> (7 - (position & 7))) & 1;
    ++position;
    const Node& at = HuffmanNodeTable[node];
    node = bit != 0 ? at.right : at.left;
    const int32_t v = HuffmanNodeTable[node].value;
    if (v != -1) return v;
  }
  return 0;
}

TableLane ImqDecoder::StartLane(StepCache& steps, const uint8_t* record, int64_t length, uint8_t* out) {
  TableLane lane;
  lane.steps = &steps;
  lane.bits = record + 1;
  lane.end = length > 1 ? (length - 1) * 8 : 0;
  lane.out = out;
  lane.p = record[0];
  out[0] = record[0];
  return lane;
}

// Entry assumptions: an 8-byte load at any byte of the lane's record stays in readable
// memory, and `out` has room for kScratchSlack samples past `values` (at most
// kLineLength). Bits behind the record's end may be loaded but an entry is only used when
// all the bits it consumed lie inside the record, so they never change the result. Lanes
// past the symbols of an entry are written but not counted.
[[gnu::always_inline]] inline bool ImqDecoder::TableRound(TableLane& lane, int32_t values) const {
  int64_t position = lane.position;
  const int64_t end = lane.end;
  int32_t k = lane.k;
  if (k >= values || position >= end) return false;
  uint64_t p = lane.p;
  uint8_t* const out = lane.out;
  // One load gives 57 bits, enough for four lookups of kTableBits: the bits of the next
  // lookup come from a shift instead of a load that waits for the last one.
  uint64_t word = LoadBigEndian64(lane.bits + (position >> 3)) << (position & 7);
  // Adds p to each cumulative step of an entry, lane by lane, without carries between
  // bytes, and stores the eight lanes; those past the entry's symbols are written but not
  // counted.
  const auto store_lanes = [out](int32_t at, uint64_t from, uint64_t steps) {
    const uint64_t broadcast = from * 0x0101010101010101u;
    const uint64_t samples = ((broadcast & 0x7F7F7F7F7F7F7F7Fu) + (steps & 0x7F7F7F7F7F7F7F7Fu)) ^
                             ((broadcast ^ steps) & 0x8080808080808080u);
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(out + at, &samples, 8);
    } else {
      for (int i = 0; i < 8; ++i) out[at + i] = static_cast<uint8_t>(samples >> (8 * i));
    }
  };
  uint32_t prefix = 0;
  int lookups = 0;
  if (end - position >= 4 * kTableBits && k + 4 * kTableSymbols <= values) {
    // Far from the record's end and the line's: four lookups whose codes all lie inside
    // the record and whose samples all belong to the line, so only a long code stops them.
    for (; lookups < 4; ++lookups) {
      prefix = static_cast<uint32_t>(word >> (64 - kTableBits));
      const uint32_t shape = table_shape_[prefix];
      if (shape < 16) break;
      const uint64_t steps = table_steps_[prefix];
      store_lanes(k, p, steps);
      const uint32_t taken = shape & 15u;
      k += static_cast<int32_t>(shape >> 4);
      p = (p + (steps >> 56)) & 0xFFu;
      position += taken;
      word <<= taken;
    }
    if (lookups == 4) {
      lane.position = position;
      lane.k = k;
      lane.p = p;
      return true;
    }
  }
  for (; lookups < 4; ++lookups) {
    prefix = static_cast<uint32_t>(word >> (64 - kTableBits));
    const uint32_t shape = table_shape_[prefix];
    const uint32_t taken = shape & 15u;
    const uint32_t symbols = shape >> 4;
    // The common case: whole codes inside the record, none past the line's last value.
    if (symbols == 0 || taken > end - position || k + static_cast<int32_t>(symbols) > values) break;
    const uint64_t steps = table_steps_[prefix];
    store_lanes(k, p, steps);
    k += static_cast<int32_t>(symbols);
    p = (p + (steps >> 56)) & 0xFFu;
    position += taken;
    word <<= taken;
  }
  bool going = true;
  if (lookups < 4 && k < values && position < end) {
    // A code longer than the table, the last bits of the record, or a lookup that would
    // pass the line's last value: one symbol by the walk.
    int32_t v;
    if (table_shape_[prefix] == 0 && end - position >= kTableBits) {
      position += kTableBits;
      v = WalkOneSymbol(*lane.steps, static_cast<int32_t>(table_steps_[prefix]), lane.bits, position, end);
    } else {
      v = WalkOneSymbol(*lane.steps, HuffmanRoot, lane.bits, position, end);
    }
    if (v == 0) {
      going = false;
    } else {
      p = (p + StepOf(v)) & 0xFFu;
      out[k++] = static_cast<uint8_t>(p);
    }
  }
  lane.position = position;
  lane.k = k;
  lane.p = p;
  return going;
}

// Two lines at once: each lookup waits on the one before it in its own line only, so the
// two chains overlap. Then whichever line is left on its own.
[[gnu::always_inline]] inline void ImqDecoder::DecodeTwoLanes(TableLane& a, TableLane& b, int32_t values) const {
  for (;;) {
    const bool going_a = TableRound(a, values);
    const bool going_b = TableRound(b, values);
    if (!going_a || !going_b) break;
  }
  while (TableRound(a, values)) {
  }
  while (TableRound(b, values)) {
  }
}

int32_t ImqDecoder::LaneBytesUsed(const TableLane& lane, int64_t length, int32_t values) {
  return static_cast<int32_t>(lane.k == values ? std::min<int64_t>(length, 1 + (lane.position + 7) / 8) : length);
}

// Entry assumptions: CompressedLine holds RecordLength <= kMaxRecordBytes bytes and has 8
// bytes of slack behind any record; the line's values are at most kLineLength.
void ImqDecoder::DecodeLineByTable() {
  const int64_t n = RecordLength;
  // A local copy: stores through the lane could alias the member.
  const int32_t values = Layout.line_values;
  TableLane lane = StartLane(step_cache_, CompressedLine.data(), n, line_scratch_.data());
  while (TableRound(lane, values)) {
  }
  // Only the decoded samples replace the previous line's.
  std::memcpy(LineSamples.data(), lane.out, static_cast<size_t>(lane.k));
  DecodedLineValues = lane.k;
  DecodedLineBytes = LaneBytesUsed(lane, n, values);
}

namespace {

// Counts a picture's grey levels behind its decode, a line or two at a time while their
// rows are still in the cache: samples [counted, finished) of `picture` are decoded and
// not yet counted.
struct GreyTally {
  DecoderWork::GreyCounts& counts;
  const uint8_t* picture;
  size_t counted;
  size_t finished;

  void CatchUp() {
    CountGreyLevels(counts, picture + counted, finished - counted);
    counted = finished;
  }
};

// A record the table decoder reads where it lies: it has bytes, and 8 bytes may be loaded
// at any of them inside the file's buffer.
bool InPlace(const RecordFrame& f) {
  return f.length > 0 && f.data + f.length + DecoderWork::kCompressedLineSlack <= kRasterBytes;
}

}  // namespace

void ImqDecoder::DecodeImageLinesByTable(uint8_t* picture) {
  const int32_t lines = Layout.lines;
  const int32_t values = Layout.line_values;
  const std::span<const uint8_t> file(WorkBuffer.data(), static_cast<size_t>(kRasterBytes));
  // The record read last, as ReadLineRecord leaves it, once it decoded in place: copied
  // into RecordBuffer and CompressedLine only before a line that reads them, and at the end.
  // Only the last record's bytes are ever read there (an empty record reads its first), so
  // the records decoded in place before it need no copy.
  bool copy_pending = false;
  const auto settle_record = [this, &copy_pending] {
    if (!copy_pending) return;
    CopyRecordData(RecordBuffer.data(), kRecordBufferBytes);
    CopyRecordData(CompressedLine.data(), kMaxRecordBytes);
    copy_pending = false;
  };
  const auto samples = static_cast<size_t>(Layout.samples);
  GreyTally tally{row_counts_, picture, 0, 0};
  // The state a line decoded in place leaves, as ReadLineRecord and DecodeLine leave it.
  const auto take_line = [&](const RecordFrame& f, const TableLane& lane) {
    RecordLength = static_cast<int32_t>(f.length);
    record_data_ = f.data;
    RecordCursor = f.next;
    std::memcpy(LineSamples.data(), lane.out, static_cast<size_t>(lane.k));
    DecodedLineValues = lane.k;
    DecodedLineBytes = LaneBytesUsed(lane, f.length, values);
    copy_pending = true;
  };
  const auto finish = [&](const RecordFrame& f, const TableLane& lane, int32_t line) {
    take_line(f, lane);
    FinishImageLine(picture, line);
    tally.finished += samples;
  };

  int32_t line = 0;
  // Lines [line, end) in file order; a record is decoded where it lies when InPlace, and
  // otherwise (an empty record starts its line from the last record's first byte; one at
  // the very end) through CompressedLine as DecodeLine has it.
  const auto decode_until = [&](int32_t end) {
    while (line < end) {
      const RecordFrame a = FrameAt(file, RecordCursor);
      const RecordFrame b = FrameAt(file, a.next);
      if (line + 1 < end && InPlace(a) && InPlace(b)) {
        TableLane la = StartLane(step_cache_, file.data() + a.data, a.length, line_scratch_.data());
        TableLane lb = StartLane(step_cache_, file.data() + b.data, b.length, line_scratch_b_.data());
        DecodeTwoLanes(la, lb, values);
        finish(a, la, line);
        finish(b, lb, line + 1);
        tally.CatchUp();
        line += 2;
      } else {
        settle_record();
        ReadLineRecord();
        DecodeLine();
        FinishImageLine(picture, line);
        tally.finished += samples;
        ++line;
      }
    }
  };

  decode_until(lines);
  tally.CatchUp();
  settle_record();
}

}  // namespace tessaroy
