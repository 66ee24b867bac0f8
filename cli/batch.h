// The whole program behind main(): parse, plan the outputs, run the files on worker
// threads and report. Streams are parameters so that tests can read what it prints.
#pragma once

#include <ostream>
#include <span>
#include <string_view>

#include "cli/options.h"

namespace tessaroy::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;
// Every file done, but at least one damaged or foreign (its warning names the problem).
inline constexpr int kExitWarnings = 3;

// Parses `args` (without the program name) and runs them. `show_progress` draws a bar on
// `err` when several files are given; main() sets it when standard error is a terminal.
// `out_is_terminal` makes an index on `out` show control characters and bytes that are not
// UTF-8 harmlessly, as every other output is; written elsewhere, an index keeps them.
int RunProgram(std::span<const std::string_view> args, std::ostream& out, std::ostream& err,
               bool show_progress, bool out_is_terminal = false);

}  // namespace tessaroy::cli
