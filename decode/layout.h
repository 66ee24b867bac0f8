// Where a file's encoding histogram and image lines are and how big its picture is, as
// its label names them; and the checks that keep a layout the decoder cannot hold (or one
// that does not fit the file) from being used.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "decode/geometry.h"
#include "decode/label_model.h"

namespace tessaroy {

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
  int32_t prefix = 0;                 // values coded before the samples in each line record
  int32_t samples = kLineLength;      // kept of each line
  int32_t line_values = kLineLength;  // coded in each line record: the prefix, the samples, the suffix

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

// What is wrong with a layout, in plain words ("LINES = 0 is out of range").
std::string LayoutFaultText(const LayoutFault& fault);

// The layout a label names and why it was not taken.
struct LayoutChoice {
  ImageLayout layout;
  LayoutFault problem;
};
// The layout `label` names, checked against the records of `file` (the file's bytes from
// its start; a record past them lies past the end). Pointers may name a record or, with
// <BYTES>, the byte (from 1) where one begins, alone or after a file name as in
// ("C2064910.IMQ", 61): an attached label's pointers lead into its own file. Sizes may
// carry <BYTES>. RECORD_BYTES is the longest record, as variable-length records mean it. A label naming none, or the classic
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

}  // namespace tessaroy
