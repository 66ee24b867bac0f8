/*
 * Parses a PDS3 label in one forward pass and stops at the first fault. Reader moves a single
 * cursor, at_, through the text: Read takes one statement at a time, Value handles lists and hands
 * single items to Scalar, and Word cuts out bare words for the patterns to judge. Faults below
 * Read come back as false with a message in `error`; Fail then adds the line the cursor stands on,
 * so where a method leaves at_ decides the line reported.
 */
#include "support/strict_odl.h"

#include <regex>

namespace tessaroy::testing {

namespace {

// Underscores must stand singly between letters or digits: A_B matches, A__B and A_ do not.
const std::regex kIdentifier("[A-Za-z](_?[A-Za-z0-9])*");
const std::regex kKeyword("\\^?[A-Za-z](_?[A-Za-z0-9])*(:[A-Za-z](_?[A-Za-z0-9])*)?");
const std::regex kInteger("[+-]?[0-9]+");
const std::regex kBased("([2-9]|1[0-6])#[+-]?[0-9A-Fa-f]+#");
// A point or an exponent is required, so 12 is left to kInteger while 12., .5 and 1E3 match here.
const std::regex kReal("[+-]?(([0-9]+\\.[0-9]*|\\.[0-9]+)([Ee][+-]?[0-9]+)?|[0-9]+[Ee][+-]?[0-9]+)");
const std::regex kDateTime(
    "([0-9]{4}-([0-9]{2}-[0-9]{2}|[0-9]{3}))"
    "|(([0-9]{4}-([0-9]{2}-[0-9]{2}|[0-9]{3}))[Tt])?[0-9]{2}:[0-9]{2}(:[0-9]{2}(\\.[0-9]+)?)?(Z|[+-][0-9]{2}(:[0-9]{2})?)?");
const std::regex kUnits("<[A-Za-z0-9_*/^()-]+>");
// Ignores case, so `end` or `Object` is refused as a keyword too, although Read acts only on the
// upper-case forms.
const std::regex kReserved("OBJECT|END_OBJECT|BEGIN_OBJECT|GROUP|END_GROUP|BEGIN_GROUP|END", std::regex::icase);
// The parts of a PDS3 time: yyyy, then mm and dd or ddd; hh, mm, ss; and a zone offset.
const std::regex kTimeParts(
    "(?:([0-9]{4})-(?:([0-9]{2})-([0-9]{2})|([0-9]{3})))?[Tt]?"
    "(?:([0-9]{2}):([0-9]{2})(?::([0-9]{2})(?:\\.[0-9]+)?)?(Z|[+-].*)?)?");

bool Matches(const std::string& text, const std::regex& pattern) { return std::regex_match(text, pattern); }

// Why a date or time (one kDateTime matches) is no PDS3 time, or empty: PDS3 times are
// UTC without a zone offset, and name a moment that was.
std::string TimeFault(const std::string& text) {
  // Groups of kTimeParts: 1 year, 2 month, 3 day, 4 day of the year, 5 hour, 6 minute, 7 second, 8
  // zone.
  std::smatch m;
  if (!std::regex_match(text, m, kTimeParts)) return "not a time";
  // An absent part gives -1, which passes the upper limits below: 12:30 has no seconds, and -1 >
  // 59 is false.
  const auto part = [&m](int k) { return m[k].matched ? std::stoi(m[k].str()) : -1; };
  if (m[8].matched && m[8].str() != "Z") return "a zone offset";
  if (m[1].matched) {
    const int year = part(1);
    // 2000 is a leap year and 1900 is not, so 2000-366 passes and 1900-366 is refused.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (m[4].matched && (part(4) < 1 || part(4) > (leap ? 366 : 365))) return "no such day of the year";
    if (m[2].matched) {
      const int month = part(2);
      const int day = part(3);
      static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
      // Has to come before the day check, which uses month - 1 as an index into kDays.
      if (month < 1 || month > 12) return "no such month";
      if (day < 1 || day > kDays[month - 1] + (month == 2 && leap ? 1 : 0)) return "no such day";
    }
  }
  if (m[5].matched && (part(5) > 23 || part(6) > 59 || part(7) > 59)) return "no such time of day";
  return {};
}

// Good for one reading, since the cursor is never reset. It refers to the caller's text without
// copying it, so that string must outlive the Reader.
class Reader {
 public:
  explicit Reader(const std::string& text) : text_(text) {}

