/*
 * Checks the path from an argument list to parsed options, a usage error or the help text. Two
 * tables drive it: accepted lines go straight to ParseOptions and are compared field by field,
 * while refused lines go through RunProgram, so that the exit code and both output streams are
 * checked as well. The later tests treat HelpText as data, cutting ranges, value forms and format
 * rows out of it and holding them against what ParseOptions accepts, so that a change to one
 * without the other fails here. No test creates the files it names; the names serve only as text.
 */
#include "cli/options.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "cli/batch.h"
#include "cli/formats.h"
#include "support/param_names.h"

namespace tessaroy::cli {
namespace {

// The views point into the strings of `args`, so that vector must outlive them. Callers therefore
// keep the arguments in a named vector or in the test parameter, and pass no temporary.
std::vector<std::string_view> Views(const std::vector<std::string>& args) {
  return {args.begin(), args.end()};
}

// Starts from zeros and sets the named switches to 1. Since whole arrays are compared later, a row
// built with Only({Rotate, Invert}) also fails when parsing turns on a third switch.
FilterSwitches Only(std::initializer_list<FilterIndex> on) {
  FilterSwitches s{};
  for (FilterIndex i : on) s[i] = 1;
  return s;
}

// The defaults are what a line with nothing but inputs is expected to give, so a row names only
// what its arguments change. Rows use designated initializers, which must follow the order of
// declaration: moving a field here can stop the table from compiling.
struct GoodCase {
  const char* name = "";
  std::vector<std::string> args{};
  Mode mode = Mode::kConvert;
  OutputFormat format = OutputFormat::kBmp;
  std::optional<std::string> output{};
  FilterSwitches switches{};
  int32_t brightness = 0;
  int32_t contrast = 0;
  // 0 means that no count was given. The option itself takes 1 to 256 and refuses 0, so the two
  // cannot be confused.
  int jobs = 0;
  std::vector<std::string> inputs{};
  // Empty unless --scale is given. Limits have no field of their own, because --limits without
  // --scale is refused and --scale without --limits means MinMax.
  std::optional<DisplayScale> scale{};
};

class GoodCommandLine : public ::testing::TestWithParam<GoodCase> {};

TEST_P(GoodCommandLine, Parses) {
  const GoodCase& c = GetParam();
  const std::vector<std::string_view> args = Views(c.args);
  const ParseResult parsed = ParseOptions(args);
  // Stops here on a failed parse, so that the comparisons below do not bury the parser's own
  // message.
  ASSERT_TRUE(parsed.ok()) << parsed.error;
  const Options& o = parsed.options;
  EXPECT_EQ(o.mode, c.mode);
  EXPECT_EQ(o.format, c.format);
  // Presence is compared first and the text only when both sides have one. A missing or unexpected
  // output is thus reported as a failure without an empty optional being read.
  EXPECT_EQ(o.output.has_value(), c.output.has_value());
  if (o.output && c.output) {
    EXPECT_EQ(o.output->string(), *c.output);
  }
  EXPECT_EQ(o.switches, c.switches);
  EXPECT_EQ(o.brightness_presses, c.brightness);
  EXPECT_EQ(o.contrast_presses, c.contrast);
  EXPECT_EQ(o.jobs, c.jobs);
  // Two empty optionals are equal and an empty one differs from a set one, so this also catches a
  // scale that appears without being asked for.
  EXPECT_EQ(o.scale, c.scale);
  // Paths are turned back into strings to compare the exact spelling, and the vectors compare in
  // order: "a.imq", "b.IMQ" must come out in that order with the capitals kept.
  std::vector<std::string> inputs;
  for (const auto& p : o.inputs) inputs.push_back(p.string());
  EXPECT_EQ(inputs, c.inputs);
}

// Repeated options replace each other separately: log, zscale, asinh, minmax in turn leave kAsinh
// with MinMax. Switches and inputs may be mixed, and "--" ends option reading, so the "-f" after
// it is an input and lacks no value. Help and version parse without an input, and `a -h` gives
// kHelp while still keeping "a" among the inputs.
INSTANTIATE_TEST_SUITE_P(
    Table, GoodCommandLine,
    ::testing::Values(
        GoodCase{.name = "one_input", .args = {"a.imq"}, .inputs = {"a.imq"}},
        GoodCase{.name = "short_format_two_inputs", .args = {"-f", "png", "a.imq", "b.IMQ"},
                 .format = OutputFormat::kPng,
                 .inputs = {"a.imq", "b.IMQ"}},
        GoodCase{.name = "long_format_and_output",
                 .args = {"--format=pgm", "--output", "o.pgm", "a.imq"},
                 .format = OutputFormat::kPgm,
                 .output = "o.pgm",
                 .inputs = {"a.imq"}},
        GoodCase{.name = "format_pds", .args = {"-f", "pds", "a.imq"}, .format = OutputFormat::kPds,
                 .inputs = {"a.imq"}},
        GoodCase{.name = "format_fits", .args = {"--format=fits", "a.imq"}, .format = OutputFormat::kFits,
                 .inputs = {"a.imq"}},
        GoodCase{.name = "format_tiff", .args = {"-ftiff", "a.imq"}, .format = OutputFormat::kTiff,
                 .inputs = {"a.imq"}},
        GoodCase{.name = "values_joined_to_short_options",
                 .args = {"-fbmp", "-oout/", "a.imq"}, .output = "out/", .inputs = {"a.imq"}},
        GoodCase{.name = "output_with_equals",
                 .args = {"--output=x.bmp", "a.imq"}, .output = "x.bmp", .inputs = {"a.imq"}},
        GoodCase{.name = "every_switch",
                 .args = {"--stretch", "--despeckle", "--flip", "--rotate", "--invert", "--half",
                          "--quarter", "--missing-lines", "a"},
                 .switches = FilterSwitches{1, 1, 1, 1, 1, 1, 1, 1},
                 .inputs = {"a"}},
        GoodCase{.name = "switches_between_inputs", .args = {"--invert", "a", "--rotate", "b"},
                 .switches = Only({Rotate, Invert}),
                 .inputs = {"a", "b"}},
        GoodCase{.name = "missing_lines_and_half", .args = {"--missing-lines", "--half", "a"},
                 .switches = Only({Half, MissingLines}),
                 .inputs = {"a"}},
        // Negative press counts are values, not options.
        GoodCase{.name = "negative_presses_are_values",
                 .args = {"--brightness", "-3", "--contrast=2", "a"},
                 .brightness = -3,
                 .contrast = 2,
                 .inputs = {"a"}},
        GoodCase{.name = "presses_at_their_limits",
                 .args = {"--contrast", "-1000", "--brightness=1000", "a"},
                 .brightness = 1000,
                 .contrast = -1000,
                 .inputs = {"a"}},
        GoodCase{.name = "scale_with_minmax_by_default", .args = {"--scale", "log", "a"}, .inputs = {"a"},
                 .scale = DisplayScale{ScaleFunction::kLog, ScaleLimits::MinMax()}},
        GoodCase{.name = "limits_before_scale", .args = {"--limits=99.5%", "--scale=sqrt", "a"}, .inputs = {"a"},
                 .scale = DisplayScale{ScaleFunction::kSqrt, ScaleLimits::Percent(99.5)}},
        GoodCase{.name = "scale_with_the_corrections_it_keeps",
                 .args = {"--despeckle", "--scale", "equalize", "--limits", "10, 200", "--flip", "--half", "a"},
                 .switches = Only({Despeckle, Flip, Half}),
                 .inputs = {"a"},
                 .scale = DisplayScale{ScaleFunction::kEqualize, ScaleLimits::Values(10, 200)}},
        GoodCase{.name = "last_scale_and_limits_count",
                 .args = {"--scale", "log", "--limits", "zscale", "--scale", "asinh", "--limits", "minmax", "a"},
                 .inputs = {"a"},
                 .scale = DisplayScale{ScaleFunction::kAsinh, ScaleLimits::MinMax()}},
        GoodCase{.name = "jobs", .args = {"-j", "4", "a"}, .jobs = 4, .inputs = {"a"}},
        GoodCase{.name = "last_jobs_counts",
                 .args = {"--jobs=1", "-j256", "a"}, .jobs = 256, .inputs = {"a"}},
        GoodCase{.name = "inputs_after_double_dash",
                 .args = {"--", "--stretch", "-f"}, .inputs = {"--stretch", "-f"}},
        GoodCase{.name = "label", .args = {"--label", "a"}, .mode = Mode::kLabel, .inputs = {"a"}},
        GoodCase{.name = "check",
                 .args = {"--check", "a", "b"}, .mode = Mode::kCheck, .inputs = {"a", "b"}},
        GoodCase{.name = "index",
                 .args = {"--index", "-j", "2", "a", "b"}, .mode = Mode::kIndex, .jobs = 2, .inputs = {"a", "b"}},
        GoodCase{.name = "index_jsonl", .args = {"--jsonl", "--index", "a"}, .mode = Mode::kIndex, .inputs = {"a"}},
        GoodCase{.name = "help", .args = {"--help"}, .mode = Mode::kHelp},
        GoodCase{.name = "help_after_an_input",
                 .args = {"a", "-h"}, .mode = Mode::kHelp, .inputs = {"a"}},
        GoodCase{.name = "version", .args = {"--version"}, .mode = Mode::kVersion}),
    tessaroy::testing::CaseName());

// Rows fill this by position, so the order of the fields matters. The message is a fragment
// searched for in the error output, which lets a row pin just the part that matters, such as ";
// drop --brightness" for the option that is blamed.
struct BadCase {
  const char* name;
  std::vector<std::string> args;
  std::string message;  // part of the error line
};

class BadCommandLine : public ::testing::TestWithParam<BadCase> {};

// Runs the whole program rather than the parser alone, because the exit code and the choice of
// stream are decided outside ParseOptions.
TEST_P(BadCommandLine, IsAUsageError) {
  const BadCase& c = GetParam();
  const std::vector<std::string_view> args = Views(c.args);
  std::ostringstream out;
  std::ostringstream err;
  EXPECT_EQ(RunProgram(args, out, err, false), kExitUsage);
  // Nothing may reach standard output on a usage error, or a script that captures it would take
  // the complaint for a result.
  EXPECT_EQ(out.str(), "");
  EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
  // Whatever the message, the usage line and the pointer to --help must come with it.
  EXPECT_NE(err.str().find("Usage: tessaroy-convert [OPTIONS] FILE.imq..."), std::string::npos);
  EXPECT_NE(err.str().find("--help"), std::string::npos);
}

// Several rows fix which complaint wins. `--index --half -fpgm` must name -f although --half comes
// first, and `--index --limits zscale` is refused for the index mode, not for the lack of --scale.
// In `--contrast a` the "a" is taken as the value, so the error is about a bad number and not a
// missing input. The option to drop is named as it was typed, -f or --format, and conflicts are
// found in either order of the options.
INSTANTIATE_TEST_SUITE_P(
    Table, BadCommandLine,
    ::testing::Values(
        BadCase{"nothing", {}, "no input file"},
        BadCase{"switch_without_input", {"--stretch"}, "no input file"},
        BadCase{"unknown_format", {"-f", "gif", "a"}, "unknown format 'gif'"},
        BadCase{"format_in_capitals", {"-f", "FITS", "a"}, "unknown format 'FITS'"},
        BadCase{"format_by_extension", {"-f", "tif", "a"}, "unknown format 'tif'"},
        BadCase{"empty_format", {"--format=", "a"}, "unknown format ''"},
        BadCase{"format_without_value", {"a", "-f"}, "option -f needs a value"},
        BadCase{"output_without_value", {"a", "--output"}, "option --output needs a value"},
        BadCase{"empty_output", {"-o", "", "a"}, "option -o needs a path"},
        BadCase{"no_jobs", {"-j", "0", "a"}, "from 1 to 256, not '0'"},
        BadCase{"too_many_jobs", {"-j", "257", "a"}, "not '257'"},
        BadCase{"jobs_in_words", {"--jobs=two", "a"}, "not 'two'"},
        BadCase{"brightness_past_its_limit", {"--brightness", "1001", "a"}, "from -1000 to 1000, not '1001'"},
        BadCase{"contrast_with_trailing_letter", {"--contrast", "2x", "a"}, "not '2x'"},
        BadCase{"contrast_with_plus_sign", {"--contrast", "+2", "a"}, "not '+2'"},
        BadCase{"contrast_without_number", {"--contrast", "a"}, "not 'a'"},
        BadCase{"brightness_past_int32", {"--brightness", "99999999999", "a"}, "not '99999999999'"},
        BadCase{"unknown_long_option", {"--bogus", "a"}, "unknown option '--bogus'"},
        BadCase{"unknown_short_option", {"-x", "a"}, "unknown option '-x'"},
        BadCase{"switch_with_value", {"--stretch=1", "a"}, "unknown option '--stretch=1'"},
        BadCase{"grouped_short_options", {"-hv", "a"}, "unknown option '-hv'"},
        BadCase{"label_and_check", {"--label", "--check", "a"}, "cannot be used together"},
        BadCase{"label_with_output", {"--label", "-o", "x", "a"}, "--label writes no files"},
        BadCase{"check_with_output", {"--check", "-o", "x", "a"}, "--check writes no files"},
        BadCase{"index_and_check", {"--index", "--check", "a"}, "--check and --index cannot be used together"},
        BadCase{"index_and_label", {"--label", "--index", "a"}, "--label and --index cannot be used together"},
        BadCase{"index_with_output", {"--index", "-o", "x", "a"}, "--index writes no files"},
        BadCase{"jsonl_without_index", {"--jsonl", "a"}, "--jsonl goes with --index"},
        // What only a written picture uses is refused where no picture is written, as
        // --output is, rather than quietly ignored; also when it names the default.
        BadCase{"check_with_switch", {"--check", "--stretch", "a"}, "--check applies no corrections; drop --stretch"},
        BadCase{"check_with_presses_after_the_input",
                {"a", "--contrast", "-2", "--check"}, "--check applies no corrections; drop --contrast"},
        BadCase{"label_with_format", {"--label", "-f", "png", "a"}, "--label writes no files; drop -f"},
        BadCase{"label_with_default_format", {"--format=bmp", "--label", "a"}, "--label writes no files; drop --format"},
        BadCase{"index_jsonl_with_format", {"--index", "--jsonl", "-f", "png", "a"}, "--index writes no files; drop -f"},
        BadCase{"index_with_no_presses", {"--index", "--brightness=0", "a"}, "--index applies no corrections; drop --brightness"},
        BadCase{"index_with_switch_and_format",
                {"--index", "--half", "-fpgm", "a"}, "--index writes no files; drop -f"},
        BadCase{"index_without_input", {"--index"}, "no input file"},
        BadCase{"limits_without_scale", {"--limits", "zscale", "a"}, "--limits goes with --scale"},
        BadCase{"scale_with_stretch", {"--stretch", "--scale", "log", "a"},
                "--scale takes the place of --stretch, --brightness and --contrast; drop --stretch"},
        BadCase{"scale_then_brightness", {"--scale", "log", "--brightness", "1", "a"}, "; drop --brightness"},
        BadCase{"scale_with_no_contrast_presses", {"--contrast=0", "--scale=linear", "a"}, "; drop --contrast"},
        BadCase{"unknown_scale", {"--scale", "Log", "a"},
                "option --scale: unknown scale function 'Log' (use linear, log, sqrt, squared, asinh or equalize)"},
        BadCase{"scale_without_value", {"a", "--scale"}, "option --scale needs a value"},
        BadCase{"percent_below_its_range", {"--scale", "log", "--limits", "80%", "a"},
                "option --limits: limits '80%': the percentage must be from 90 to 99.9"},
        BadCase{"limits_in_the_wrong_order", {"--scale", "log", "--limits", "200,10", "a"}, "LOW (200) is above HIGH (10)"},
        BadCase{"check_with_scale", {"--check", "--scale", "log", "a"}, "--check applies no corrections; drop --scale"},
        BadCase{"index_with_limits", {"--index", "--limits", "zscale", "a"}, "--index applies no corrections; drop --limits"}),
    tessaroy::testing::CaseName());

// The heading of the corrections says what is true of them: none is applied unless its
// option is given, and a given one is on. It once said both "off" and "starts on".
TEST(Help, CorrectionsAreOffUnlessGiven) {
  // The newline in the search text ties the match to the start of a line, so the same word inside
  // a sentence is not taken for the heading.
  const std::string help = HelpText();
  const size_t start = help.find("\nCorrections (");
  ASSERT_NE(start, std::string::npos) << help;
  const size_t end = help.find("):\n", start);
  ASSERT_NE(end, std::string::npos) << help;
  // Skips the newline at `start` and keeps the closing parenthesis and colon. With start 100 and
  // end 160 it takes 61 characters, positions 101 to 161, the last being the colon.
  std::string heading = help.substr(start + 1, end + 2 - start - 1);
  // The heading may run over several lines, so newlines become blanks before phrases are searched
  // for. Only the newline is replaced: a phrase broken before an indented line would keep the
  // extra blanks and not be found.
  std::replace(heading.begin(), heading.end(), '\n', ' ');
  EXPECT_NE(heading.find("each is off unless given"), std::string::npos) << heading;
  EXPECT_NE(heading.find("giving one turns it on"), std::string::npos) << heading;
  EXPECT_EQ(heading.find("starts on"), std::string::npos) << heading;
}

// The help fits a terminal of 80 columns.
TEST(Help, LinesFitEightyColumns) {
  std::istringstream lines(HelpText());
  for (std::string line; std::getline(lines, line);) {
    // The size counts bytes, which equals columns only while the help is plain ASCII; a UTF-8
    // character of several bytes would count more than once.
    EXPECT_LE(line.size(), 80u) << line;
  }
}

// The help's range of each numbered option is exactly the one the parser takes: both ends
// are accepted and one past either end is refused.
TEST(Help, RangesAreTheOnesEnforced) {
  const std::string help = HelpText();
  for (const char* name : {"--brightness", "--contrast", "--jobs"}) {
    const std::string option = name;
    SCOPED_TRACE(option);
    const size_t at = help.find(option + " N");
    ASSERT_NE(at, std::string::npos) << help;
    // Takes the first "N from " after the option's name, so the help must give an option's range
    // before that of the next one.
    const size_t from = help.find("N from ", at);
    ASSERT_NE(from, std::string::npos) << help;
    // The 7 skips "N from " itself, and the rest of the line is read as number, word, number. "N
    // from 1 to 256" gives low 1, to "to" and high 256; reading stops at the first character that
    // is no digit, so punctuation after the range does no harm.
    std::istringstream range(help.substr(from + 7, help.find('\n', from) - from - 7));
    long low = 0, high = 0;
    std::string to;
    ASSERT_TRUE(range >> low >> to >> high) << help.substr(from, 40);
    ASSERT_EQ(to, "to");
    // For 1 to 256 this tries 0, 1, 256 and 257, of which only the middle two may parse. A range
    // that is too narrow or too wide in the help fails at one of its ends.
    for (const long n : {low - 1, low, high, high + 1}) {
      // The input "a" is there so that a refusal cannot come from a missing file name. The number
      // is an argument of its own, so for the presses this also passes values such as -1000 that
      // begin with a dash.
      const std::vector<std::string> args = {option, std::to_string(n), "a"};
      EXPECT_EQ(ParseOptions(Views(args)).ok(), n >= low && n <= high) << n;
    }
  }
}

// The forms of a value and "--" that the help shows are read as it says.
TEST(Help, ValueFormsItShowsAreRead) {
  const std::string help = HelpText();
  for (const char* shown : {"-o out.png", "-oout.png", "--output out.png", "--output=out.png", "after --"}) {
    EXPECT_NE(help.find(shown), std::string::npos) << shown;
  }
  // The same four spellings are now parsed and must all give the one path, so the help cannot show
  // a form that the parser reads otherwise.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"-o", "out.png", "a"}, {"-oout.png", "a"}, {"--output", "out.png", "a"}, {"--output=out.png", "a"}}) {
    const ParseResult parsed = ParseOptions(Views(args));
    ASSERT_TRUE(parsed.ok()) << parsed.error;
    ASSERT_TRUE(parsed.options.output.has_value());
    EXPECT_EQ(parsed.options.output->string(), "out.png");
  }
  // Both words after "--" would mean something as options: one would set the output, the other the
  // mode. The mode staying kConvert, the output staying empty and two inputs together show that
  // neither was read that way.
  const std::vector<std::string> after = {"--", "-oout.png", "--check"};
  const ParseResult parsed = ParseOptions(Views(after));
  ASSERT_TRUE(parsed.ok()) << parsed.error;
  EXPECT_EQ(parsed.options.mode, Mode::kConvert);
  EXPECT_FALSE(parsed.options.output.has_value());
  EXPECT_EQ(parsed.options.inputs.size(), 2u);
}

// Every format of the table is named after -f, listed by the help with its extension and
// named in the error for an unknown one; the names and extensions are all different.
TEST(Formats, TheTableIsWhatParsingHelpAndErrorsRead) {
  const std::string help = HelpText();
  std::vector<std::string_view> names, extensions;
  for (const OutputFormatInfo& f : OutputFormats()) {
    SCOPED_TRACE(f.name);
    const std::vector<std::string> args = {"-f", std::string(f.name), "in.imq"};
    const ParseResult parsed = ParseOptions(Views(args));
    ASSERT_TRUE(parsed.ok()) << parsed.error;
    EXPECT_EQ(parsed.options.format, f.format);
    // Compares addresses, not contents: FormatInfo must hand back the table's own entry. The loop
    // variable has to be a reference for this to hold.
    EXPECT_EQ(&FormatInfo(f.format), &f);
    EXPECT_EQ(FormatExtension(f.format), f.extension);
    EXPECT_TRUE(f.extension.starts_with('.'));
    ASSERT_NE(f.write, nullptr);
    // A row is found by a newline, four blanks, the name and one more blank. The blank after the
    // name keeps a short name from matching the start of a longer one, and changing the
    // indentation of the list in the help means changing it here.
    const std::string listed = "    " + std::string(f.name);
    const size_t line = help.find("\n" + listed + " ");
    ASSERT_NE(line, std::string::npos) << help;
    const std::string text = help.substr(line + 1, help.find('\n', line + 1) - line - 1);
    EXPECT_NE(text.find(std::string(f.extension)), std::string::npos) << text;
    // The description must stand whole on the row of its format, so one too long for the 80
    // columns has to be shortened and cannot be wrapped.
    EXPECT_NE(text.find(std::string(f.help)), std::string::npos) << text;
    EXPECT_LE(text.size(), 80u) << text;
    EXPECT_NE(FormatNames().find(std::string(f.name)), std::string::npos);
    names.push_back(f.name);
    extensions.push_back(f.extension);
  }
  // adjacent_find sees only equal neighbours, so duplicates must be brought together by sorting
  // first.
  std::sort(names.begin(), names.end());
  std::sort(extensions.begin(), extensions.end());
  EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());
  EXPECT_EQ(std::adjacent_find(extensions.begin(), extensions.end()), extensions.end());
  // Pins the wording and order of the whole list, so a format added to the table needs its name
  // added here too.
  EXPECT_EQ(FormatNames(), "bmp, png, pgm, pds, fits or tiff");
  // An unknown name gives an empty result and not some default format, so the caller can tell it
  // apart.
  EXPECT_FALSE(FormatNamed("jpeg").has_value());
}

}  // namespace
}  // namespace tessaroy::cli
