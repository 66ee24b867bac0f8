/*
 * Runs the viewer's modal dialogs and reduces their outcome to plain values: an empty path or
 * false stands for a cancel. The file dialogs use Qt's own widgets instead of the platform's,
 * which is what lets the code reach inner child widgets by their object names. A call blocks in
 * exec() until the user is done, and no state is kept between calls. Where Qt is built without
 * print dialogs, both print calls simply report a refusal.
 */
#include "shell/Dialogs.h"

#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QtPrintSupport/qtprintsupportglobal.h>

#include <algorithm>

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
  // An empty proposal leaves folder and name at Qt's defaults. Otherwise "/data/F429A13.IMQ" opens
  // /data with F429A13.IMQ selected; the folder is set first, because the bare name is looked up
  // in it.
  if (!proposed.isEmpty()) {
    const QFileInfo info(proposed);
    dialog->setDirectory(info.absolutePath());
    dialog->selectFile(info.fileName());
  }
  return dialog;
}

QString QtDialogProvider::OpenFileName(QWidget* parent, const QString& filter,
                                       const QString& proposed) {
  // exec() runs a nested event loop, in which the parent may be destroyed and take this dialog
  // with it. The QPointer is null then, exec() reports a rejection so that the dialog is not read,
  // and the delete below does nothing.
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
  // Qt's option is the negative one, so a wish to confirm clears it.
  dialog.setOption(QFileDialog::DontConfirmOverwrite, !confirm_overwrite);
  dialog.setNameFilter(filter);
  dialog.setDefaultSuffix(default_suffix);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().constFirst();
}

DialogProvider::ExportTarget QtDialogProvider::ExportFileName(QWidget* parent, const QString& title,
                                                             const QStringList& filters, const QStringList& suffixes,
                                                             const QString& proposed) {
  QFileDialog dialog(parent, title);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setNameFilters(filters);
  dialog.setDirectory(QFileInfo(proposed).absolutePath());
  dialog.selectFile(QFileInfo(proposed).fileName());
  // The first filter is the one selected at the start, so its suffix holds until another is
  // chosen. The handler below captures by reference, which works because exec() returns before
  // this function's arguments and dialog go away.
  if (!suffixes.isEmpty()) dialog.setDefaultSuffix(suffixes.constFirst());
  // Another filter: its suffix, in the name typed so far too.
  QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog, &filters, &suffixes](const QString& filter) {
    // The position in the list is what ties a filter to its suffix; a text that is not in the list
    // leaves name and suffix alone.
    const qsizetype index = filters.indexOf(filter);
    if (index < 0 || index >= suffixes.size()) return;
    dialog.setDefaultSuffix(suffixes[index]);
    // Qt has no public access to the name field. Without such a child only the default suffix
    // changes.
    auto* name = dialog.findChild<QLineEdit*>("fileNameEdit");
    if (name == nullptr || name->text().isEmpty()) return;
    const QFileInfo typed(name->text());
    // Only the last suffix is replaced: with "tif" chosen, "F429A13.old.png" becomes
    // "F429A13.old.tif", and "F429A13" becomes "F429A13.tif".
    name->setText(typed.completeBaseName() + '.' + suffixes[index]);
  });
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  // A filter text that is not found gives -1, raised to 0 here so that the caller gets the first
  // choice rather than an index outside its list.
  return {dialog.selectedFiles().constFirst(), std::max<int>(0, static_cast<int>(filters.indexOf(dialog.selectedNameFilter())))};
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
