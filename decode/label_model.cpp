#include "decode/label_model.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "decode/record_framing.h"

namespace tessaroy {

namespace {

// Far beyond any real label (the real ones have 50 to 100 records of under 100 bytes), so
// a file without END costs a bounded read.
constexpr size_t kMostLabelRecords = 4096;
constexpr size_t kMostLabelBytes = size_t{1} << 20;
// Records of a label without END that count (see Parse).
constexpr int32_t kMostUnendedRecords = 100;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// What pads a record or a file's end: NUL bytes, and the Ctrl-Z some systems end text with.
bool IsPadding(char c) { return c == '\0' || c == '\x1a'; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string_view Trim(std::string_view text) {
  size_t first = 0, last = text.size();
  while (first < last && IsBlank(text[first])) ++first;
  while (last > first && IsBlank(text[last - 1])) --last;
  return text.substr(first, last - first);
}

// Digits only, at least one, from `at`; returns where they end.
size_t Digits(std::string_view text, size_t at) {
  while (at < text.size() && IsDigit(text[at])) ++at;
  return at;
}

bool IsDecimalInteger(std::string_view text) {
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
  return !text.empty() && Digits(text, 0) == text.size();
}

// 2#1111#, 16#FF#, 8#-17#: a radix of 2 to 16, then digits of that radix.
bool IsBasedInteger(std::string_view text) {
  const size_t hash = text.find('#');
  if (hash == std::string_view::npos || hash == 0 || text.size() < hash + 3 || text.back() != '#') return false;
  const std::string_view radix_text = text.substr(0, hash);
  if (Digits(radix_text, 0) != radix_text.size() || radix_text.size() > 2) return false;
  const int radix = std::stoi(std::string(radix_text));
  if (radix < 2 || radix > 16) return false;
  std::string_view digits = text.substr(hash + 1, text.size() - hash - 2);
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
  if (digits.empty()) return false;
  return std::all_of(digits.begin(), digits.end(), [radix](char c) {
    const int v = IsDigit(c) ? c - '0' : IsLetter(c) ? Upper(c) - 'A' + 10 : 99;
    return v < radix;
  });
}

bool IsReal(std::string_view text) {
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
  size_t at = Digits(text, 0);
  const size_t whole = at;
  bool point = false;
  size_t fraction = 0;
  if (at < text.size() && text[at] == '.') {
    point = true;
    const size_t end = Digits(text, at + 1);
    fraction = end - at - 1;
    at = end;
  }
  if (whole + fraction == 0) return false;
  bool exponent = false;
  if (at < text.size() && (text[at] == 'E' || text[at] == 'e')) {
    ++at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    const size_t end = Digits(text, at);
    if (end == at) return false;
    at = end;
    exponent = true;
  }
  return at == text.size() && (point || exponent);
}

// hh:mm, hh:mm:ss or hh:mm:ss.fff, then Z or an offset such as +05 or -07:30.
bool IsTime(std::string_view text) {
  const auto two = [&text](size_t at) { return at + 2 <= text.size() && IsDigit(text[at]) && IsDigit(text[at + 1]); };
  if (!two(0) || text.size() < 5 || text[2] != ':' || !two(3)) return false;
  size_t at = 5;
  if (at < text.size() && text[at] == ':') {
    if (!two(at + 1)) return false;
    at += 3;
    if (at < text.size() && text[at] == '.') {
      const size_t end = Digits(text, at + 1);
      if (end == at + 1) return false;
      at = end;
    }
  }
  if (at < text.size() && text[at] == 'Z') return at + 1 == text.size();
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    if (!two(at + 1)) return false;
    at += 3;
    if (at < text.size() && text[at] == ':') {
      if (!two(at + 1)) return false;
      at += 3;
    }
  }
  return at == text.size();
}

// yyyy-mm-dd or yyyy-ddd.
bool IsDate(std::string_view text) {
  if (text.size() < 8 || Digits(text, 0) != 4 || text[4] != '-') return false;
  if (text.size() == 8) return Digits(text, 5) == 8;
  return text.size() == 10 && Digits(text, 5) == 7 && text[7] == '-' && Digits(text, 8) == 10;
}

bool IsDateTime(std::string_view text) {
  const size_t t = text.find_first_of("Tt");
  if (t == std::string_view::npos) return IsDate(text) || IsTime(text);
  return IsDate(text.substr(0, t)) && IsTime(text.substr(t + 1));
}

// A letter, then letters, digits and single underscores, not ending in one.
bool IsIdentifier(std::string_view text) {
  if (text.empty() || !IsLetter(text.front()) || text.back() == '_') return false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (!IsLetter(c) && !IsDigit(c) && c != '_') return false;
    if (c == '_' && i + 1 < text.size() && text[i + 1] == '_') return false;
  }
  return true;
}

// The text of a quoted value that goes on over lines: each line trimmed, the lines joined
// by one blank. A value on one line is kept as it is. `ends` marks the line ends of `raw`.
std::string JoinedText(std::string_view raw, const std::vector<size_t>& ends) {
  if (ends.empty()) return std::string(raw);
  std::string text;
  size_t at = 0;
  for (size_t k = 0; k <= ends.size(); ++k) {
    const size_t end = k < ends.size() ? ends[k] : raw.size();
    const std::string_view line = Trim(raw.substr(at, end - at));
    if (!line.empty()) {
      if (!text.empty()) text += ' ';
      text += line;
    }
    at = end + 1;
  }
  return text;
}

// Reads statements from the label text: the records joined, each ended by one line end
// (what a record ends in, CR-LF, LF, CR or nothing, is taken off first). Records are the
// label's lines: any byte inside one, a NUL, a CR or an LF too, is a character like any
// other, so the line ends are kept apart from the text, by position.
// An ODL integer as written (decimal with a sign, or based such as 2#1111#), when it fits
// in 63 bits.
std::optional<int64_t> ParseInteger(const LabelStatement& statement) {
  std::string_view text = statement.value;
  int radix = 10;
  if (const size_t hash = text.find('#'); hash != std::string_view::npos) {
    radix = std::stoi(std::string(text.substr(0, hash)));
    text = text.substr(hash + 1, text.size() - hash - 2);
  }
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  constexpr int64_t kMost = std::numeric_limits<int64_t>::max();
  int64_t value = 0;
  for (const char c : text) {
    const int digit = IsDigit(c) ? c - '0' : Upper(c) - 'A' + 10;
    if (value > (kMost - digit) / radix) return std::nullopt;
    value = value * radix + digit;
  }
  return negative ? -value : value;
}

// A real as written, finite. strtod reads the same grammar (and no locale sets the point
// here: the C locale is the one a program starts in, and neither program changes
// LC_NUMERIC).
std::optional<double> ParseReal(const std::string& text) {
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (end != text.c_str() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

// The top-level elements of a set or sequence as written ("(A, 'B', (1, 2))"): A, B and
// (1, 2).
std::vector<std::string> CollectionItems(std::string_view value) {
  std::vector<std::string> items;
  if (value.size() < 2) return items;
  const std::string_view inside = value.substr(1, value.size() - 2);
  size_t start = 0;
  int depth = 0;
  const auto take = [&](size_t end) {
    std::string_view item = Trim(inside.substr(start, end - start));
    if (item.size() >= 2 && (item.front() == '"' || item.front() == '\'') && item.back() == item.front()) {
      item = item.substr(1, item.size() - 2);
    }
    if (!item.empty()) items.emplace_back(item);
  };
  for (size_t k = 0; k < inside.size(); ++k) {
    const char c = inside[k];
    if (c == '"' || c == '\'') {
      const size_t close = inside.find(c, k + 1);
      k = close == std::string_view::npos ? inside.size() - 1 : close;
      continue;
    }
    if (c == '(' || c == '{') ++depth;
    if ((c == ')' || c == '}') && depth > 0) --depth;
    if (c == ',' && depth == 0) {
      take(k);
      start = k + 1;
    }
  }
  take(inside.size());
  return items;
}

void TypeValue(LabelStatement& s) {
  if (s.kind == LabelValueKind::kInteger) {
    s.integer = ParseInteger(s);
    if (s.integer) s.number = static_cast<double>(*s.integer);
  } else if (s.kind == LabelValueKind::kReal) {
    s.number = ParseReal(s.value);
  } else if (s.kind == LabelValueKind::kSequence || s.kind == LabelValueKind::kSet) {
    s.items = CollectionItems(s.value);
  }
}


// Whether a record may be the END statement: the word END, then nothing but blanks,
// padding, a comment or the line end.
bool MayHoldEnd(std::string_view record) {
  size_t at = 0;
  while (at < record.size() && IsBlank(record[at])) ++at;
  if (record.size() - at < 3 || !SameLetters(record.substr(at, 3), "END")) return false;
  at += 3;
  while (at < record.size() && (IsBlank(record[at]) || IsPadding(record[at]) || IsLineEnd(record[at]))) ++at;
  return at == record.size() || record.substr(at, 2) == "/*";
}

class Reader {
 public:
  Reader(std::string text, std::vector<size_t> record_starts)
      : text_(std::move(text)), record_starts_(std::move(record_starts)) {
    line_end_.assign(text_.size(), false);
    for (size_t k = 1; k < record_starts_.size(); ++k) line_end_[record_starts_[k] - 1] = true;
    if (!text_.empty()) line_end_.back() = true;
  }

  // The record holding END, from 1; 0 before it is found.
  int32_t end_record() const { return end_record_; }

  // Returns whether END was found.
  bool Read(std::vector<LabelStatement>& statements) {
    std::vector<int32_t> open;  // OBJECT and GROUP statements not yet closed
    while (true) {
      SkipSpace(true);
      if (at_ >= text_.size()) return false;
      const size_t start = at_;
      while (at_ < text_.size() && !IsBlank(text_[at_]) && !IsPadding(text_[at_]) && !IsLineEnd(text_[at_]) &&
             !EndAt(at_) && text_[at_] != '=' && !CommentAt(at_)) {
        ++at_;
      }
      std::string keyword = text_.substr(start, at_ - start);
      std::transform(keyword.begin(), keyword.end(), keyword.begin(), Upper);
      if (keyword.empty()) {  // "=" with no keyword before it: not a statement
        SkipLine();
        continue;
      }
      if (keyword == "END") {
        // END is a statement of its own: with nothing but blanks, padding or a comment
        // after it on its line. A line that only begins with the word is none.
        if (RestOfLineEmpty()) {
          end_record_ = RecordAt(start);
          return true;
        }
        SkipLine();
        continue;
      }

      LabelStatement s;
      s.keyword = std::move(keyword);
      s.record = RecordAt(start);
      s.parent = open.empty() ? -1 : open.back();
      SkipSpace(false);
      if (at_ < text_.size() && text_[at_] == '=') {
        ++at_;
        SkipSpace(false);
        ReadValue(s);
      }
      SkipLine();
      if (s.keyword == "END_OBJECT" || s.keyword == "END_GROUP") {
        if (!open.empty()) open.pop_back();
        s.parent = open.empty() ? -1 : open.back();
      }
      statements.push_back(std::move(s));
      if (statements.back().keyword == "OBJECT" || statements.back().keyword == "GROUP") {
        open.push_back(static_cast<int32_t>(statements.size() - 1));
      }
    }
  }

 private:
  bool CommentAt(size_t at) const { return at + 1 < text_.size() && text_[at] == '/' && text_[at + 1] == '*'; }

  // Blanks and comments; line ends too when `lines`. A comment ends at "*/" or, unclosed,
  // at the end of its line.
  void SkipSpace(bool lines) {
    while (at_ < text_.size()) {
      const char c = text_[at_];
      if ((IsBlank(c) && !EndAt(at_)) || (lines && EndAt(at_))) {
        ++at_;
      } else if (CommentAt(at_)) {
        at_ += 2;
        while (at_ < text_.size() && !EndAt(at_) &&
               !(text_[at_] == '*' && at_ + 1 < text_.size() && text_[at_ + 1] == '/')) {
          ++at_;
        }
        if (at_ < text_.size() && text_[at_] == '*') at_ += 2;
      } else {
        return;
      }
    }
  }

  void SkipLine() {
    while (at_ < text_.size() && !EndAt(at_)) ++at_;
  }

  // Whether nothing but blanks, padding and comments stand between the reading position
  // and the end of its line.
  bool RestOfLineEmpty() {
    while (true) {
      SkipSpace(false);
      if (at_ < text_.size() && (IsPadding(text_[at_]) || IsLineEnd(text_[at_])) && !EndAt(at_)) {
        ++at_;
        continue;
      }
      return at_ >= text_.size() || EndAt(at_);
    }
  }

  bool EndAt(size_t at) const { return line_end_[at]; }

  size_t LineEnd(size_t from) const {
    while (from < text_.size() && !EndAt(from)) ++from;
    return from;
  }

  int32_t RecordAt(size_t offset) const {
    const auto after = std::upper_bound(record_starts_.begin(), record_starts_.end(), offset);
    return static_cast<int32_t>(after - record_starts_.begin());
  }

  void ReadValue(LabelStatement& s) {
    if (at_ >= text_.size() || EndAt(at_)) {
      s.kind = LabelValueKind::kOther;  // "KEY =" and nothing after it
      return;
    }
    const char c = text_[at_];
    if (c == '"') {
      const size_t close = text_.find('"', at_ + 1);
      const size_t end = close == std::string::npos ? text_.size() : close;
      std::vector<size_t> ends;
      for (size_t k = at_ + 1; k < end; ++k) {
        if (EndAt(k)) ends.push_back(k - at_ - 1);
      }
      s.kind = LabelValueKind::kText;
      s.value = JoinedText(std::string_view(text_).substr(at_ + 1, end - at_ - 1), ends);
      at_ = close == std::string::npos ? end : close + 1;
      return;
    }
    if (c == '\'') {
      const size_t line_end = LineEnd(at_ + 1);
      const size_t close = text_.find('\'', at_ + 1);
      const size_t end = close < line_end ? close : line_end;
      s.kind = LabelValueKind::kSymbol;
      s.value = text_.substr(at_ + 1, end - at_ - 1);
      at_ = close < line_end ? close + 1 : line_end;
      return;
    }
    if (c == '(' || c == '{') {
      ReadCollection(s);
      return;
    }
    // A bare value: the rest of the line before a comment, then a unit after a number.
    const size_t line_end = LineEnd(at_);
    size_t end = at_;
    while (end < line_end && !CommentAt(end)) ++end;
    std::string_view value = Trim(std::string_view(text_).substr(at_, end - at_));
    at_ = end;
    if (value.size() >= 2 && value.back() == '>') {
      const size_t open = value.rfind('<');
      if (open != std::string_view::npos) {
        const std::string_view number = Trim(value.substr(0, open));
        const LabelValueKind kind = BareValueKind(number);
        if (kind == LabelValueKind::kInteger || kind == LabelValueKind::kReal) {
          s.unit = std::string(Trim(value.substr(open + 1, value.size() - open - 2)));
          s.kind = kind;
          s.value = std::string(number);
          return;
        }
      }
    }
    s.kind = BareValueKind(value);
    s.value = std::string(value);
  }

  // A set or sequence, nested ones and quoted texts in it, over lines if need be. Kept as
  // written, with its line ends as blanks.
  void ReadCollection(LabelStatement& s) {
    s.kind = text_[at_] == '(' ? LabelValueKind::kSequence : LabelValueKind::kSet;
    const size_t start = at_;
    int depth = 0;
    while (at_ < text_.size()) {
      const char c = text_[at_];
      if (c == '"' || c == '\'') {
        const size_t close = text_.find(c, at_ + 1);
        at_ = close == std::string::npos ? text_.size() : close + 1;
        continue;
      }
      ++at_;
      if (c == '(' || c == '{') ++depth;
      if ((c == ')' || c == '}') && --depth == 0) break;
    }
    std::string value = text_.substr(start, at_ - start);
    for (size_t k = start; k < at_; ++k) {
      if (EndAt(k)) value[k - start] = ' ';
    }
    s.value = std::move(value);
    // A unit after the closing bracket, as in (1, 2) <KM>, belongs to the whole value.
    SkipSpace(false);
    if (at_ < text_.size() && text_[at_] == '<') {
      const size_t close = text_.find('>', at_);
      if (close != std::string::npos && close < LineEnd(at_)) {
        s.unit = std::string(Trim(std::string_view(text_).substr(at_ + 1, close - at_ - 1)));
        at_ = close + 1;
      }
    }
  }

  std::string text_;
  std::vector<size_t> record_starts_;
  std::vector<bool> line_end_;
  size_t at_ = 0;
  int32_t end_record_ = 0;
};

}  // namespace

LabelModel LabelModel::FromFile(std::span<const uint8_t> bytes) {
  LabelModel model;
  int64_t at = 0;
  size_t total = 0;
  const auto size = static_cast<int64_t>(bytes.size());
  while (at + 2 <= size && model.records_.size() < kMostLabelRecords && total < kMostLabelBytes) {
    const RecordFrame frame = FrameAt(bytes, at);
    const int64_t available = std::min(frame.length, size - frame.data);
    std::string record(reinterpret_cast<const char*>(bytes.data() + frame.data), static_cast<size_t>(available));
    total += record.size();
    const bool may_end = MayHoldEnd(record);
    model.records_.push_back(std::move(record));
    // Stop at END: the histogram and the picture follow, and are not label. A record that
    // reads END may still lie inside quoted text: only the reader can tell.
    if (may_end) {
      LabelModel trial;
      trial.records_ = model.records_;
      trial.Parse();
      if (trial.ended_) return trial;
    }
    at = frame.next;
  }
  model.Parse();
  return model;
}

LabelModel LabelModel::FromRecords(const std::vector<std::string>& records) {
  LabelModel model;
  model.records_ = records;
  model.Parse();
  return model;
}

void LabelModel::Parse() {
  std::string text;
  std::vector<size_t> starts;
  starts.reserve(records_.size());
  for (const std::string& record : records_) {
    starts.push_back(text.size());
    std::string_view line = record;
    if (line.ends_with("\r\n")) {
      line.remove_suffix(2);
    } else if (line.ends_with('\n') || line.ends_with('\r')) {
      line.remove_suffix(1);
    }
    text += line;
    text += '\n';
  }
  statements_.clear();
  Reader reader(std::move(text), std::move(starts));
  ended_ = reader.Read(statements_);
  for (LabelStatement& statement : statements_) {
    TypeValue(statement);
    int32_t owner = statement.parent;
    while (owner != -1 && statements_[static_cast<size_t>(owner)].keyword == "GROUP") {
      owner = statements_[static_cast<size_t>(owner)].parent;
    }
    statement.object = owner;
  }
  // Records after the one holding END are no label. Without END there is no telling where
  // the label stops, and what follows it (a histogram, a picture, another format) reads as
  // statements of noise: only the first records count, as many as a label ever lists.
  if (ended_) {
    records_.resize(static_cast<size_t>(reader.end_record()));
  } else if (records_.size() > static_cast<size_t>(kMostUnendedRecords)) {
    records_.resize(static_cast<size_t>(kMostUnendedRecords));
    std::erase_if(statements_, [](const LabelStatement& st) { return st.record > kMostUnendedRecords; });
  }
}

const LabelStatement* LabelModel::Find(std::string_view keyword) const {
  for (const LabelStatement& s : statements_) {
    if (s.object == -1 && SameLetters(s.keyword, keyword)) return &s;
  }
  return nullptr;
}

const LabelStatement* LabelModel::FindInObject(std::string_view object, std::string_view keyword) const {
  for (size_t i = 0; i < statements_.size(); ++i) {
    const LabelStatement& o = statements_[i];
    if (o.parent != -1 || o.keyword != "OBJECT" || !SameLetters(o.value, object)) continue;
    for (size_t j = i + 1; j < statements_.size(); ++j) {
      const LabelStatement& s = statements_[j];
      if (s.object == static_cast<int32_t>(i) && SameLetters(s.keyword, keyword)) return &s;
      if (s.parent < static_cast<int32_t>(i)) break;  // the object has closed
    }
    return nullptr;
  }
  return nullptr;
}

const LabelStatement* LabelModel::Lookup(std::string_view path) const {
  int32_t parent = -1;
  for (;;) {
    const size_t dot = path.find('.');
    const std::string_view name = path.substr(0, dot);
    const LabelStatement* found = nullptr;
    for (size_t i = parent < 0 ? 0 : static_cast<size_t>(parent) + 1; i < statements_.size(); ++i) {
      const LabelStatement& s = statements_[i];
      if (parent >= 0 && s.parent < parent) break;  // the object has closed
      if (s.parent != parent) continue;
      const bool container = s.keyword == "OBJECT" || s.keyword == "GROUP";
      if (dot == std::string_view::npos ? SameLetters(s.keyword, name) : container && SameLetters(s.value, name)) {
        found = &s;
        break;
      }
    }
    if (found == nullptr || dot == std::string_view::npos) return found;
    parent = static_cast<int32_t>(found - statements_.data());
    path.remove_prefix(dot + 1);
  }
}

bool LabelModel::IsPds() const {
  const LabelStatement* first = First();
  if (first == nullptr) return false;
  return first->keyword.find("PDS") != std::string::npos;
}

std::optional<int64_t> LabelIntegerValue(const LabelStatement& statement,
                                         std::initializer_list<std::string_view> units) {
  if (!statement.integer) return std::nullopt;
  if (!statement.unit.empty() &&
      std::none_of(units.begin(), units.end(), [&](std::string_view u) { return SameLetters(u, statement.unit); })) {
    return std::nullopt;
  }
  return statement.integer;
}

std::optional<double> LabelNumberValue(const LabelStatement& statement) { return statement.number; }

LabelValueKind BareValueKind(std::string_view text) {
  if (IsDecimalInteger(text) || IsBasedInteger(text)) return LabelValueKind::kInteger;
  if (IsReal(text)) return LabelValueKind::kReal;
  if (IsDateTime(text)) return LabelValueKind::kDateTime;
  if (IsIdentifier(text)) return LabelValueKind::kIdentifier;
  return LabelValueKind::kOther;
}

std::optional<LabelTime> ReadLabelTime(std::string_view text) {
  if (BareValueKind(text) != LabelValueKind::kDateTime) return std::nullopt;
  const auto number = [](std::string_view part, size_t at, size_t count) {
    int value = 0;
    for (size_t k = at; k < at + count; ++k) value = value * 10 + (part[k] - '0');
    return value;
  };
  LabelTime t;
  // The grammar is checked already: yyyy-mm-dd or yyyy-ddd, a T, then hh:mm[:ss[.f]][Z]
  // or with an offset; or either part alone.
  const size_t split = text.find_first_of("Tt");
  std::string_view date = text.substr(0, split);
  std::string_view time = split == std::string_view::npos ? std::string_view() : text.substr(split + 1);
  if (split == std::string_view::npos && date.find(':') != std::string_view::npos) std::swap(date, time);
  if (!date.empty()) {
    t.has_date = true;
    t.year = number(date, 0, 4);
    const bool leap = (t.year % 4 == 0 && t.year % 100 != 0) || t.year % 400 == 0;
    constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const auto days_in = [&](int month) { return kDays[static_cast<size_t>(month - 1)] + (month == 2 && leap ? 1 : 0); };
    if (date.size() == 8) {
      int day_of_year = number(date, 5, 3);
      if (day_of_year < 1 || day_of_year > (leap ? 366 : 365)) return std::nullopt;
      t.month = 1;
      while (day_of_year > days_in(t.month)) day_of_year -= days_in(t.month++);
      t.day = day_of_year;
    } else {
      t.month = number(date, 5, 2);
      t.day = number(date, 8, 2);
      if (t.month < 1 || t.month > 12 || t.day < 1 || t.day > days_in(t.month)) return std::nullopt;
    }
  }
  if (!time.empty()) {
    t.has_time = true;
    t.hour = number(time, 0, 2);
    t.minute = number(time, 3, 2);
    size_t at = 5;
    if (at < time.size() && time[at] == ':') {
      t.second = number(time, at + 1, 2);
      at += 3;
      if (at < time.size() && time[at] == '.') {
        const size_t end = Digits(time, at + 1);
        t.fraction = std::string(time.substr(at + 1, end - at - 1));
        at = end;
      }
    }
    if (at < time.size() && time[at] == 'Z') ++at;
    if (at != time.size()) return std::nullopt;  // a zone offset
    if (t.hour > 23 || t.minute > 59 || t.second > 59) return std::nullopt;
  }
  return t;
}

bool IsReservedWord(std::string_view word) {
  constexpr std::array<std::string_view, 7> kReserved = {"OBJECT",       "END_OBJECT",  "GROUP", "END_GROUP",
                                                         "BEGIN_OBJECT", "BEGIN_GROUP", "END"};
  return std::any_of(kReserved.begin(), kReserved.end(), [word](std::string_view r) { return SameLetters(word, r); });
}

bool IsUnitsExpression(std::string_view text) {
  bool letter = false;
  for (const char c : text) {
    if (IsLetter(c)) {
      letter = true;
    } else if (!IsDigit(c) && std::string_view("_*/^()-").find(c) == std::string_view::npos) {
      return false;
    }
  }
  return letter;
}

bool SameLetters(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Upper(x) == Upper(y); });
}

}  // namespace tessaroy