  OdlReading Read() {
    OdlReading reading;
    // Names of the objects and groups still open, innermost last; the size is the current depth.
    std::vector<std::string> open;
    while (true) {
      SkipSpace(true);
      if (at_ >= text_.size()) return Fail(reading, "no END");
      const std::string keyword = Word();
      if (keyword == "END") {
        SkipSpace(false);
        if (!AtLineEnd()) return Fail(reading, "text after END");
        if (!open.empty()) return Fail(reading, "OBJECT " + open.back() + " not closed");
        reading.ok = true;
        return reading;
      }
      if (!Matches(keyword, kKeyword)) return Fail(reading, "not a keyword: '" + keyword + "'");
      const bool structure = keyword == "OBJECT" || keyword == "GROUP" || keyword == "END_OBJECT" ||
                             keyword == "END_GROUP";
      // Catches BEGIN_OBJECT, BEGIN_GROUP and reserved words in other cases; the four structure
      // words were let through above.
      if (!structure && Matches(keyword, kReserved)) return Fail(reading, "a reserved word as a keyword: " + keyword);
      // Stays on the line, so the `=` must follow on the same line as its keyword.
      SkipSpace(false);
      OdlStatement s{keyword, "", static_cast<int>(open.size())};
      const bool closing = keyword == "END_OBJECT" || keyword == "END_GROUP";
      if (at_ < text_.size() && text_[at_] == '=') {
        ++at_;
        SkipSpace(false);
        std::string error;
        if (!Value(s.value, error)) return Fail(reading, keyword + ": " + error);
      } else if (!closing) {
        return Fail(reading, keyword + " has no value");
      }
      SkipSpace(false);
      if (!AtLineEnd()) return Fail(reading, keyword + ": text after the value");
      if (keyword == "OBJECT" || keyword == "GROUP") open.push_back(s.value);
      if (closing) {
        if (open.empty()) return Fail(reading, keyword + " closes nothing");
        if (!s.value.empty() && s.value != open.back()) return Fail(reading, keyword + " closes " + open.back());
        open.pop_back();
        // A closing statement gets the depth of its opening one: OBJECT = A at 0, its contents at
        // 1, END_OBJECT at 0.
        s.depth = static_cast<int>(open.size());
      }
      reading.statements.push_back(s);
    }
  }

 private:
  OdlReading Fail(OdlReading& reading, const std::string& why) {
    int line = 1;
    // Both bounds are needed, as SkipSpace can leave at_ one past the end of the text.
    for (size_t i = 0; i < at_ && i < text_.size(); ++i) line += text_[i] == '\n';
    reading.ok = false;
    reading.error = "line " + std::to_string(line) + ": " + why;
    return reading;
  }

  // The end of the text counts as a line end, so END may be the last bytes. A bare LF does not,
  // and fails as trailing text.
  bool AtLineEnd() const { return at_ >= text_.size() || text_.compare(at_, 2, "\r\n") == 0; }

  // Blanks and one-line comments; line ends too when `lines`.
  void SkipSpace(bool lines) {
    while (at_ < text_.size()) {
      if (text_[at_] == ' ' || text_[at_] == '\t') {
        ++at_;
      } else if (lines && text_.compare(at_, 2, "\r\n") == 0) {
        at_ += 2;
      } else if (text_.compare(at_, 2, "/*") == 0) {
        const size_t close = text_.find("*/", at_);
        const size_t eol = text_.find("\r\n", at_);
        if (close == std::string::npos || close > eol) {
          at_ = text_.size() + 1;  // an unclosed comment: fails as "no END" or at the caller
          return;
        }
        at_ = close + 2;
      } else {
        return;
      }
    }
  }

  std::string Word() {
    const size_t start = at_;
    while (at_ < text_.size() && std::string(" \t\r\n=,(){}<>").find(text_[at_]) == std::string::npos) ++at_;
    return text_.substr(start, at_ - start);
  }

