// Real files with their labels written a little differently, as other archives and tools
// write them: what the label says stays the same, only how it says it changes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tessaroy::testing {

struct Relabelling {
  const char* name;
  // What is done to the label's records (the records up to END, without line ends).
  std::function<void(std::vector<std::string>& label)> change;
};

// Every relabelling the label reading must see through:
// - "CrLfEnds": every label record ends in CR-LF;
// - "LowerCaseKeys": every keyword in lower case (values as they were);
// - "ValuesPastColumn78": LINES, LINE_SAMPLES and CHECKSUM padded so that their values
//   end at column 80;
// - "HundredRecords": comment records before END, to 100 label records;
// - "NulInQuotedValue": a NUL byte inside the quoted IMAGE_ID;
// - "TextOverLines": a quoted text over three records, one reading like an OBJECT
//   statement, before the file's facts;
// - "KeywordInsideObject": an object holding its own TARGET_NAME before the file's.
const std::vector<Relabelling>& Relabellings();

// Changes for a Relabelling: the record whose keyword (after any blanks) is `keyword`
// becomes `record`; `records` go in before it. A label without the keyword throws
// std::invalid_argument (the test fails).
void ReplaceStatement(std::vector<std::string>& label, const std::string& keyword, const std::string& record);
void InsertBefore(std::vector<std::string>& label, const std::string& keyword, const std::vector<std::string>& records);

// The file with its label changed by `change`: every pointer (^NAME = n), LABEL_RECORDS
// and FILE_RECORDS moved by the records added or taken away, everything after the label
// byte for byte as it was.
std::vector<uint8_t> Relabelled(const std::vector<uint8_t>& file, const Relabelling& change);

}  // namespace tessaroy::testing
