/*
 * Judges a decoded picture against its label and puts the outcome into words. FindFileProblems
 * compares the label, the layout fault, the line counts and the sample sum, and returns one entry
 * for each failed check. MakeFileReport does not run those checks again: it copies the picture's
 * own problem list, so that list must be filled before a report is made. ProblemWord and
 * ProblemSummary then turn the entries into text.
 */
#include "decode/file_report.h"

#include <algorithm>

#include "decode/label.h"
#include "decode/label_facts.h"

namespace tessaroy {

ImageKind KindOf(const LabelModel& label) {
  if (!label.IsPds()) return ImageKind::kNotPds;
  const LabelStatement* craft = label.Find("SPACECRAFT_NAME");
  // A label without the statement gives an empty name here, so the comparisons below need no null
  // check.
  const std::string_view name = craft != nullptr ? std::string_view(craft->value) : std::string_view();
  if (SameLetters(name, "VIKING_ORBITER_1")) return ImageKind::kVikingOrbiter1;
  if (SameLetters(name, "VIKING_ORBITER_2")) return ImageKind::kVikingOrbiter2;
  if (SameLetters(name, "VOYAGER_1")) return ImageKind::kVoyager1;
  if (SameLetters(name, "VOYAGER_2")) return ImageKind::kVoyager2;
  return ImageKind::kOtherPds;
}

namespace {

FileProblem Problem(ProblemKind kind, int64_t found, int64_t expected, std::string detail, std::string sentence) {
  return FileProblem{kind, found, expected, std::move(detail), std::move(sentence)};
}

}  // namespace

std::vector<FileProblem> FindFileProblems(const Picture& picture) {
  // The order of the checks is the order of the list, which the report promises to be that of
  // ProblemKind; a new check belongs at its kind's place.
  std::vector<FileProblem> problems;
  // No early return: a file without a label still goes through the checks below and can collect
  // further problems.
  if (KindOf(picture.label) == ImageKind::kNotPds) {
    problems.push_back(Problem(ProblemKind::kNoLabel, 0, 0, {}, "the file has no PDS label"));
  }
  if (picture.layout_problem.kind != LayoutFault::Kind::kNone) {
    const std::string detail = LayoutFaultText(picture.layout_problem);
    // The detail is copied, not moved, because the sentence built in the same call reads it too
    // and arguments have no fixed order of evaluation.
    problems.push_back(Problem(ProblemKind::kBadLayout, 0, 0, detail,
                                      "the label's image layout is not usable (" + detail +
                                          "); the Viking layout was used instead"));
  }
  const int32_t lines = picture.height;
  const int32_t in_file = picture.LinesInFile();
  const int32_t short_lines = picture.CountLines(LineSource::kShortRecord);
  const int32_t long_lines = picture.CountLines(LineSource::kLongRecord);
  if (in_file < lines) {
    problems.push_back(Problem(ProblemKind::kTruncated, in_file, lines, {},
                                      "the file ends before the last image line (" +
                                          std::to_string(in_file) + " of " + std::to_string(lines) +
                                          " lines)"));
  }
  if (short_lines > 0) {
    // For record problems the expected field carries the total, not a wanted value: 3 short
    // records among 1056 lines in the file give found 3, expected 1056.
    problems.push_back(Problem(ProblemKind::kShortRecords, short_lines, in_file, {},
                                      std::to_string(short_lines) + " of " +
                                          std::to_string(in_file) +
                                          " image records are shorter than their line"));
  }
  if (long_lines > 0) {
    problems.push_back(Problem(ProblemKind::kLongRecords, long_lines, in_file, {},
                                      std::to_string(long_lines) + " of " +
                                          std::to_string(in_file) +
                                          " image records are longer than their line"));
  }
  const LabelChecksum checksum = FindLabelChecksum(picture.label);
  // A label that states no checksum is not a problem.
  if (checksum.kind != LabelChecksum::Kind::kMissing) {
    const uint64_t sum = picture.sample_sum;
    const auto found = static_cast<int64_t>(sum);
    if (checksum.kind == LabelChecksum::Kind::kUnreadable) {
      // With no number to compare, expected stays 0 and the detail carries the label's text.
      problems.push_back(Problem(ProblemKind::kChecksumMismatch, found, 0, checksum.text,
                                        UnreadableChecksumText(checksum, sum)));
    } else if (checksum.value != sum) {
      // The comparison and the sentence use the values before their cast to signed.
      problems.push_back(Problem(ProblemKind::kChecksumMismatch, found, static_cast<int64_t>(checksum.value),
                                        {},
                                        "the sample sum " + std::to_string(sum) + " differs from the label's CHECKSUM " +
                                            std::to_string(checksum.value)));
    }
  }
  return problems;
}

FileReport MakeFileReport(const Picture& picture) {
  FileReport report;
  report.kind = KindOf(picture.label);
  // Without a PDS label the target and time stay empty.
  if (report.kind != ImageKind::kNotPds) {
    const LabelFacts facts = ReadLabelFacts(picture.label);
    report.target = facts.target;
    report.image_time = facts.image_time;
  }
  report.width = picture.width;
  report.height = picture.height;
  report.problems = picture.problems;
  return report;
}

std::string_view ProblemWord(ProblemKind kind) {
  switch (kind) {
    case ProblemKind::kNoLabel: return "no-label";
    case ProblemKind::kBadLayout: return "bad-layout";
    case ProblemKind::kTruncated: return "truncated";
    case ProblemKind::kShortRecords: return "short-records";
    case ProblemKind::kLongRecords: return "long-records";
    case ProblemKind::kChecksumMismatch: return "checksum-mismatch";
  }
  // Reached only by a value outside the listed kinds.
  return "unknown";
}

std::string ProblemSummary(const FileReport& report) {
  std::string summary;
  for (const FileProblem& p : report.problems) {
    // The separator goes ahead of later sentences only, so one problem reads as its bare sentence
    // and none gives an empty string.
    if (!summary.empty()) summary += "; ";
    summary += p.sentence;
  }
  return summary;
}

}  // namespace tessaroy
