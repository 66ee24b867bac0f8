// Handlers of the switch and adjustment buttons, "Original Image", the Options items, Save,
// Print Setup, Print, Image Info and About.
#include <QAction>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QtPrintSupport/qtprintsupportglobal.h>

#if QT_CONFIG(printer)
#include <QPrinter>
#endif

#include "shell/About.h"
#include "shell/FrameFile.h"
#include "shell/InfoUnit.h"
#include "shell/MDIChild.h"
#include "shell/MainUnit.h"
#include "shell/PrintLayout.h"

using tessaroy::FilterIndex;

namespace {

const QString kSaveTitle = QStringLiteral("Save image");
// Two entries, both for *.bmp: one described by its pattern, one as "Bitmaps (*.bmp)".
const QString kSaveFilter = QStringLiteral("*.bmp (*.bmp);;Bitmaps (*.bmp)");
const QString kSaveSuffix = QStringLiteral("bmp");

#if QT_CONFIG(printer)
QString PrinterTarget(const QPrinter& printer) {
  return printer.outputFileName().isEmpty() ? printer.printerName() : printer.outputFileName();
}

// Ends the print job on every way out of Print1Click.
class PrintJob {
 public:
  explicit PrintJob(QPrinter& printer) : started_(painter_.begin(&printer)) {}
  ~PrintJob() {
    if (painter_.isActive()) painter_.end();
  }
  PrintJob(const PrintJob&) = delete;
  PrintJob& operator=(const PrintJob&) = delete;

  bool started() const { return started_; }
  QPainter& painter() { return painter_; }
  bool End() { return painter_.end(); }

 private:
  QPainter painter_;
  bool started_;
};
#endif

}  // namespace

// ---- Switch buttons ---------------------------------------------------------------------

void TMainForm::ToggleSwitch(FilterIndex which) {
  RerenderImage([this, which] { image_.ToggleFilter(which); });
  switch_buttons_[which]->setChecked(image_.FilterFlags[which] != 0);
}

void TMainForm::ToolButton10Click() { ToggleSwitch(tessaroy::Flip); }
void TMainForm::ToolButton12Click() { ToggleSwitch(tessaroy::Despeckle); }
void TMainForm::ToolButton13Click() { ToggleSwitch(tessaroy::Stretch); }
void TMainForm::ToolButton18Click() { ToggleSwitch(tessaroy::MissingLines); }
void TMainForm::ToolButton19Click() { ToggleSwitch(tessaroy::Invert); }
void TMainForm::ToolButton30Click() { ToggleSwitch(tessaroy::Half); }
void TMainForm::ToolButton32Click() { ToggleSwitch(tessaroy::Quarter); }
void TMainForm::ToolButton33Click() { ToggleSwitch(tessaroy::Rotate); }

// ---- Adjustment buttons -----------------------------------------------------------------

void TMainForm::ToolButton20Click() { RerenderImage([this] { image_.StepBrightness(-1); }); }
void TMainForm::ToolButton21Click() { RerenderImage([this] { image_.StepBrightness(+1); }); }
void TMainForm::ToolButton27Click() { RerenderImage([this] { image_.StepContrast(-1); }); }
void TMainForm::ToolButton28Click() { RerenderImage([this] { image_.StepContrast(+1); }); }

// ---- "Original Image" -------------------------------------------------------------------

void TMainForm::ToolButton9Click() {
  bool shown = true;
  const tessaroy::Status status =
      image_.OriginalImageDisplay([this, &shown](std::span<const uint8_t> frame) { shown = ShowFrame(frame); });
  // The buttons show the switches as the operation left them, even after a failure.
  ShowSwitchButtons(image_.FilterFlags);
  if (!status.ok() || !shown) ReportShowFailure(CurrentPath(), status);
}

// ---- Options ----------------------------------------------------------------------------

void TMainForm::ToggleDefault(QAction* item, FilterIndex which) {
  auto& flag = image_.DefaultFilterFlags[which];
  flag = flag != 0 ? 0 : 1;
  item->setChecked(flag != 0);
}

void TMainForm::Atostretch1Click() { ToggleDefault(Atostretch1, tessaroy::Stretch); }
void TMainForm::Addmissinglines1Click() { ToggleDefault(Addmissinglines1, tessaroy::MissingLines); }
void TMainForm::Despeckleon1Click() { ToggleDefault(Despeckleon1, tessaroy::Despeckle); }
void TMainForm::FlipVertically1Click() { ToggleDefault(FlipVertically1, tessaroy::Flip); }
void TMainForm::Invert1Click() { ToggleDefault(Invert1, tessaroy::Invert); }
void TMainForm::Minimize1Click() { ToggleDefault(Minimize1, tessaroy::Half); }
void TMainForm::Minimize141Click() { ToggleDefault(Minimize141, tessaroy::Quarter); }
void TMainForm::Rotate1Click() { ToggleDefault(Rotate1, tessaroy::Rotate); }

// ---- Save -------------------------------------------------------------------------------

void TMainForm::SaveAs1Click() {
  if (!child_) return;
  const QString path = dialogs_->SaveFileName(this, kSaveTitle, kSaveFilter, kSaveSuffix, true);
  if (path.isEmpty()) return;
  // A timed scan goes on behind the dialog: save the frame shown now, if a window still is.
  const QByteArray bmp = child_ ? child_->FrameBytes() : QByteArray();
  if (bmp.isEmpty()) {
    ReportFailure(tr("Cannot save"), path, tr("no picture is shown"));
    return;
  }
  QString reason;
  if (!WriteFrameFile(path, bmp, reason)) ReportFailure(tr("Cannot save"), path, reason);
}

// ---- Print Setup and Print --------------------------------------------------------------

#if QT_CONFIG(printer)
QPrinter& TMainForm::Printer() {
  // Printer pixels, so a page wider than the picture takes it at the full page width.
  if (!printer_) printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
  return *printer_;
}
#endif

void TMainForm::PrintSetup1Click() {
#if QT_CONFIG(printdialog)
  dialogs_->RunPageSetup(this, Printer());
#endif
}

void TMainForm::Print1Click() {
#if QT_CONFIG(printdialog)
  if (!child_) return;
  QPrinter& printer = Printer();
  if (!dialogs_->RunPrintDialog(this, printer)) return;
  if (!child_ || child_->Picture().isNull()) {
    ReportFailure(tr("Cannot print"), PrinterTarget(printer), tr("no picture is shown"));
    return;
  }
  // Printed as 32-bit RGB, each grey level in all three channels, as Save writes it.
  const QImage picture = child_->Picture().convertToFormat(QImage::Format_RGB32);

  PrintJob job(printer);
  if (!job.started()) {
    ReportFailure(tr("Cannot print"), PrinterTarget(printer), tr("the print job could not be started"));
    return;
  }
  const PrintTarget target = PrintRectangle(picture.width(), picture.height(), printer.width(), printer.height());
  // The grey levels are measurements: keep them exact instead of letting the print path
  // compress the picture lossily.
  job.painter().setRenderHint(QPainter::LosslessImageRendering);
  job.painter().drawImage(QRect(0, 0, target.width, target.height), picture);
  if (!job.End()) {
    ReportFailure(tr("Cannot print"), PrinterTarget(printer), tr("the print job could not be finished"));
  }
#endif
}

// ---- Info and About ---------------------------------------------------------------------

void TMainForm::ToolButton29Click() { dialogs_->ShowModal(*InfoBox); }
void TMainForm::About1Click() { dialogs_->ShowModal(*AboutBox); }
void TMainForm::HelpAboutBtnClick() { dialogs_->ShowModal(*AboutBox); }
