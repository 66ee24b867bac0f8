// File > Export...: the decoded picture in the converter's formats, with the label's facts
// (PNG, TIFF, FITS, PDS3), or the frame as shown as PNG. The files are written by the
// converter's own writers (cli/encoders.h), all or nothing.
#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

#include "decode/picture.h"
#include "render/image_state.h"

// The choices of the export dialog, in the order of its filters.
enum class ExportKind { kPng, kTiff, kFits, kPds, kShownPng };

struct ExportChoice {
  ExportKind kind;
  QString filter;  // the dialog's filter: a description and its pattern
  QString suffix;  // without the dot
};

// Every choice, with translated descriptions.
QList<ExportChoice> ExportChoices();

// The path the dialog proposes for `kind`: the source's folder and base name with the
// kind's suffix ("F429A13.tif"; the frame as shown: "F429A13-shown.png").
QString ProposedExportPath(const QString& source_path, ExportKind kind);

// Writes `kind` to `path`: the decoded picture of `state`, or `shown` (the image window's
// picture) with what `state` did to it named in its text. `source_name` is the file the
// picture was decoded from. Empty on success; otherwise why not, for the user, and any
// file already at `path` is left as it was.
QString WriteExport(ExportKind kind, const QString& path, const tessaroy::ImageState& state, const QImage& shown,
                    const QString& source_name);
