// QTemporaryDir cannot remove a name that is not UTF-8 (Qt's folder iterator skips it), so
// tests that make one remove it by its bytes. Declare the guard after the QTemporaryDir, so
// it runs first.
#pragma once

#include <QByteArray>
#include <QList>

#include <cstdio>
#include <utility>

class RemoveAtEnd {
 public:
  explicit RemoveAtEnd(QList<QByteArray> paths) : paths_(std::move(paths)) {}
  ~RemoveAtEnd() {
    for (const QByteArray& path : paths_) std::remove(path.constData());
  }
  RemoveAtEnd(const RemoveAtEnd&) = delete;
  RemoveAtEnd& operator=(const RemoveAtEnd&) = delete;

 private:
  QList<QByteArray> paths_;
};
