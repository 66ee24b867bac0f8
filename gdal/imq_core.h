// What the IMQ driver asks of the decode layer, in plain C++17 types. The driver's own
// sources build as C++17, as GDAL's tree does; the decode layer's headers use C++20
// (std::span, defaulted comparisons), so only imq_core.cpp, built as C++20, includes them.
// Everything here is a value: the driver keeps no object of the decode layer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tessaroy::gdal {

// The first bytes a driver needs to tell an .imq file: a label ends within them.
constexpr int kLabelProbeBytes = 16 * 1024;
// Bytes of a file that a decode reads at most; more is never read.
constexpr int kMostFileBytes = 2'100'000;

// Whether the first record of `head`, in the record framing, starts with a PDS opening (the
// Viking or Voyager SFDU header, PDS_VERSION_ID). Parses nothing.
bool StartsWithPdsOpening(const uint8_t* head, size_t size);

enum class HeadVerdict {
  kNotImq,      // a label that names another encoding, or no label
  kImq,         // a PDS label naming the Huffman first-difference encoding
  kLabelGoesOn  // the label runs past these bytes without naming the encoding
};
// What a file's first bytes say it is.
HeadVerdict IdentifyHead(const uint8_t* head, size_t size);

enum class ValueKind { kNone, kInteger, kReal, kDateTime, kIdentifier, kSymbol, kText, kSet, kSequence, kOther };

// An item of a set or sequence: texts and symbols without their quotes, a number with its
// unit as written ("1 <KM>"), a nested set or sequence as written.
struct ListItem {
  ValueKind kind = ValueKind::kOther;  // kInteger (decimal) and kReal for a bare number
  std::string text;
};

// One statement of the label, as the decode layer's label model reads it.
struct Statement {
  std::string keyword;  // in capitals; "^IMAGE" for a pointer
  ValueKind kind = ValueKind::kNone;
  std::string value;  // quotes off; a set or sequence as written
  std::string unit;   // from <...>, or empty
  int32_t parent = -1;  // the OBJECT or GROUP statement it stands in, or -1 at the top
  bool decimal = false;  // kInteger written in decimal (not 2#1111#)
  std::vector<ListItem> items;  // kSet and kSequence: the items
};

// The label and the picture's size, from a file's first bytes.
struct Head {
  int32_t width = 0;
  int32_t height = 0;
  // Empty when the label is of a picture the decoder reads (its layout usable, or a Viking
  // label read the classic way); otherwise why not, in plain words.
  std::string refusal;
  // The refusal is that a record of the layout lies past `head`: with more of the file it
  // may not be.
  bool refusal_past_head = false;
  bool label_ended = false;  // the label closes with END within `head`
  bool imq = false;  // what IdentifyHead says of the same bytes is kImq
  std::vector<Statement> statements;  // in label order, to END
  // The label's records to END, one line each without its line end; a NUL reads as a blank.
  std::string text;
};
// `head` is the file's first bytes (at most kMostFileBytes count); a record past them
// counts as past the end of the file.
Head ReadHead(const uint8_t* head, size_t size);

// A decoded picture.
struct Picture {
  std::string failure;  // why no picture could be had (empty when there is one)
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> samples;  // width x height, the first line first
  // One per line: 1 when the line was decoded from the file (whole, short or long record),
  // 0 when the file ends before it.
  std::vector<uint8_t> line_in_file;
  // What is wrong with the file: short words ("truncated") and sentences, in one order.
  std::vector<std::string> problem_words;
  std::vector<std::string> problem_sentences;
};
// Decodes a file's bytes (its first kMostFileBytes are read).
Picture Decode(const uint8_t* file, size_t size);

}  // namespace tessaroy::gdal
