// Writing the shown frame to a file, all or nothing.
#pragma once

#include <QByteArray>
#include <QString>

// Writes `bytes` to `path` through a temporary file that replaces the target only once
// everything is on disk, so a failed save (read-only folder, full disk) leaves any existing
// file as it was. On failure returns false and sets `reason` to a sentence for the user.
bool WriteFrameFile(const QString& path, const QByteArray& bytes, QString& reason);
