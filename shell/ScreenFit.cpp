#include "shell/ScreenFit.h"

#include <algorithm>

QRect WholeOnScreen(const QRect& wanted, const QMargins& frame, const QRect& available) {
  const QRect room = available.marginsRemoved(frame);
  if (room.isEmpty() || room.contains(wanted)) return wanted;
  const int width = std::min(wanted.width(), room.width());
  const int height = std::min(wanted.height(), room.height());
  // Moved in as little as it takes: right or down first, then left or up.
  const int x = std::clamp(wanted.x(), room.left(), room.left() + room.width() - width);
  const int y = std::clamp(wanted.y(), room.top(), room.top() + room.height() - height);
  return {x, y, width, height};
}
