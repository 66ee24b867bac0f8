#include "shell/FrameFile.h"

#include <QSaveFile>

bool WriteFrameFile(const QString& path, const QByteArray& bytes, QString& reason) {
  QSaveFile file(path);
  // Writing in place would destroy the old file when the disk fills up half-way.
  file.setDirectWriteFallback(false);
  if (!file.open(QIODevice::WriteOnly)) {
    reason = file.errorString();
    return false;
  }
  if (file.write(bytes) != bytes.size()) {
    reason = file.errorString();
    file.cancelWriting();
    return false;
  }
  if (!file.commit()) {
    reason = file.errorString();
    return false;
  }
  return true;
}
