// Handlers of the switch and adjustment buttons, "Original Image", the Options items, Save,
// Print Setup, Print, Image Info and About.
#include <QAction>
#include <QImage>
#include <QObject>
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

QString CurrentPath(TMainForm& form) {
  return form.Browse().CurrentFolder + form.Browse().CurrentFileName;
}

// A switch button: the change toggles its FilterFlags entry; the pressed state follows the
// entry afterwards, also when the display failed after the change.
void ToggleSwitch(TMainForm& form, QAction* button, FilterIndex which) {
  form.RerenderImage([&form, which] { form.State().ToggleFilter(which); });
  button->setChecked(form.State().FilterFlags[which] != 0);
}

// An Options item: only the default and the item's own check mark change.
void ToggleDefault(TMainForm& form, QAction* item, FilterIndex which) {
  auto& flag = form.State().DefaultFilterFlags[which];
  flag = flag != 0 ? 0 : 1;
  item->setChecked(flag != 0);
}

#if QT_CONFIG(printer)
// The printer the print and set-up dialogs work on. It lives as long as the main window,
// so the set-up made in one dialog applies to the following print jobs.
class PrinterSettings : public QObject {
 public:
  explicit PrinterSettings(QObject* owner) : QObject(owner) {}
  // Printer pixels, so a page wider than the picture takes it at the full page width.
  QPrinter printer{QPrinter::HighResolution};
};

QPrinter& FormPrinter(TMainForm& form) {
  for (QObject* child : form.children()) {
    if (auto* settings = dynamic_cast<PrinterSettings*>(child)) return settings->printer;
  }
  return (new PrinterSettings(&form))->printer;
}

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

void TMainForm::ToolButton10Click() { ToggleSwitch(*this, ToolButton10, tessaroy::Flip); }
void TMainForm::ToolButton12Click() { ToggleSwitch(*this, ToolButton12, tessaroy::Despeckle); }
void TMainForm::ToolButton13Click() { ToggleSwitch(*this, ToolButton13, tessaroy::Stretch); }
void TMainForm::ToolButton18Click() { ToggleSwitch(*this, ToolButton18, tessaroy::MissingLines); }
void TMainForm::ToolButton19Click() { ToggleSwitch(*this, ToolButton19, tessaroy::Invert); }
void TMainForm::ToolButton30Click() { ToggleSwitch(*this, ToolButton30, tessaroy::Half); }
void TMainForm::ToolButton32Click() { ToggleSwitch(*this, ToolButton32, tessaroy::Quarter); }
void TMainForm::ToolButton33Click() { ToggleSwitch(*this, ToolButton33, tessaroy::Rotate); }

// ---- Adjustment buttons -----------------------------------------------------------------

void TMainForm::ToolButton20Click() { RerenderImage([this] { State().StepBrightness(-1); }); }
void TMainForm::ToolButton21Click() { RerenderImage([this] { State().StepBrightness(+1); }); }
void TMainForm::ToolButton27Click() { RerenderImage([this] { State().StepContrast(-1); }); }
void TMainForm::ToolButton28Click() { RerenderImage([this] { State().StepContrast(+1); }); }

// ---- "Original Image" -------------------------------------------------------------------

void TMainForm::ToolButton9Click() {
  bool shown = true;
  const tessaroy::Status status =
      State().OriginalImageDisplay([this, &shown](std::span<const uint8_t> frame) { shown = ShowFrame(frame); });
  // The buttons show the switches as the operation left them, even after a failure.
  const auto& flags = State().FilterFlags;
  ToolButton13->setChecked(flags[tessaroy::Stretch] != 0);
  ToolButton12->setChecked(flags[tessaroy::Despeckle] != 0);
  ToolButton10->setChecked(flags[tessaroy::Flip] != 0);
  ToolButton33->setChecked(flags[tessaroy::Rotate] != 0);
  ToolButton18->setChecked(flags[tessaroy::MissingLines] != 0);
  ToolButton19->setChecked(flags[tessaroy::Invert] != 0);
  ToolButton30->setChecked(flags[tessaroy::Half] != 0);
  ToolButton32->setChecked(flags[tessaroy::Quarter] != 0);
  if (!status.ok()) {
    ReportFailure(QStringLiteral("Cannot show"), CurrentPath(*this), QString::fromStdString(status.reason()));
  } else if (!shown) {
    ReportFailure(QStringLiteral("Cannot show"), CurrentPath(*this),
                  QStringLiteral("the picture could not be shown"));
  }
}

