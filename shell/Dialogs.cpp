#include "shell/Dialogs.h"

#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QtPrintSupport/qtprintsupportglobal.h>

#if QT_CONFIG(printdialog)
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#endif

QFileDialog* CreateOpenDialog(QWidget* parent, const QString& filter, const QString& proposed) {
  auto* dialog = new QFileDialog(parent);
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  dialog->setFileMode(QFileDialog::ExistingFile);
  // Qt's own dialog matches the filter's pattern without regard to letter case (the files
  // come as .IMQ as often as .imq); a platform dialog may not.
  dialog->setOption(QFileDialog::DontUseNativeDialog, true);
  dialog->setNameFilter(filter);
  // Qt collapses runs of blanks in a filter's text; show the description as written. The
  // pattern itself is still taken from the filter list, which is unchanged.
  if (auto* types = dialog->findChild<QComboBox*>("fileTypeCombo"); types != nullptr && types->count() == 1)
    types->setItemText(0, filter);
  dialog->setSizeGripEnabled(true);
  if (!proposed.isEmpty()) {
    const QFileInfo info(proposed);
    dialog->setDirectory(info.absolutePath());
    dialog->selectFile(info.fileName());
  }
  return dialog;
}

QString QtDialogProvider::OpenFileName(QWidget* parent, const QString& filter,
                                       const QString& proposed) {
  QPointer<QFileDialog> dialog = CreateOpenDialog(parent, filter, proposed);
  QString chosen;
  if (dialog->exec() == QDialog::Accepted && !dialog->selectedFiles().isEmpty())
    chosen = dialog->selectedFiles().constFirst();
  delete dialog;
  return chosen;
}

QString QtDialogProvider::SaveFileName(QWidget* parent, const QString& title, const QString& filter,
                                       const QString& default_suffix, bool confirm_overwrite) {
  QFileDialog dialog(parent, title);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setOption(QFileDialog::DontConfirmOverwrite, !confirm_overwrite);
  dialog.setNameFilter(filter);
  dialog.setDefaultSuffix(default_suffix);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().constFirst();
}

bool QtDialogProvider::RunPrintDialog(QWidget* parent, QPrinter& printer) {
#if QT_CONFIG(printdialog)
  QPrintDialog dialog(&printer, parent);
  return dialog.exec() == QDialog::Accepted;
#else
  Q_UNUSED(parent);
  Q_UNUSED(printer);
  return false;
#endif
}

bool QtDialogProvider::RunPageSetup(QWidget* parent, QPrinter& printer) {
#if QT_CONFIG(printdialog)
  QPageSetupDialog dialog(&printer, parent);
  return dialog.exec() == QDialog::Accepted;
#else
  Q_UNUSED(parent);
  Q_UNUSED(printer);
  return false;
#endif
}

void QtDialogProvider::ShowModal(QDialog& dialog) { dialog.exec(); }

void QtDialogProvider::ErrorMessage(QWidget* parent, const QString& title, const QString& text) {
  QMessageBox::critical(parent, title, text);
}
