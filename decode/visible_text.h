// Text that came from a file or a file name, shown visibly: a label line, a fact, a
// CHECKSUM value or a path may hold control bytes. On a terminal they could retitle the
// window, write the clipboard or clear the screen; in a window they show as empty boxes or
// not at all. The converter prints, and the viewer shows, every such text in this form.
#pragma once

#include <string>
#include <string_view>

namespace tessaroy {

// `text` with every byte that a terminal could act on, or a window could not show, shown
// visibly instead:
// - control characters but newline and tab, and DEL, in caret notation (ESC as "^[",
//   carriage return as "^M", DEL as "^?");
// - C1 controls (U+0080 to U+009F, as UTF-8 or as single 8-bit bytes) and every byte that
//   is not part of valid UTF-8 as "\xHH", one per byte.
// Printable ASCII, newline, tab and valid UTF-8 of other characters stay as they are.
std::string VisibleText(std::string_view text);

}  // namespace tessaroy
