// The one dialog provider of the viewer's tests and benchmarks: every dialog answers from
// the test, and every call is recorded so the test can check what was asked.
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

#include "shell/Dialogs.h"

struct OpenDialogCall {
  QString filter;
  QString proposed;
};

struct ExportDialogCall {
  QString title;
  QStringList filters;
  QStringList suffixes;
  QString proposed;
};

struct SaveDialogCall {
  QString title;
  QString filter;
  QString default_suffix;
  bool confirm_overwrite = false;
};

class FakeDialogs final : public DialogProvider {
 public:
  QString open_answer;  // empty: the user cancels
  QString save_answer;  // empty: the user cancels
  ExportTarget export_answer;  // an empty path: the user cancels
  std::function<bool(QPrinter&)> print_answer;  // unset: the user cancels
  std::function<bool(QPrinter&)> page_setup_answer;

  std::vector<OpenDialogCall> open_calls;
  std::vector<SaveDialogCall> save_calls;
  std::vector<ExportDialogCall> export_calls;
  int print_dialogs = 0;
  int page_setups = 0;
  std::vector<QDialog*> shown;  // the program's own dialogs, in the order shown
  QStringList errors;           // the texts of the error reports

  QString OpenFileName(QWidget*, const QString& filter, const QString& proposed) override {
    open_calls.push_back({filter, proposed});
    return open_answer;
  }
  QString SaveFileName(QWidget*, const QString& title, const QString& filter, const QString& default_suffix,
                       bool confirm_overwrite) override {
    save_calls.push_back({title, filter, default_suffix, confirm_overwrite});
    return save_answer;
  }
  ExportTarget ExportFileName(QWidget*, const QString& title, const QStringList& filters,
                              const QStringList& suffixes, const QString& proposed) override {
    export_calls.push_back({title, filters, suffixes, proposed});
    return export_answer;
  }
  bool RunPrintDialog(QWidget*, QPrinter& printer) override {
    ++print_dialogs;
    return print_answer && print_answer(printer);
  }
  bool RunPageSetup(QWidget*, QPrinter& printer) override {
    ++page_setups;
    return page_setup_answer && page_setup_answer(printer);
  }
  void ShowModal(QDialog& dialog) override { shown.push_back(&dialog); }
  void ErrorMessage(QWidget*, const QString&, const QString& text) override { errors.append(text); }
};
