// What can be wrong with a decoded file, each problem with its numbers and a plain
// sentence.
#pragma once

#include <cstdint>
#include <string>

namespace tessaroy {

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

}  // namespace tessaroy
