// Text that came from a file or a file name, made harmless for a terminal before it is
// printed: a label line, a CHECKSUM value or a path may hold escape sequences that retitle
// the window, write the clipboard or clear the screen.
#pragma once

#include <string>
#include <string_view>

namespace tessaroy::cli {

// `text` with every byte that a terminal could act on shown visibly instead:
// - control characters but newline and tab, and DEL, in caret notation (ESC as "^[",
//   carriage return as "^M", DEL as "^?");
// - C1 controls (U+0080 to U+009F, as UTF-8 or as single 8-bit bytes) and every byte that
//   is not part of valid UTF-8 as "\xHH", one per byte.
// Printable ASCII, newline, tab and valid UTF-8 of other characters stay as they are.
std::string TerminalSafe(std::string_view text);

}  // namespace tessaroy::cli
