/*
 * Turns the command line into Options or one error message, and holds the usage texts.
 * ParseOptions goes through the arguments once, storing values as they come and noting which modes
 * and corrections were named; the rules on what goes together are checked after that pass, so they
 * do not depend on the order of the options. A bad single argument is therefore reported before a
 * bad combination. The table of switches serves both the parser and SwitchOptionName, so the name
 * given out for a switch is the one the parser accepts.
 */
#include "cli/options.h"

#include <array>
#include <charconv>

#include "cli/formats.h"

namespace tessaroy::cli {

// The extern declaration in the header gives this external linkage; a const at namespace scope
// would otherwise be private to its source file.
const char kProgramName[] = "tessaroy-convert";

namespace {

struct SwitchOption {
  std::string_view name;
  FilterIndex index;
};

// Entries are found by name or by `index`, so their order is free. Fewer entries than kFilterCount
// would still compile and leave blank ones at the end, so a new filter needs its line here.
constexpr std::array<SwitchOption, kFilterCount> kSwitchOptions{{
    {"--stretch", Stretch},
    {"--despeckle", Despeckle},
    {"--flip", Flip},
    {"--rotate", Rotate},
    {"--invert", Invert},
    {"--half", Half},
    {"--quarter", Quarter},
    {"--missing-lines", MissingLines},
}};

// Whole-string decimal integer in [low, high]; no sign other than a leading '-'.
std::optional<int32_t> ParseInteger(std::string_view text, int32_t low, int32_t high) {
  if (text.empty()) return std::nullopt;
  // Wider than the result, so that 3000000000 is read in full and then refused by the range check
  // instead of wrapping.
  int64_t value = 0;
  const char* first = text.data();
  const char* last = text.data() + text.size();
  auto [end, ec] = std::from_chars(first, last, value);
  // Leftover characters refuse the whole text, as in "12x". A leading '+' fails in from_chars, and
  // so does a number too large for 64 bits.
  if (ec != std::errc() || end != last || value < low || value > high) return std::nullopt;
  return static_cast<int32_t>(value);
}

// The formats as the help lists them: name, extension, what each writes.
std::string FormatHelp() {
  std::string help;
  for (const OutputFormatInfo& f : OutputFormats()) {
    std::string line = "    " + std::string(f.name);
    // Pads with blanks to a fixed column: four blanks and a three-letter name make 7 characters,
    // filled up to 10. The same call would cut a name longer than 6 characters, and the next one
    // an extension longer than 7.
    line.resize(10, ' ');
    line += f.extension;
    line.resize(17, ' ');
    help += line + std::string(f.help) + "\n";
  }
  return help;
}

std::string Quoted(std::string_view text) {
  std::string quoted(1, '\'');
  quoted.append(text);
  quoted += '\'';
  return quoted;
}

}  // namespace

// Gives an empty view for an index that is not in the table.
std::string_view SwitchOptionName(FilterIndex index) {
  for (const SwitchOption& s : kSwitchOptions) {
    if (s.index == index) return s.name;
  }
  return {};
}

ParseResult ParseOptions(std::span<const std::string_view> args) {
  ParseResult result;
  Options& o = result.options;
  bool label = false;
  bool check = false;
  bool index = false;
  bool help = false;
  bool version = false;
  bool only_files = false;
  // The first correction and the format option given, which the modes that write no
  // picture refuse.
  std::string_view correction;
  std::string_view format_option;
  // The first of --stretch, --brightness and --contrast given, which a scale replaces.
  std::string_view tone_option;
  // Kept apart from `o.scale` because --limits may come before --scale; the two are joined once
  // all arguments are read.
  std::optional<ScaleLimits> limits;

  // Returns a copy of the result with the options gathered so far still in it, so a caller must
  // look at ok() before using them.
  auto fail = [&result](std::string message) {
    result.error = std::move(message);
    return result;
  };

  for (size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    // The test for an empty argument must stand before front(), which needs at least one
    // character. A lone "-" is taken as an input name, not as an option.
    if (only_files || arg == "-" || arg.empty() || arg.front() != '-') {
      o.inputs.emplace_back(std::string(arg));
      continue;
    }
    if (arg == "--") {
      only_files = true;
      continue;
    }

    // Options with a value: "--name VALUE", "--name=VALUE", and for the short forms
    // "-x VALUE" and "-xVALUE".
    std::string_view name = arg;
    // No value attached differs from an empty one: "--output=" attaches an empty text, which is
    // refused below, while "--output" takes the next argument.
    std::optional<std::string_view> attached;
    if (arg.starts_with("--")) {
      // Splits at the first '=', so "--output=a=b" gives the path "a=b". Short forms have no '='
      // rule: "-j4" attaches "4", but "-j=4" attaches "=4", which is no number.
      if (const size_t eq = arg.find('='); eq != std::string_view::npos) {
        name = arg.substr(0, eq);
        attached = arg.substr(eq + 1);
      }
    } else if (arg.size() > 2) {
      name = arg.substr(0, 2);
      attached = arg.substr(2);
    }
    // May move `i` on to the next argument, so it is to be called once per option. The next
    // argument is taken whatever it starts with: "--brightness -5" needs this, and "-o --label"
    // names a file "--label". With nothing left it sets the error itself, and the caller returns
    // `result` as it is.
    auto value = [&](std::string_view option) -> std::optional<std::string_view> {
      if (attached) return attached;
      if (i + 1 < args.size()) return args[++i];
      result.error = "option " + std::string(option) + " needs a value";
      return std::nullopt;
    };
    // Must name the same options as the branches that call value(); one left out here would have
    // its attached form refused as unknown.
    const bool takes_value = name == "-o" || name == "--output" || name == "-f" ||
                             name == "--format" || name == "-j" || name == "--jobs" ||
                             name == "--brightness" || name == "--contrast" || name == "--scale" ||
                             name == "--limits";
    // Catches "--label=x" and "-hx". Past this point an option without a value has `name` equal to
    // `arg`.
    if (!takes_value && attached) {
      return fail("unknown option " + Quoted(arg));
    }

    if (name == "-o" || name == "--output") {
      const auto v = value(name);
      if (!v) return result;
      if (v->empty()) return fail("option " + std::string(name) + " needs a path");
      // A repeated option replaces the earlier value, here and for the other options with a value;
      // input files add up instead.
      o.output = std::filesystem::path(std::string(*v));
    } else if (name == "-f" || name == "--format") {
      const auto v = value(name);
      if (!v) return result;
      const auto format = FormatNamed(*v);
      if (!format) return fail("unknown format " + Quoted(*v) + " (use " + FormatNames() + ")");
      o.format = *format;
      format_option = name;
    } else if (name == "-j" || name == "--jobs") {
      const auto v = value(name);
      if (!v) return result;
      // 0 is refused here, since in Options it stands for no number given, which means one job per
      // core.
      const auto jobs = ParseInteger(*v, 1, kMaxJobs);
      if (!jobs) {
        return fail("option " + std::string(name) + " needs a number from 1 to " +
                    std::to_string(kMaxJobs) + ", not " + Quoted(*v));
      }
      o.jobs = *jobs;
    } else if (name == "--brightness" || name == "--contrast") {
      const auto v = value(name);
      if (!v) return result;
      const auto presses = ParseInteger(*v, -kMaxPresses, kMaxPresses);
      if (!presses) {
        return fail("option " + std::string(name) + " needs a number from " +
                    std::to_string(-kMaxPresses) + " to " + std::to_string(kMaxPresses) +
                    ", not " + Quoted(*v));
      }
      (name == "--brightness" ? o.brightness_presses : o.contrast_presses) = *presses;
      // Noted even for a value of 0, so "--check --brightness 0" is refused like any other
      // correction.
      if (correction.empty()) correction = name;
      if (tone_option.empty()) tone_option = name;
    } else if (name == "--scale") {
      const auto v = value(name);
      if (!v) return result;
      const Result<ScaleFunction> function = ParseScaleFunction(*v);
      if (!function.ok()) return fail("option --scale: " + function.status().reason());
      // Starts with the default limits. A second --scale replaces the function but does not lose
      // limits already read, which are held in `limits`.
      o.scale = DisplayScale{*function, {}};
      if (correction.empty()) correction = name;
    } else if (name == "--limits") {
      const auto v = value(name);
      if (!v) return result;
      const Result<ScaleLimits> parsed = ParseScaleLimits(*v);
      if (!parsed.ok()) return fail("option --limits: " + parsed.status().reason());
      limits = *parsed;
      if (correction.empty()) correction = name;
    } else if (arg == "--label") {
      label = true;
    } else if (arg == "--check") {
      check = true;
    } else if (arg == "--index") {
      index = true;
    } else if (arg == "--jsonl") {
      o.json_lines = true;
    } else if (arg == "-h" || arg == "--help") {
      // Just noted, and the loop goes on: an unknown option later on the line is still an error,
      // even after --help.
      help = true;
    } else if (arg == "--version") {
      version = true;
    } else {
      bool found = false;
      for (const SwitchOption& s : kSwitchOptions) {
        if (arg == s.name) {
          o.switches[s.index] = 1;
          if (correction.empty()) correction = s.name;
          // Of the switches, --stretch alone conflicts with a scale; the others can be combined
          // with one.
          if (s.index == Stretch && tone_option.empty()) tone_option = s.name;
          found = true;
        }
      }
      if (!found) return fail("unknown option " + Quoted(arg));
    }
  }

  // Comes before the checks below, so --help works without an input file and beside options that
  // exclude each other. It also wins over --version.
  if (help) {
    o.mode = Mode::kHelp;
    return result;
  }
  if (version) {
    o.mode = Mode::kVersion;
    return result;
  }
  if (label && check) return fail("--label and --check cannot be used together");
  // The line above has ruled out --label with --check, so at most one of the two is set and the
  // message names the right one.
  if (index && (label || check)) {
    return fail(std::string(label ? "--label" : "--check") + " and --index cannot be used together");
  }
  if (label || check || index) {
    const std::string mode = label ? "--label" : check ? "--check" : "--index";
    if (o.output) return fail(mode + " writes no files; drop --output");
    if (!format_option.empty()) return fail(mode + " writes no files; drop " + std::string(format_option));
    // --scale and --limits were noted as corrections too, so these modes refuse them here, before
    // the checks on how the two go together.
    if (!correction.empty()) return fail(mode + " applies no corrections; drop " + std::string(correction));
  }
  if (o.json_lines && !index) return fail("--jsonl goes with --index");
  if (limits && !o.scale) return fail("--limits goes with --scale");
  if (o.scale && !tone_option.empty()) {
    return fail("--scale takes the place of --stretch, --brightness and --contrast; drop " +
                std::string(tone_option));
  }
  // Without --limits the scale keeps its default limits.
  if (o.scale && limits) o.scale->limits = *limits;
  if (o.inputs.empty()) return fail("no input file");
  // At most one of the three flags is set by now, so the order of the tests does not matter.
  o.mode = label ? Mode::kLabel : check ? Mode::kCheck : index ? Mode::kIndex : Mode::kConvert;
  return result;
}

std::string UsageHint() {
  return std::string("Usage: ") + kProgramName + " [OPTIONS] FILE.imq...\n" + "Try '" +
         kProgramName + " --help' for more information.\n";
}

// The raw string goes out as typed, line breaks and columns included, with the list from
// FormatHelp set in the middle. The bounds 256 and 1000, the index columns and the state words are
// typed by hand, so they must be changed along with kMaxJobs, kMaxPresses, kIndexColumns and the
// words ReadIndexRow gives. The column list is broken over two lines here, while CsvHeader prints
// it on one.
std::string HelpText() {
  return std::string("Usage: ") + kProgramName + R"( [OPTIONS] FILE.imq...
Convert Viking Orbiter and Voyager .imq pictures to BMP, PNG or PGM, as the
viewer shows them, or to PDS3, FITS or TIFF for science tools.

An option's value is the next argument or attached to it: -o out.png, -oout.png,
--output out.png, --output=out.png. Every argument after -- is a file.

Output:
  -o, --output PATH     output file for one input, or an existing directory for
                        several (default: next to each input, with the format's
                        extension)
  -f, --format FORMAT   one of (each file named with the extension shown):
)" + FormatHelp() + R"(
Corrections (each is off unless given; giving one turns it on, as ticking it in
the viewer's Options menu does for the next picture opened):
      --stretch         automatic contrast stretch
      --despeckle       remove specks
      --flip            flip vertically
      --rotate          turn by 180 degrees
      --invert          negative
      --half            half-size view on a grey field
      --quarter         quarter-size view on a grey field
      --missing-lines   fill missing pixels
      --brightness N    press "Brightness Up" N times, N from -1000 to 1000
                        (negative: "Brightness Down")
      --contrast N      press "Contrast Up" N times, N from -1000 to 1000
                        (negative: "Contrast Down")

Display scale (in place of --stretch, --brightness and --contrast, which it
refuses; it maps the samples after --missing-lines and --despeckle, and the
other corrections follow it):
      --scale FUNC      linear, log, sqrt, squared, asinh or equalize, from 0 at
                        the low limit to 255 at the high one
      --limits RANGE    minmax (the default), zscale, P% with P from 90 to 99.9
                        (the levels that cut (100 - P) / 2 % off each end), or
                        LOW,HIGH; samples of 0 stay 0 and are not counted

Instead of converting (no files are written, so --output, --format, the
corrections and the scale are refused; --label, --check and --index exclude
each other):
      --label           print each file's label lines
      --check           compare the sum of the decoded samples with the label's
                        CHECKSUM, and warn of damage as a conversion would
      --index           print one CSV row of facts per file (see below)
      --jsonl           with --index, one JSON object per line instead of CSV

Other:
  -j, --jobs N          files converted at once, N from 1 to 256
                        (default: the number of cores)
  -h, --help            show this help
      --version         show the version

A file that is damaged or not a PDS image is still converted, with one warning
line naming it and what is wrong: no PDS label, a layout in a Viking label that
cannot be used, the file ending before the last image line, image records
shorter or longer than their line, a sample sum that differs from the label's
CHECKSUM. A file whose label declares a picture this program does not read
(another encoding, samples other than 8-bit unsigned integers, or a layout of
its own that cannot be used) is refused.

--index prints the header
  file,kind,spacecraft,target,image_id,image_time,filter,exposure_s,lines,
  samples,label_checksum,sample_sum,state
then one row per file in the order given (RFC 4180 quoting). Label values are
written without quotes or units; kind is viking, voyager or unknown; sample_sum
is the sum of the decoded samples. state is ok, or the first problem:
  no-label, bad-layout, truncated, short-records, long-records,
  checksum-mismatch (the file is read all the same), or why it was not read:
  missing, directory, not-a-file, no-permission, cannot-open, read-error,
  empty, unsupported (another encoding or sample type), bad-layout (a layout
  that cannot be used, in a label that is not Viking's), bad-histogram (no
  Huffman code can be built), out-of-memory.
The exit status is then 1 when some file was not read, and 3 when every file
was read but some state is not ok.

Exit status: 0 when every file succeeded; 1 when any failed, or with --check
when a sum differed from the label's CHECKSUM or the CHECKSUM is not a number
(a label without CHECKSUM is no failure); 2 for a usage error; 3 when every
file was converted or checked but some with warnings.
)";
}

}  // namespace tessaroy::cli
