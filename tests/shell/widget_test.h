// The base of every widget test class. Before the application starts, Qt's standard
// locations move into a folder for tests (~/.qttest), so what widgets remember (the file
// dialog's history) never lands in the user's own settings.
#pragma once

#include <QObject>
#include <QStandardPaths>

class WidgetTest : public QObject {
 public:
  // Called by QTEST_MAIN before the application is created.
  static void initMain() { QStandardPaths::setTestModeEnabled(true); }
};
