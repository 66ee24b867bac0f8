// What a decoded file is and what is wrong with it: the kind of picture, its target, time
// and size from the label, and each problem found with a short word (for a CSV column)
// and a plain sentence (for a terminal). The viewer words the same problems in its own
// translatable texts from the kind and the numbers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "decode/picture.h"
#include "decode/problems.h"

namespace tessaroy {

// From the label's SPACECRAFT_NAME; kNotPds when the file has no PDS label.
enum class ImageKind { kVikingOrbiter1, kVikingOrbiter2, kVoyager1, kVoyager2, kOtherPds, kNotPds };

struct FileReport {
  ImageKind kind = ImageKind::kNotPds;
  std::string target;      // TARGET_NAME without quotes; empty when the label has none
  std::string image_time;  // IMAGE_TIME as written
  int32_t width = 0;
  int32_t height = 0;
  std::vector<FileProblem> problems;  // in the order of ProblemKind

  bool clean() const { return problems.empty(); }
};

// The kind of picture a label describes.
ImageKind KindOf(const LabelModel& label);
// What is wrong with a decoded picture (a Picture's `problems`, which DecodeImq fills).
std::vector<FileProblem> FindFileProblems(const Picture& picture);
// The report of a decoded picture.
FileReport MakeFileReport(const Picture& picture);

// "no-label", "bad-layout", "truncated", "short-records", "long-records",
// "checksum-mismatch".
std::string_view ProblemWord(ProblemKind kind);
// The problems' sentences joined by "; ".
std::string ProblemSummary(const FileReport& report);

}  // namespace tessaroy
