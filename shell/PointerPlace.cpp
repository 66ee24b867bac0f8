/*
 * Asks the X server, over Qt's own connection, where the pointer is in the window and waits for
 * the reply; a build without XCB gives nullopt.
 */
#include "shell/PointerPlace.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <cstdlib>
#include <memory>

#if defined(TESSAROY_HAVE_XCB) && QT_CONFIG(xcb)
#include <xcb/xcb.h>
#endif

std::optional<QPoint> DevicePointerIn(const QWidget& top) {
#if defined(TESSAROY_HAVE_XCB) && QT_CONFIG(xcb)
  const auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  const QWindow* window = top.windowHandle();
  if (x11 == nullptr || window == nullptr || x11->connection() == nullptr) return std::nullopt;
  xcb_connection_t* connection = x11->connection();
  const xcb_query_pointer_cookie_t cookie = xcb_query_pointer(connection, static_cast<xcb_window_t>(window->winId()));
  // xcb allocates the reply with malloc and hands it to the caller, so free must release it.
  const std::unique_ptr<xcb_query_pointer_reply_t, decltype(&std::free)> reply(
      xcb_query_pointer_reply(connection, cookie, nullptr), &std::free);
  if (reply == nullptr || reply->same_screen == 0) return std::nullopt;
  // May lie outside the window, even below zero, when the pointer does.
  return QPoint(reply->win_x, reply->win_y);
#else
  Q_UNUSED(top);
  return std::nullopt;
#endif
}
