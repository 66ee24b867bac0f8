/*
 * Carries an export from the dialog's choices through a proposed name to the written file.
 * WriteExport takes one of two routes by kind: the decoded samples held by the state, or the bytes
 * of the image on screen. Each route builds its own origin text, and both end in the same writer.
 * Failures come back as a text for the user, with an empty string for success.
 */
#include "shell/Export.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstring>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "cli/encoders.h"
#include "cli/science_formats.h"
#include "shell/LocalFile.h"

namespace {

using tessaroy::cli::OutputFormat;

QString Tr(const char* text) { return QCoreApplication::translate("Export", text); }

// Both PNG kinds leave the switch for the common return: they differ in the samples written, not
// in the file format.
OutputFormat FormatOf(ExportKind kind) {
  switch (kind) {
    case ExportKind::kTiff:
      return OutputFormat::kTiff;
    case ExportKind::kFits:
      return OutputFormat::kFits;
    case ExportKind::kPds:
      return OutputFormat::kPds;
    case ExportKind::kPng:
    case ExportKind::kShownPng:
      break;
  }
  return OutputFormat::kPng;
}

// Goes by the native bytes, so that a name that is not UTF-8 still reaches the file system as it
// is stored.
std::filesystem::path FileSystemPath(const QString& path) {
  const QByteArray bytes = NativePath(path);
  return std::filesystem::path(std::string(bytes.constData(), static_cast<size_t>(bytes.size())));
}

}  // namespace

QList<ExportChoice> ExportChoices() {
  return {
      {ExportKind::kPng, Tr("PNG, decoded picture (*.png)"), QStringLiteral("png")},
      {ExportKind::kTiff, Tr("TIFF, decoded picture (*.tif *.tiff)"), QStringLiteral("tif")},
      {ExportKind::kFits, Tr("FITS, decoded picture (*.fits *.fit)"), QStringLiteral("fits")},
      {ExportKind::kPds, Tr("PDS3, decoded picture (*.img)"), QStringLiteral("img")},
      {ExportKind::kShownPng, Tr("PNG, picture as shown (*.png)"), QStringLiteral("png")},
  };
}

QString ProposedExportPath(const QString& source_path, ExportKind kind) {
  // Inner dots stay in the base name: "a.b.imq" proposes "a.b.tif" for TIFF.
  const QFileInfo source(source_path);
  QString name = source.completeBaseName();
  // A source named just ".imq" has an empty base name, which would leave a proposal of nothing but
  // a suffix.
  if (name.isEmpty()) name = QStringLiteral("picture");
  // Keeps the two PNG kinds from proposing the same file.
  if (kind == ExportKind::kShownPng) name += QStringLiteral("-shown");
  for (const ExportChoice& choice : ExportChoices()) {
    if (choice.kind == kind) return source.dir().filePath(name + '.' + choice.suffix);
  }
  return source.dir().filePath(name);
}

QString WriteExport(ExportKind kind, const QString& path, const tessaroy::ImageState& state, const QImage& shown,
                    const QString& source_name) {
  const std::shared_ptr<const tessaroy::Picture>& picture = state.picture();
  // Checked ahead of both routes, as the shown frame's origin text is made from the decoded
  // picture too.
  if (picture == nullptr) return Tr("no picture is shown");
  const std::filesystem::path target = FileSystemPath(path);
  const std::filesystem::path source = FileSystemPath(source_name);
  tessaroy::Status status;
  try {
    if (kind != ExportKind::kShownPng) {
      // The samples are written as decoded, so no switches or adjustments are passed on.
      const tessaroy::cli::PictureOrigin origin =
          tessaroy::cli::LabelOrigin(picture->label, source.filename().string());
      status = tessaroy::cli::WritePicture(FormatOf(kind), picture->samples, picture->width, picture->height, target,
                                           origin);
    } else {
      // The copy below takes one byte for each sample, so an image of another format is turned
      // down just like an empty one.
      if (shown.isNull() || shown.format() != QImage::Format_Grayscale8) return Tr("no picture is shown");
      // The rows of a QImage may be padded: one sample after another here.
      const auto width = static_cast<size_t>(shown.width());
      std::vector<uint8_t> samples(width * static_cast<size_t>(shown.height()));
      for (int row = 0; row < shown.height(); ++row) {
        // A QImage that allocates its own rows aligns them to 4 bytes: a width of 798 is stored in
        // 800, of which 798 are copied.
        std::memcpy(samples.data() + static_cast<size_t>(row) * width, shown.constScanLine(row), width);
      }
      // What the state did to the picture, as the converter's options name it; a scale
      // stands in for the stretch and the steps.
      tessaroy::FilterSwitches switches = state.FilterFlags;
      // The state keeps brightness as an offset in sample units per step; the division gives the
      // number of steps back.
      int32_t brightness = state.BrightnessOffset / tessaroy::kBrightnessStep;
      int32_t contrast = state.ContrastStep;
      if (state.Scale) {
        // These are local copies, so the state keeps its own settings while the text leaves them
        // out.
        switches[tessaroy::Stretch] = 0;
        brightness = 0;
        contrast = 0;
      }
      const tessaroy::cli::PictureOrigin origin =
          tessaroy::cli::MakePictureOrigin(*picture, source, switches, brightness, contrast, state.Scale);
      status = tessaroy::cli::WritePicture(OutputFormat::kPng, samples, shown.width(), shown.height(), target, origin);
    }
  } catch (const std::bad_alloc&) {
    return Tr("there is not enough memory to write it");
  }
  if (status.ok()) return {};
  return QString::fromStdString(status.reason());
}
