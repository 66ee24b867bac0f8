// What a decoded file is and what is wrong with it: the kind of picture, its target, time
// and size from the label, and each problem found with a short word (for a CSV column)
// and a plain sentence (for a terminal). The viewer words the same problems in its own
// translatable texts from the kind and the numbers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "decode/imq_decoder.h"

namespace tessaroy {

// From the label's SPACECRAFT_NAME; kNotPds when the file has no PDS label.
enum class ImageKind { kVikingOrbiter1, kVikingOrbiter2, kVoyager1, kVoyager2, kOtherPds, kNotPds };

enum class ProblemKind {
  kNoLabel,           // the file does not start with a PDS label
  kBadLayout,         // the label's layout was not usable; the classic one was used
  kTruncated,         // the file ends before the last image line
  kShortRecords,      // image records that run out before their line is complete
  kLongRecords,       // image records with bytes to spare after their line is complete
  kChecksumMismatch,  // the sample sum is not the label's CHECKSUM (or that is not a number)
};

struct FileProblem {
  ProblemKind kind = ProblemKind::kNoLabel;
  // kTruncated: the lines in the file and the picture's lines. kShortRecords and
  // kLongRecords: those records and the image records in the file. kChecksumMismatch: the
  // sample sum and the label's CHECKSUM (0 when it is not a number).
  int64_t found = 0;
  int64_t expected = 0;
  // kChecksumMismatch: the CHECKSUM as written when it is not a number. kBadLayout: what
  // is wrong with the layout.
  std::string detail;
  // The problem in plain English, without the file name: lower case first, no full stop.
  std::string sentence;
};

struct FileReport {
  ImageKind kind = ImageKind::kNotPds;
  std::string target;      // TARGET_NAME without quotes; empty when the label has none
  std::string image_time;  // IMAGE_TIME as written
  int32_t width = 0;
  int32_t height = 0;
  std::vector<FileProblem> problems;  // in the order of ProblemKind

  bool clean() const { return problems.empty(); }
};

// The report of the file the decoder decoded last (after a successful DecodeImqFile).
FileReport MakeFileReport(const ImqDecoder& decoder);

// "no-label", "bad-layout", "truncated", "short-records", "long-records",
// "checksum-mismatch".
std::string_view ProblemWord(ProblemKind kind);
// The problems' sentences joined by "; ".
std::string ProblemSummary(const FileReport& report);

}  // namespace tessaroy
