#include "cli/options.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "cli/batch.h"

namespace tessaroy::cli {
namespace {

std::vector<std::string_view> Views(const std::vector<std::string>& args) {
  return {args.begin(), args.end()};
}

FilterSwitches Only(std::initializer_list<FilterIndex> on) {
  FilterSwitches s{};
  for (FilterIndex i : on) s[i] = 1;
  return s;
}

struct GoodCase {
  std::vector<std::string> args{};
  Mode mode = Mode::kConvert;
  OutputFormat format = OutputFormat::kBmp;
  std::optional<std::string> output{};
  FilterSwitches switches{};
  int32_t brightness = 0;
  int32_t contrast = 0;
  int jobs = 0;
  std::vector<std::string> inputs{};
};

class GoodCommandLine : public ::testing::TestWithParam<GoodCase> {};

TEST_P(GoodCommandLine, Parses) {
  const GoodCase& c = GetParam();
  const std::vector<std::string_view> args = Views(c.args);
  const ParseResult parsed = ParseOptions(args);
  ASSERT_TRUE(parsed.ok()) << parsed.error;
  const Options& o = parsed.options;
  EXPECT_EQ(o.mode, c.mode);
  EXPECT_EQ(o.format, c.format);
  EXPECT_EQ(o.output.has_value(), c.output.has_value());
  if (o.output && c.output) {
    EXPECT_EQ(o.output->string(), *c.output);
  }
  EXPECT_EQ(o.switches, c.switches);
  EXPECT_EQ(o.brightness_presses, c.brightness);
  EXPECT_EQ(o.contrast_presses, c.contrast);
  EXPECT_EQ(o.jobs, c.jobs);
  std::vector<std::string> inputs;
  for (const auto& p : o.inputs) inputs.push_back(p.string());
  EXPECT_EQ(inputs, c.inputs);
}

INSTANTIATE_TEST_SUITE_P(
    Table, GoodCommandLine,
    ::testing::Values(
        GoodCase{.args = {"a.imq"}, .inputs = {"a.imq"}},
        GoodCase{.args = {"-f", "png", "a.imq", "b.IMQ"},
                 .format = OutputFormat::kPng,
                 .inputs = {"a.imq", "b.IMQ"}},
        GoodCase{.args = {"--format=pgm", "--output", "o.pgm", "a.imq"},
                 .format = OutputFormat::kPgm,
                 .output = "o.pgm",
                 .inputs = {"a.imq"}},
        GoodCase{.args = {"-fbmp", "-oout/", "a.imq"}, .output = "out/", .inputs = {"a.imq"}},
        GoodCase{.args = {"--output=x.bmp", "a.imq"}, .output = "x.bmp", .inputs = {"a.imq"}},
        GoodCase{.args = {"--stretch", "--despeckle", "--flip", "--rotate", "--invert", "--half",
                          "--quarter", "--missing-lines", "a"},
                 .switches = FilterSwitches{1, 1, 1, 1, 1, 1, 1, 1},
                 .inputs = {"a"}},
        GoodCase{.args = {"--invert", "a", "--rotate", "b"},
                 .switches = Only({Rotate, Invert}),
                 .inputs = {"a", "b"}},
        GoodCase{.args = {"--missing-lines", "--half", "a"},
                 .switches = Only({Half, MissingLines}),
                 .inputs = {"a"}},
        // Negative press counts are values, not options.
        GoodCase{.args = {"--brightness", "-3", "--contrast=2", "a"},
                 .brightness = -3,
                 .contrast = 2,
                 .inputs = {"a"}},
        GoodCase{.args = {"--contrast", "-1000", "--brightness=1000", "a"},
                 .brightness = 1000,
                 .contrast = -1000,
                 .inputs = {"a"}},
        GoodCase{.args = {"-j", "4", "a"}, .jobs = 4, .inputs = {"a"}},
        GoodCase{.args = {"--jobs=1", "-j256", "a"}, .jobs = 256, .inputs = {"a"}},
        GoodCase{.args = {"--", "--stretch", "-f"}, .inputs = {"--stretch", "-f"}},
        GoodCase{.args = {"--label", "a"}, .mode = Mode::kLabel, .inputs = {"a"}},
        GoodCase{.args = {"--check", "a", "b"}, .mode = Mode::kCheck, .inputs = {"a", "b"}},
        GoodCase{.args = {"--help"}, .mode = Mode::kHelp},
        GoodCase{.args = {"a", "-h"}, .mode = Mode::kHelp, .inputs = {"a"}},
        GoodCase{.args = {"--version"}, .mode = Mode::kVersion}));

struct BadCase {
  std::vector<std::string> args;
  std::string message;  // part of the error line
};

class BadCommandLine : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadCommandLine, IsAUsageError) {
  const BadCase& c = GetParam();
  const std::vector<std::string_view> args = Views(c.args);
  std::ostringstream out;
  std::ostringstream err;
  EXPECT_EQ(RunProgram(args, out, err, false), kExitUsage);
  EXPECT_EQ(out.str(), "");
  EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
  EXPECT_NE(err.str().find("Usage: tessaroy-convert [OPTIONS] FILE.imq..."), std::string::npos);
  EXPECT_NE(err.str().find("--help"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Table, BadCommandLine,
    ::testing::Values(BadCase{{}, "no input file"},
                      BadCase{{"--stretch"}, "no input file"},
                      BadCase{{"-f", "gif", "a"}, "unknown format 'gif'"},
                      BadCase{{"--format=", "a"}, "unknown format ''"},
                      BadCase{{"a", "-f"}, "option -f needs a value"},
                      BadCase{{"a", "--output"}, "option --output needs a value"},
                      BadCase{{"-o", "", "a"}, "option -o needs a path"},
                      BadCase{{"-j", "0", "a"}, "from 1 to 256, not '0'"},
                      BadCase{{"-j", "257", "a"}, "not '257'"},
                      BadCase{{"--jobs=two", "a"}, "not 'two'"},
                      BadCase{{"--brightness", "1001", "a"}, "from -1000 to 1000, not '1001'"},
                      BadCase{{"--contrast", "2x", "a"}, "not '2x'"},
                      BadCase{{"--contrast", "+2", "a"}, "not '+2'"},
                      BadCase{{"--contrast", "a"}, "not 'a'"},
                      BadCase{{"--brightness", "99999999999", "a"}, "not '99999999999'"},
                      BadCase{{"--bogus", "a"}, "unknown option '--bogus'"},
                      BadCase{{"-x", "a"}, "unknown option '-x'"},
                      BadCase{{"--stretch=1", "a"}, "unknown option '--stretch=1'"},
                      BadCase{{"-hv", "a"}, "unknown option '-hv'"},
                      BadCase{{"--label", "--check", "a"}, "cannot be used together"},
                      BadCase{{"--label", "-o", "x", "a"}, "--label writes no files"},
                      BadCase{{"--check", "-o", "x", "a"}, "--check writes no files"}));

}  // namespace
}  // namespace tessaroy::cli
