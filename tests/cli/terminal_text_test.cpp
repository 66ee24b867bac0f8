// Text from files and file names on the terminal: what a terminal could act on is shown,
// everything else stays as it is.
#include "decode/visible_text.h"

#include <gtest/gtest.h>

#include <string>

#include "cli_test_util.h"
#include "support/param_names.h"

namespace tessaroy::cli::testing {
namespace {

using tessaroy::testing::CaseName;

// One row of the table: text goes into VisibleText and shown is the exact result expected. Both
// are std::string rather than C strings because a row may hold a NUL byte.
struct SafeCase {
  const char* name;
  std::string text;
  // A control below 0x20 and DEL appear as a caret and the byte with bit 0x40 flipped: 0x1b
  // becomes ^[ (0x5b) and 0x7f becomes ^? (0x3f). High bytes that are not printable UTF-8 appear
  // as \x and two lower-case hex digits.
  std::string shown;
};

class TerminalText : public ::testing::TestWithParam<SafeCase> {};

TEST_P(TerminalText, ShowsWhatATerminalWouldActOn) { EXPECT_EQ(VisibleText(GetParam().text), GetParam().shown); }

// Some literals are split because a hex escape takes every hex digit after it: "\x9b2J" would read
// 9b2 as one number. The NUL row passes its length, 6, since the string would otherwise end at the
// first NUL. The UTF-8 rows sit on both sides of a limit: c2 9b (U+009B) is escaped and c2 a0
// (U+00A0) stays; f4 8f bf bf (U+10FFFF) stays and f4 90 80 80 is escaped. A backslash in the text
// is not doubled, so the shown form cannot be turned back into the bytes.
INSTANTIATE_TEST_SUITE_P(
    Table, TerminalText,
    ::testing::Values(
        SafeCase{"plain", "IMAGE_ID = '429A13'  ^ \\x1b", "IMAGE_ID = '429A13'  ^ \\x1b"},
        SafeCase{"newline_and_tab_stay", "a\tb\nc\n", "a\tb\nc\n"},
        SafeCase{"window_title", "\x1b]0;owned\x07", "^[]0;owned^G"},
        SafeCase{"clipboard_write", "\x1b]52;c;cm0gLXJmIH4=\x1b\\", "^[]52;c;cm0gLXJmIH4=^[\\"},
        SafeCase{"clear_screen", "\x1b[2J\x1b[H", "^[[2J^[[H"},
        SafeCase{"carriage_return", "ok\rno", "ok^Mno"},
        SafeCase{"nul_backspace_bell", std::string("a\0b\bc\a", 6), "a^@b^Hc^G"},
        SafeCase{"unit_separator", "\x1f", "^_"},
        SafeCase{"del", "x\x7fy", "x^?y"},
        SafeCase{"eight_bit_csi", "\x9b" "2J", "\\x9b2J"},
        SafeCase{"c1_as_utf8", "\xc2\x9b" "2J\xc2\x85", "\\xc2\\x9b2J\\xc2\\x85"},
        SafeCase{"first_printable_after_c1", "\xc2\xa0\xc2\xa9", "\xc2\xa0\xc2\xa9"},
        SafeCase{"utf8_letters_and_symbols", "Fl\xc3\xa4" "che \xe2\x86\x92 \xf0\x9f\x9b\xb0", "Fl\xc3\xa4" "che \xe2\x86\x92 \xf0\x9f\x9b\xb0"},
        SafeCase{"latin1_name", "m\xe9t\xe9o.imq", "m\\xe9t\\xe9o.imq"},
        SafeCase{"lone_continuation_and_ff", "\x80\xbf\xff\xfe", "\\x80\\xbf\\xff\\xfe"},
        SafeCase{"truncated_at_the_end", "ab\xe2\x82", "ab\\xe2\\x82"},
        SafeCase{"truncated_before_ascii", "\xe2\x82z", "\\xe2\\x82z"},
        SafeCase{"overlong_slash", "\xc0\xaf\xe0\x80\xaf", "\\xc0\\xaf\\xe0\\x80\\xaf"},
        SafeCase{"surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
        SafeCase{"past_the_last_code_point", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
        SafeCase{"last_code_point", "\xf4\x8f\xbf\xbf", "\xf4\x8f\xbf\xbf"}),
    CaseName());

// What the program prints from hostile labels and names: nothing a terminal acts on.
::testing::AssertionResult NothingATerminalActsOn(const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    // Where char is signed, 0x9b would be -101; the cast gives 155, which the range test and the
    // message rely on.
    const auto byte = static_cast<unsigned char>(text[i]);
    // The fixtures below hold no other bytes past ASCII than controls.
    if ((byte < 0x20 && byte != '\n' && byte != '\t') || byte >= 0x7F) {
      // The offending text goes through VisibleText, so a failing test does not send the controls
      // to the terminal itself. int{byte} prints a number, not the raw character.
      return ::testing::AssertionFailure() << "byte " << int{byte} << " at " << i << " in " << VisibleText(text);
    }
  }
  return ::testing::AssertionSuccess();
}

// The last line gives --check a CHECKSUM that is not a number. The "CHECKSUM = 1" after the
// carriage return belongs to a quoted NOTE value and must not be taken for it.
const std::vector<std::string>& HostileLines() {
  static const std::vector<std::string> lines = {
      "NOTE = '\x1b]0;owned\x07'", "NOTE = '\x1b]52;c;cm0gLXJmIH4=\x07'", "NOTE = '\x1b[2J\x1b[H'",
      "NOTE = 'fine\rCHECKSUM = 1'", "NOTE = '\x9b" "31m\x7f'", "CHECKSUM = \x1b[31m1\x1b[0m"};
  return lines;
}

TEST(HostileText, LabelLinesAreShownVisibly) {
  ScratchFolder folder;
  const std::string name = folder / "hostile.imq";
  WriteBytes(name, FixtureFile(GradientRaster(1), HostileLines()));
  const RunResult run = RunConvert({"--label", name});
  ASSERT_EQ(run.code, kExitOk) << run.err;
  EXPECT_TRUE(NothingATerminalActsOn(run.out));
  // Empty output would pass the check above, so the visible forms are searched for too. The
  // CHECKSUM line is left to the next test.
  for (const char* shown : {"NOTE = '^[]0;owned^G'", "NOTE = '^[]52;c;cm0gLXJmIH4=^G'", "NOTE = '^[[2J^[[H'",
                            "NOTE = 'fine^MCHECKSUM = 1'", "NOTE = '\\x9b31m^?'"}) {
    EXPECT_NE(run.out.find(shown), std::string::npos) << shown << "\n" << run.out;
  }
}

TEST(HostileText, ChecksumTextIsShownVisibly) {
  ScratchFolder folder;
  const std::string name = folder / "hostile.imq";
  WriteBytes(name, FixtureFile(GradientRaster(1), HostileLines()));
  const RunResult run = RunConvert({"--check", name});
  EXPECT_EQ(run.code, kExitFailed);
  EXPECT_TRUE(NothingATerminalActsOn(run.out));
  // The sum is computed from the same GradientRaster(1) that went into the file, so both seeds
  // must change together.
  EXPECT_EQ(run.out, name + ": the label's CHECKSUM '^[[31m1^[[0m' is not a number (sample sum " +
                         std::to_string(Sum(GradientRaster(1))) + ")\n");
}

// File names reach every kind of message: a failure, a heading, a check line, a planning
// error and a usage error.
TEST(HostileText, FileNamesAreShownVisiblyInEveryMessage) {
  ScratchFolder folder;
  // Holds no slash, so it stays a single path component when joined to the folder.
  const std::string evil = "\x1b]0;owned\x07\r\x9b" "2J";
  const std::string shown = "^[]0;owned^G^M\\x9b2J";
  WriteBytes(folder / (evil + "a.imq"), FixtureFile(GradientRaster(1)));
  WriteBytes(folder / (evil + "b.imq"), FixtureFile(GradientRaster(2)));
  // The "gone" files and the "none" target are not created, which makes the commands naming them
  // fail. Each command must end in an error, as the loop expects a status other than kExitOk from
  // all of them.
  const std::vector<std::vector<std::string>> commands = {
      {"--label", folder / (evil + "a.imq"), folder / (evil + "b.imq"), folder / (evil + "gone.imq")},
      {"--check", folder / (evil + "a.imq"), folder / (evil + "gone.imq")},
      {"-f", "pgm", folder / (evil + "gone.imq"), folder / (evil + "a.imq"), folder / (evil + "a.imq")},
      {"-o", folder / (evil + "none"), folder / (evil + "a.imq"), folder / (evil + "b.imq")},
      {"--format", evil, folder / (evil + "a.imq")},
  };
  for (const auto& args : commands) {
    const RunResult run = RunConvert(args);
    EXPECT_NE(run.code, kExitOk);
    EXPECT_TRUE(NothingATerminalActsOn(run.out)) << args[0];
    EXPECT_TRUE(NothingATerminalActsOn(run.err)) << args[0];
    // Some messages go to out and others to err, so both are searched. This also keeps a silent
    // run from passing.
    EXPECT_NE((run.out + run.err).find(shown), std::string::npos) << args[0] << ": " << VisibleText(run.err);
  }
}

}  // namespace
}  // namespace tessaroy::cli::testing
