// The main window's controls as tests reach them: by their object names, the names the
// design gives them, as a user reaches them by their captions.
#pragma once

#include <QAction>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QToolBar>
#include <QToolButton>
#include <QtGlobal>

// The child of `window` named `name`; a missing one ends the test program with its name.
template <typename T = QAction>
T* Control(const QObject& window, const char* name) {
  T* found = window.findChild<T*>(QString::fromLatin1(name));
  if (found == nullptr) qFatal("no control named %s", name);
  return found;
}

// The tool button on either row of the tool bar that shows the action named `name`.
inline QToolButton* ToolButtonFor(const QObject& window, const char* name) {
  QAction* action = Control(window, name);
  for (QToolBar* bar : window.findChildren<QToolBar*>()) {
    if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(action))) return button;
  }
  qFatal("no tool button for %s", name);
  return nullptr;
}

// One tick of the timed scan, at once instead of after its pause.
inline void ScanTick(QObject& window) {
  if (!QMetaObject::invokeMethod(&window, "Timer1Timer", Qt::DirectConnection)) qFatal("no Timer1Timer");
}
