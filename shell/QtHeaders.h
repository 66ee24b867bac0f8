// The Qt headers most of the viewer's sources include, compiled once as the viewer's and
// the widget tests' precompiled header: parsing them is most of the time each source takes
// to compile.
#pragma once

#include <QAction>
#include <QApplication>
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QPrinter>
#include <QStatusBar>
#include <QString>
#include <QStringList>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QWidget>
