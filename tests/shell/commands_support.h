// Shared by the command, save and print widget tests: a dialog provider that answers from
// the test, and a main window with a sample picture open.
#pragma once

#include <QDialog>
#include <QImage>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "render/image_state.h"
#include "shell/Dialogs.h"
#include "shell/MDIChild.h"
#include "shell/MainUnit.h"
#include "support/test_data.h"

struct SaveDialogCall {
  QString title;
  QString filter;
  QString default_suffix;
  bool confirm_overwrite = false;
};

class FakeDialogs final : public DialogProvider {
 public:
  QString open_answer;  // empty: the user cancels
  QString save_answer;
  std::function<bool(QPrinter&)> print_answer;  // unset: the user cancels
  std::function<bool(QPrinter&)> page_setup_answer;

  std::vector<SaveDialogCall> save_calls;
  int print_dialogs = 0;
  int page_setups = 0;
  QStringList errors;
  std::vector<QDialog*> shown;

  QString OpenFileName(QWidget*, const QString&, const QString&) override { return open_answer; }
  QString SaveFileName(QWidget*, const QString& title, const QString& filter, const QString& default_suffix,
                       bool confirm_overwrite) override {
    save_calls.push_back({title, filter, default_suffix, confirm_overwrite});
    return save_answer;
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
  void ErrorMessage(QWidget*, const QString& title, const QString& text) override {
    errors.append(title + ": " + text);
  }
};

// A main window whose dialogs answer from the test.
struct Viewer {
  std::unique_ptr<TMainForm> form = std::make_unique<TMainForm>();
  FakeDialogs* dialogs = nullptr;

  Viewer() {
    auto fake = std::make_unique<FakeDialogs>();
    dialogs = fake.get();
    form->SetDialogProvider(std::move(fake));
  }

  // Opens samples/<name> through the Open command; true when a picture is shown.
  bool Open(const std::string& name) {
    dialogs->open_answer = QString::fromStdString(tessaroy::testing::SamplePath(name));
    form->Open1->trigger();
    return form->Child() != nullptr && !form->Child()->FrameBytes().isEmpty();
  }

  QByteArray Frame() const { return form->Child()->FrameBytes(); }
  QImage Picture() const { return form->Child()->Picture(); }
};

inline const char* const kSample = "F429A13.IMQ";

// The decoded picture of the sample, from the reference file: line 0 first.
inline std::vector<uint8_t> DecodedSample() {
  return tessaroy::testing::ReadBytes(tessaroy::testing::TestDataPath("F429A13.decoded.raw"));
}

// The frame the core renders for the sample with `setup` applied to a fresh state before
// the load (switches as Options defaults) and `change` after it.
inline QByteArray ReferenceFrame(const std::function<void(tessaroy::ImageState&)>& setup,
                                 const std::function<void(tessaroy::ImageState&)>& change = {}) {
  auto state = std::make_unique<tessaroy::ImageState>();
  state->PrepareLoad();
  if (setup) setup(*state);
  const std::vector<uint8_t> file = tessaroy::testing::ReadBytes(tessaroy::testing::SamplePath(kSample));
  QByteArray frame;
  auto keep = [&frame](std::span<const uint8_t> bytes) {
    frame = QByteArray(reinterpret_cast<const char*>(bytes.data()), tessaroy::kBmpFileBytes);
  };
  if (!state->LoadDisplay(file, {}, keep).ok()) return {};
  if (change && !state->RerenderDisplay([&] { change(*state); }, keep).ok()) return {};
  return frame;
}
