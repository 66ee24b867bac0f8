// A strict reader of PDS3 labels, written from the grammar of the Object Description
// Language and PDS3's rules for times, for checking what our writers write: it refuses
// anything a strict reader would (a bare value that is no ODL value, a reserved word as a
// value, a time that names no moment or has a zone offset, a line break inside a symbol,
// an unbalanced object, text after a value), where the program's own reader goes on.
#pragma once

#include <string>
#include <vector>

namespace tessaroy::testing {

struct OdlStatement {
  std::string keyword;
  // As ODL gives it: text and symbols without their quotes (a text's line breaks and the
  // blanks around them read as one blank), a number with its unit, the rest as written.
  std::string value;
  int depth = 0;  // objects and groups open around it
};

struct OdlReading {
  bool ok = false;
  std::string error;  // the first fault, with its line
  std::vector<OdlStatement> statements;
};

// `label` is the label's text up to and with END and its line end; lines end in CR-LF.
OdlReading ReadOdlStrictly(const std::string& label);

}  // namespace tessaroy::testing