// ---- Options ----------------------------------------------------------------------------

void TMainForm::Atostretch1Click() { ToggleDefault(*this, Atostretch1, tessaroy::Stretch); }
void TMainForm::Addmissinglines1Click() { ToggleDefault(*this, Addmissinglines1, tessaroy::MissingLines); }
void TMainForm::Despeckleon1Click() { ToggleDefault(*this, Despeckleon1, tessaroy::Despeckle); }
void TMainForm::FlipVertically1Click() { ToggleDefault(*this, FlipVertically1, tessaroy::Flip); }
void TMainForm::Invert1Click() { ToggleDefault(*this, Invert1, tessaroy::Invert); }
void TMainForm::Minimize1Click() { ToggleDefault(*this, Minimize1, tessaroy::Half); }
void TMainForm::Minimize141Click() { ToggleDefault(*this, Minimize141, tessaroy::Quarter); }
void TMainForm::Rotate1Click() { ToggleDefault(*this, Rotate1, tessaroy::Rotate); }

// ---- Save -------------------------------------------------------------------------------

void TMainForm::SaveAs1Click() {
  if (!Child()) return;
  const QString path = Dialogs().SaveFileName(this, kSaveTitle, kSaveFilter, kSaveSuffix, true);
  if (path.isEmpty()) return;
  // A timed scan goes on behind the dialog: save the frame shown now, if a window still is.
  TChild* child = Child();
  if (!child || child->FrameBytes().isEmpty()) {
    ReportFailure(QStringLiteral("Cannot save"), path, QStringLiteral("no picture is shown"));
    return;
  }
  QString reason;
  if (!WriteFrameFile(path, child->FrameBytes(), reason)) ReportFailure(QStringLiteral("Cannot save"), path, reason);
}

// ---- Print Setup and Print --------------------------------------------------------------

void TMainForm::PrintSetup1Click() {
#if QT_CONFIG(printdialog)
  Dialogs().RunPageSetup(this, FormPrinter(*this));
#endif
}

void TMainForm::Print1Click() {
#if QT_CONFIG(printdialog)
  if (!Child()) return;
  QPrinter& printer = FormPrinter(*this);
  if (!Dialogs().RunPrintDialog(this, printer)) return;
  TChild* child = Child();
  if (!child || child->Picture().isNull()) {
    ReportFailure(QStringLiteral("Cannot print"), PrinterTarget(printer), QStringLiteral("no picture is shown"));
    return;
  }
  const QImage picture = child->Picture();

  PrintJob job(printer);
  if (!job.started()) {
    ReportFailure(QStringLiteral("Cannot print"), PrinterTarget(printer), QStringLiteral("the print job could not be started"));
    return;
  }
  const PrintTarget target = PrintRectangle(picture.width(), picture.height(), printer.width(), printer.height());
  // The grey levels are measurements: keep them exact instead of letting the print path
  // compress the picture lossily.
  job.painter().setRenderHint(QPainter::LosslessImageRendering);
  job.painter().drawImage(QRect(0, 0, target.width, target.height), picture);
  if (!job.End()) {
    ReportFailure(QStringLiteral("Cannot print"), PrinterTarget(printer), QStringLiteral("the print job could not be finished"));
  }
#endif
}

// ---- Info and About ---------------------------------------------------------------------

void TMainForm::ToolButton29Click() {
  if (InfoBox) Dialogs().ShowModal(*InfoBox);
}

void TMainForm::About1Click() {
  if (AboutBox) Dialogs().ShowModal(*AboutBox);
}

void TMainForm::HelpAboutBtnClick() {
  if (AboutBox) Dialogs().ShowModal(*AboutBox);
}
