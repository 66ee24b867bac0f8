// The label of a file read once, by the rules of PDS labels (the Object Description
// Language): statements of a keyword, "=" and a value, in objects and groups, up to END.
// Everything that wants to know what the label says asks this model: the layout, the kind
// of picture, the checksum, the facts and the keywords an output carries along. The Info
// list's 78-character lines and the classic Viking reading stay beside it, as they were.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tessaroy {

enum class LabelValueKind {
  kNone,        // a statement without "= value", such as END_OBJECT alone
  kInteger,     // 42, -7, 2#1111#, 16#FF#
  kReal,        // 0.016970, -1.5E-3
  kDateTime,    // 1977-08-20T19:19:31Z, 1977-232T19:19:31, 1977-08-20, 19:19:31
  kIdentifier,  // VIKING_ORBITER_1
  kSymbol,      // 'ENGSUM.FMT': in single quotes, on one line
  kText,        // "HIGH RESOLUTION": in double quotes, may go on over lines
  kSet,         // {A, B}
  kSequence,    // (A, B), ("FILE.IMQ", 12)
  kOther,       // anything else (not ODL), kept as written
};

struct LabelStatement {
  // In capitals: ODL reads keywords without regard to letter case. "^IMAGE" for a pointer.
  std::string keyword;
  LabelValueKind kind = LabelValueKind::kNone;
  // Text and symbols without their quotes (text that goes on over lines has its lines
  // trimmed and joined by one blank); every other value as written, without its unit and
  // a comment after it. Any byte is kept, a NUL or control byte too.
  std::string value;
  // The unit of a number, from "<...>", as written (without the brackets); empty if none.
  std::string unit;
  // The OBJECT or GROUP statement this one stands in (its index), or -1 at the top level,
  // where the file's own keywords are.
  int32_t parent = -1;
  // The OBJECT this statement belongs to, through any GROUPs it stands in (its index), or
  // -1 for the file's own: a GROUP only gathers keywords, an OBJECT describes a thing of
  // its own.
  int32_t object = -1;
  // The label record the statement starts in, from 1.
  int32_t record = 0;

  // The value typed once, as the label is read:
  // a kInteger that fits in 63 bits (decimal or based), whatever its unit;
  std::optional<int64_t> integer;
  // a kInteger or kReal as a finite number, whatever its unit;
  std::optional<double> number;
  // the elements of a kSequence or kSet at its top level, texts and symbols without their
  // quotes, nested collections as written.
  std::vector<std::string> items;
};

class LabelModel {
 public:
  // The label at the start of a file's bytes: its variable-length records (a 16-bit
  // length, the data, a pad byte after an odd length) read up to the one holding END, or
  // up to a limit far beyond any real label when there is none.
  static LabelModel FromFile(std::span<const uint8_t> bytes);
  // The same from the records' data, already split.
  static LabelModel FromRecords(const std::vector<std::string>& records);

  const std::vector<LabelStatement>& statements() const { return statements_; }
  // The label records, up to and with the one holding END (without END, the first 100, as
  // many as a label ever lists; statements in later records are dropped too): each as the
  // file has it, line end and all.
  const std::vector<std::string>& records() const { return records_; }
  // Whether the label closes with END.
  bool ended() const { return ended_; }

  // The first of the file's own statements with this keyword (any letter case; at the top
  // level or in a GROUP there), or nullptr.
  const LabelStatement* Find(std::string_view keyword) const;
  // The first statement with this keyword belonging to the first top-level OBJECT whose
  // value is `object` (directly or in a GROUP inside it, not in an object nested in it), or
  // nullptr.
  const LabelStatement* FindInObject(std::string_view object, std::string_view keyword) const;
  // A statement by its path: "CHECKSUM" at the top level, "IMAGE.CHECKSUM" directly in the
  // first top-level OBJECT or GROUP named IMAGE, "A.B.C" on down (any letter case), or
  // nullptr.
  const LabelStatement* Lookup(std::string_view path) const;
  // What a label says of its picture: `keyword` in its IMAGE object, else at its top level.
  const LabelStatement* FindForImage(std::string_view keyword) const {
    const LabelStatement* in_image = FindInObject("IMAGE", keyword);
    return in_image != nullptr ? in_image : Find(keyword);
  }
  // The first statement of the label, or nullptr for an empty one.
  const LabelStatement* First() const { return statements_.empty() ? nullptr : &statements_.front(); }
  // Whether the label opens as a PDS label: its first keyword names the standard, as an
  // SFDU header does ("CCSD3ZF...PDS2...") and PDS_VERSION_ID.
  bool IsPds() const;

 private:
  void Parse();

  std::vector<std::string> records_;
  std::vector<LabelStatement> statements_;
  bool ended_ = false;
};

// A whole number from a statement: an ODL integer (decimal with a sign, or based such as
// 2#1111#) that fits in 63 bits, with no unit or with one of `units` (any case). Nothing
// for another kind, unit or size.
std::optional<int64_t> LabelIntegerValue(const LabelStatement& statement,
                                         std::initializer_list<std::string_view> units = {});
// A number from a statement: an integer or a real, finite; nothing otherwise.
std::optional<double> LabelNumberValue(const LabelStatement& statement);

// What a value written bare would be read as; kOther when it is no ODL scalar. Used by
// the reader and by writers deciding whether a value may stand without quotes.
LabelValueKind BareValueKind(std::string_view text);
// A date, a time or both as a label writes them: 1977-08-20T19:19:31Z, 1977-232T19:19:31.5,
// 1977-08-20, 19:19. The one judge of times for every writer: a PDS3 label writes a time
// bare, and FITS and TIFF carry it, only when this reads it.
struct LabelTime {
  bool has_date = false;
  bool has_time = false;
  int year = 0, month = 0, day = 0;  // a day of the year (1977-232) as its month and day
  int hour = 0, minute = 0, second = 0;
  std::string fraction;  // digits after the seconds' point, if any
};
// Its parts, or nothing when `text` is no such value, names no real moment (a 30th of
// February, month 13, day of the year 000 or 367 (366 outside a leap year), hour 24 or 25,
// minute 60 or 61, second 60), or carries a zone offset such as +05, which PDS3 labels do
// not allow (a time is UTC, with or without its Z).
std::optional<LabelTime> ReadLabelTime(std::string_view text);
// Whether `keyword` is one of ODL's reserved words (OBJECT, END_OBJECT, GROUP, END_GROUP,
// BEGIN_OBJECT, BEGIN_GROUP, END; any case): a reader takes them for statements, so they
// stand bare neither as a keyword nor as a value.
bool IsReservedWord(std::string_view word);
// Whether `text` is an ODL units expression: the inside of "<...>" (letters, digits and
// _ * / ^ ( ) - with at least one letter).
bool IsUnitsExpression(std::string_view text);

// Letters compared without regard to case (ASCII).
bool SameLetters(std::string_view a, std::string_view b);

}  // namespace tessaroy
