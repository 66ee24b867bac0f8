// Where a top-level window goes on a screen too small for it. The windows keep their
// sizes and places wherever they fit; on a small screen (or at a large display scale) a
// window is moved, and made smaller only as far as it must be, so that all of it, its
// frame included, can be seen.
#pragma once

#include <QMargins>
#include <QRect>

// `wanted` (the window's client rectangle) moved and cut so that it and its `frame` lie
// inside `available`; `wanted` itself when they already do. A window larger than the
// screen takes all of the screen's width or height.
QRect WholeOnScreen(const QRect& wanted, const QMargins& frame, const QRect& available);
