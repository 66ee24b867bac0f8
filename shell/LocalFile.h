// File names as the file system holds them, and opening a file to read without waiting.
//
// A name is a string of bytes; most are UTF-8, but not all. Qt turns the bytes it cannot
// decode into U+FFFD, which no longer names the file, and its folder iterator skips such
// names. Here every byte that is not part of a valid UTF-8 sequence becomes one lone low
// surrogate U+DC80..U+DCFF in the QString, which valid UTF-8 never produces, so
// NativePath(PathFromNative(bytes)) == bytes for every name.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdint>
#include <span>

// The path a QString of PathFromNative (or any ordinary QString) stands for, as bytes.
QByteArray NativePath(const QString& path);

// `bytes` as a QString that NativePath turns back into the same bytes.
QString PathFromNative(const QByteArray& bytes);

// `path` for a person to read: each byte that is not UTF-8 shows as U+FFFD.
QString ShownPath(const QString& path);

// Opens the regular file at `path` for reading into `file`. Anything else (a pipe, a
// device, a socket, a folder) is refused at once and never waited on. On failure returns
// false and sets `reason` to a sentence for the user.
bool OpenRegularFile(const QString& path, QFile& file, QString& reason);

// Reads the open `file` into `into`: as many bytes as the file has, or as fit, in as many
// reads as it takes. Returns how many came; where fewer came than were wanted, sets `error`
// to a sentence for the user (the device's error, or that the file ended early).
qint64 ReadInto(QFile& file, std::span<uint8_t> into, QString& error);
