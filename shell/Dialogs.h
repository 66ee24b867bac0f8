// Every modal interaction of the viewer goes through one small interface, so that widget
// tests can answer the dialogs without a screen or a timer poking at it.
#pragma once

#include <QString>
#include <QStringList>

class QDialog;
class QFileDialog;
class QPrinter;
class QWidget;

class DialogProvider {
 public:
  virtual ~DialogProvider() = default;

  // The open dialog: the chosen path, or an empty string when the user cancels.
  // `proposed` is the file name the dialog shows selected (the file last shown).
  virtual QString OpenFileName(QWidget* parent, const QString& filter, const QString& proposed) = 0;

  // The save dialog: the chosen path, or an empty string on cancel. `default_suffix` is
  // appended to a name typed without one; with `confirm_overwrite` an existing file is
  // only returned after the user agreed to replace it.
  virtual QString SaveFileName(QWidget* parent, const QString& title, const QString& filter,
                               const QString& default_suffix, bool confirm_overwrite) = 0;

  // The export dialog: a save dialog with `filters` to choose from, each with the suffix of
  // the same index in `suffixes` (given to a name typed without one, and put in place of
  // the name's suffix when another filter is chosen), starting at `proposed`. Asks before
  // replacing a file. The chosen path (empty on cancel) and the index of the filter chosen.
  struct ExportTarget {
    QString path;
    int filter = 0;
  };
  virtual ExportTarget ExportFileName(QWidget* parent, const QString& title, const QStringList& filters,
                                      const QStringList& suffixes, const QString& proposed) = 0;

  // Print dialog and page set-up on `printer`; true when the user accepted.
  virtual bool RunPrintDialog(QWidget* parent, QPrinter& printer) = 0;
  virtual bool RunPageSetup(QWidget* parent, QPrinter& printer) = 0;

  // Shows one of the program's own dialogs (About, Info) modally.
  virtual void ShowModal(QDialog& dialog) = 0;

  // The standard error report: a message box with a title and the failure's text.
  virtual void ErrorMessage(QWidget* parent, const QString& title, const QString& text) = 0;
};

// The real dialogs: QFileDialog, QPrintDialog, QPageSetupDialog and QMessageBox.
class QtDialogProvider : public DialogProvider {
 public:
  QString OpenFileName(QWidget* parent, const QString& filter, const QString& proposed) override;
  QString SaveFileName(QWidget* parent, const QString& title, const QString& filter,
                       const QString& default_suffix, bool confirm_overwrite) override;
  ExportTarget ExportFileName(QWidget* parent, const QString& title, const QStringList& filters,
                              const QStringList& suffixes, const QString& proposed) override;
  bool RunPrintDialog(QWidget* parent, QPrinter& printer) override;
  bool RunPageSetup(QWidget* parent, QPrinter& printer) override;
  void ShowModal(QDialog& dialog) override;
  void ErrorMessage(QWidget* parent, const QString& title, const QString& text) override;
};

// The open dialog as OpenFileName shows it, not yet run; exposed so that its filter can be
// checked against real folders.
QFileDialog* CreateOpenDialog(QWidget* parent, const QString& filter, const QString& proposed);