  bool Scalar(std::string& value, std::string& error) {
    // The comma expression sets the message and returns false in one statement.
    if (at_ >= text_.size()) return (error = "no value", false);
    if (text_[at_] == '"') {
      const size_t close = text_.find('"', at_ + 1);
      if (close == std::string::npos) return (error = "text never closed", false);
      // Line breaks and the blanks around them read as one blank.
      const std::string raw = text_.substr(at_ + 1, close - at_ - 1);
      value.clear();
      // Folds each line break into one blank: "ab  \r\n   cd" gives "ab cd". Blanks already copied
      // are dropped, `i += 1` steps onto the LF, and the inner loop passes over the next line's
      // indent.
      for (size_t i = 0; i < raw.size(); ++i) {
        if (raw.compare(i, 2, "\r\n") == 0) {
          while (!value.empty() && value.back() == ' ') value.pop_back();
          value += ' ';
          i += 1;
          while (i + 1 < raw.size() && raw[i + 1] == ' ') ++i;
        } else if (raw[i] == '\r' || raw[i] == '\n') {
          return (error = "a bare line break in text", false);
        } else {
          value += raw[i];
        }
      }
      at_ = close + 1;
      return true;
    }
    if (text_[at_] == '\'') {
      const size_t close = text_.find('\'', at_ + 1);
      const size_t eol = text_.find("\r\n", at_);
      if (close == std::string::npos || close > eol) return (error = "symbol not closed on its line", false);
      value = text_.substr(at_ + 1, close - at_ - 1);
      if (value.empty()) return (error = "empty symbol", false);
      for (const char c : value) {
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7e) {
          return (error = "a control byte in a symbol", false);
        }
      }
      at_ = close + 1;
      return true;
    }
    value = Word();
    const bool number = Matches(value, kInteger) || Matches(value, kBased) || Matches(value, kReal);
    if (!number && !Matches(value, kDateTime) && !Matches(value, kIdentifier)) {
      return (error = "not an ODL value: '" + value + "'", false);
    }
    if (Matches(value, kReserved)) return (error = "a reserved word as a value: " + value, false);
    if (!number && Matches(value, kDateTime)) {
      if (const std::string fault = TimeFault(value); !fault.empty()) return (error = fault + ": " + value, false);
    }
    // Units may follow with or without a blank; 5<KM> and 5 <KM> both give "5 <KM>".
    SkipSpace(false);
    if (number && at_ < text_.size() && text_[at_] == '<') {
      const size_t close = text_.find('>', at_);
      if (close == std::string::npos) return (error = "units never closed", false);
      const std::string units = text_.substr(at_, close - at_ + 1);
      if (!Matches(units, kUnits)) return (error = "not a units expression: " + units, false);
      value += " " + units;
      at_ = close + 1;
    }
    return true;
  }

  // Lists are rebuilt with one comma and blank between items, so (1,2) over two lines gives "(1,
  // 2)". Only `(` nests; a `{` inside a list reaches Scalar and is refused, and so is an empty
  // list, because an item is read before the close is looked for.
  bool Value(std::string& value, std::string& error) {
    if (at_ < text_.size() && (text_[at_] == '(' || text_[at_] == '{')) {
      const char close = text_[at_] == '(' ? ')' : '}';
      value = text_[at_++];
      while (true) {
        SkipSpace(true);
        std::string item;
        if (at_ < text_.size() && text_[at_] == '(') {
          if (!Value(item, error)) return false;
        } else if (!Scalar(item, error)) {
          return false;
        }
        value += item;
        SkipSpace(true);
        if (at_ < text_.size() && text_[at_] == close) {
          value += text_[at_++];
          return true;
        }
        if (at_ >= text_.size() || text_[at_] != ',') return (error = "a list without its comma or close", false);
        value += ", ";
        ++at_;
      }
    }
    return Scalar(value, error);
  }

  const std::string& text_;
  size_t at_ = 0;
};

}  // namespace

OdlReading ReadOdlStrictly(const std::string& label) { return Reader(label).Read(); }

}  // namespace tessaroy::testing
