// Where the pointer is, to the device pixel.
//
// At a display scale other than 1, Qt hands pointer events over in logical pixels rounded
// to whole ones: on X at a scale of 2, device x 301 arrives as logical 151, the same as
// 302, so a position taken from an event cannot name every device pixel. On X the server
// is asked where the pointer is; elsewhere the caller's logical position is all there is.
#pragma once

#include <optional>

#include <QPoint>

class QWidget;

// The device pixel of the surface of `top` (a top-level widget) that the pointer is on,
// counted from the surface's top-left corner, as the window system tells it exactly (X);
// nullopt where it cannot (other platforms, no window yet, another screen).
std::optional<QPoint> DevicePointerIn(const QWidget& top);
