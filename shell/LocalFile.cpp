#include "shell/LocalFile.h"

#include <QCoreApplication>
#include <QUtf8StringView>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace {

// A byte that is not UTF-8 is always 0x80 or above, so it lands in U+DC80..U+DCFF.
constexpr char16_t kEscapeBase = 0xDC00;

bool IsEscape(const QString& text, qsizetype i) {
  const QChar c = text[i];
  if (c.unicode() < 0xDC80 || c.unicode() > 0xDCFF) return false;
  // The low half of a pair is a real character, not an escaped byte.
  return i == 0 || !text[i - 1].isHighSurrogate();
}

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Length of the valid UTF-8 sequence at the start of `bytes` (`size` > 0 of them), or 0.
// Overlong forms, surrogates and code points above U+10FFFF are not valid.
qsizetype Utf8SequenceLength(const unsigned char* bytes, qsizetype size) {
  const unsigned char lead = bytes[0];
  if (lead < 0x80) return 1;
  qsizetype length = 0;
  unsigned char low = 0x80;  // bounds of the second byte
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (size < length || bytes[1] < low || bytes[1] > high) return 0;
  for (qsizetype i = 2; i < length; ++i)
    if (!IsContinuation(bytes[i])) return 0;
  return length;
}

QString SystemReason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

bool IsRegular(const struct stat& info, QString& reason) {
  if (S_ISREG(info.st_mode)) return true;
  // The words QFile uses for a folder, as the viewer always said.
  reason = S_ISDIR(info.st_mode) ? QCoreApplication::translate("QIODevice", "file to open is a directory")
                                 : QCoreApplication::translate("LocalFile", "not a regular file");
  return false;
}

}  // namespace

QByteArray NativePath(const QString& path) {
  QByteArray bytes;
  qsizetype plain_from = 0;  // start of the run of ordinary characters not yet converted
  for (qsizetype i = 0; i < path.size(); ++i) {
    if (!IsEscape(path, i)) continue;
    bytes += QFile::encodeName(path.mid(plain_from, i - plain_from));
    bytes += static_cast<char>(path[i].unicode() - kEscapeBase);
    plain_from = i + 1;
  }
  if (plain_from == 0) return QFile::encodeName(path);
  return bytes + QFile::encodeName(path.mid(plain_from));
}

QString PathFromNative(const QByteArray& bytes) {
  if (QUtf8StringView(bytes).isValidUtf8()) return QFile::decodeName(bytes);
  QString path;
  path.reserve(bytes.size());
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
  qsizetype plain_from = 0;
  qsizetype i = 0;
  while (i < bytes.size()) {
    const qsizetype length = Utf8SequenceLength(data + i, bytes.size() - i);
    if (length > 0) {
      i += length;
      continue;
    }
    path += QFile::decodeName(bytes.mid(plain_from, i - plain_from));
    path += QChar(static_cast<char16_t>(kEscapeBase + data[i]));
    plain_from = ++i;
  }
  return path + QFile::decodeName(bytes.mid(plain_from));
}

QString ShownPath(const QString& path) {
  QString shown = path;
  for (qsizetype i = 0; i < shown.size(); ++i)
    if (IsEscape(path, i)) shown[i] = QChar::ReplacementCharacter;
  return shown;
}

bool OpenRegularFile(const QString& path, QFile& file, QString& reason) {
  const QByteArray native = NativePath(path);
  // Looked at before it is opened: opening a pipe or a device can wait, or act.
  struct stat info {};
  if (::stat(native.constData(), &info) != 0) {
    reason = SystemReason(errno);
    return false;
  }
  if (!IsRegular(info, reason)) return false;

  // It may have been replaced since: O_NONBLOCK keeps the open of a pipe from waiting for
  // a writer, and the descriptor itself is checked again.
  const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    reason = SystemReason(errno);
    return false;
  }
  const auto refuse = [fd](QString text, QString& into) {
    ::close(fd);
    into = std::move(text);
    return false;
  };
  if (::fstat(fd, &info) != 0) return refuse(SystemReason(errno), reason);
  QString not_regular;
  if (!IsRegular(info, not_regular)) return refuse(not_regular, reason);
  // A regular file's reads never wait anyway; they go back to the ordinary mode.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags == -1 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == -1) return refuse(SystemReason(errno), reason);
  if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) return refuse(file.errorString(), reason);
  return true;
}

qint64 ReadInto(QFile& file, std::span<uint8_t> into, QString& error) {
  const qint64 wanted = std::min<qint64>(file.size(), static_cast<qint64>(into.size()));
  qint64 got = 0;
  while (got < wanted) {
    const qint64 n = file.read(reinterpret_cast<char*>(into.data()) + got, wanted - got);
    if (n <= 0) break;
    got += n;
  }
  if (got != wanted) {
    error = file.error() != QFileDevice::NoError
                ? file.errorString()
                : QCoreApplication::translate("LocalFile", "the file ended before its expected size");
  }
  return got;
}
