// The main window the widget tests and the viewer benchmarks drive: the real TMainForm with
// its dialogs answered by the test (FakeDialogs), so that Open, Save and Print run without a
// person at the screen.
#pragma once

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QString>

#include <memory>
#include <string>

#include "shell/MDIChild.h"
#include "shell/MainUnit.h"
#include "support/test_data.h"
#include "tests/shell/controls.h"
#include "tests/shell/fake_dialogs.h"

struct Viewer {
  std::unique_ptr<TMainForm> form = std::make_unique<TMainForm>();
  FakeDialogs* dialogs = nullptr;

  Viewer() {
    auto fake = std::make_unique<FakeDialogs>();
    dialogs = fake.get();
    form->SetDialogProvider(std::move(fake));
  }
  ~Viewer() {
    form.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  Viewer(const Viewer&) = delete;
  Viewer& operator=(const Viewer&) = delete;

  // The action named `name` (Open1, ToolButton12, ...).
  QAction* Action(const char* name) const { return Control(*form, name); }

  // Opens `path` through the Open command; true when an image window is open afterwards.
  bool OpenPath(const QString& path) {
    dialogs->open_answer = path;
    Action("Open1")->trigger();
    return form->Child() != nullptr;
  }
  // Opens samples/<name> through the Open command; true when a picture is shown.
  bool Open(const std::string& name) {
    return OpenPath(QString::fromStdString(tessaroy::testing::SamplePath(name))) &&
           !form->Child()->FrameBytes().isEmpty();
  }
  // Closes the image window, if one is open, and lets it go.
  void CloseChild() {
    if (form->Child() != nullptr) form->Child()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // What the image window shows; empty without one.
  QByteArray Frame() const { return form->Child() ? form->Child()->FrameBytes() : QByteArray(); }
  QImage Picture() const { return form->Child() ? form->Child()->Picture() : QImage(); }
  QString Caption() const { return form->Child() ? form->Child()->windowTitle() : QString(); }
  // Every error the window reported, for a message.
  std::string Errors() const { return dialogs->errors.join(' ').toStdString(); }
};
