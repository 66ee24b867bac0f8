// Beside the designed commands: the Scale dock, File > Export... and File > Copy.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QMenu>

#include "shell/Export.h"
#include "shell/MDIChild.h"
#include "shell/MainUnit.h"
#include "shell/ScalePanel.h"

// ---- Scale ------------------------------------------------------------------------------

void TMainForm::CreateScalePanel() {
  scale_panel_ = new TScalePanel(this);
  addDockWidget(Qt::RightDockWidgetArea, scale_panel_);
  scale_panel_->hide();
  QAction* toggle = scale_panel_->toggleViewAction();
  findChild<QMenu*>("ViewMenu")->addAction(toggle);
  // Chosen from the menu, the dock takes the keyboard focus, so its controls are reached
  // without the mouse.
  connect(toggle, &QAction::triggered, scale_panel_, [this](bool shown) {
    if (shown) scale_panel_->FocusFirstControl();
  });
  connect(this, &TMainForm::FileShown, scale_panel_,
          [this](const tessaroy::ImageState& state, const tessaroy::FileReport&, const BrowseState&) {
            shown_path_ = CurrentPath();
            scale_panel_->ShowFile(state.picture());
          });
  connect(this, &TMainForm::DisplayShown, scale_panel_,
          [this](TChild&, const tessaroy::ImageState& state) { scale_panel_->ShowDisplay(state); });
  connect(this, &TMainForm::PictureClosed, scale_panel_, &TScalePanel::Clear);
  connect(scale_panel_, &TScalePanel::scaleChanged, this, &TMainForm::ScaleChanged);
  // As the other docks: shown, it may make the window grow past the screen's edge.
  connect(scale_panel_, &QDockWidget::visibilityChanged, this, [this](bool visible) {
    if (visible) QMetaObject::invokeMethod(this, &TMainForm::KeepWholeOnScreen, Qt::QueuedConnection);
  });
}

void TMainForm::ScaleChanged() {
  const std::optional<tessaroy::DisplayScale> scale = scale_panel_->Scale();
  if (scale == image_.Scale) return;
  if (child_) {
    RerenderImage([this, scale] { image_.Scale = scale; });
  } else {
    image_.Scale = scale;
  }
  ShowToneCommands(child_ != nullptr);
}

void TMainForm::ShowToneCommands(bool image_shown) {
  const bool tones = image_shown && !image_.Scale;
  for (QAction* command : {ToolButton13, ToolButton20, ToolButton21, ToolButton27, ToolButton28}) {
    command->setEnabled(tones);
  }
}

// ---- Export and Copy --------------------------------------------------------------------

void TMainForm::Export1Click() {
  if (!child_ || image_.picture() == nullptr) return;
  const QString source = shown_path_;
  const QList<ExportChoice> choices = ExportChoices();
  QStringList filters;
  QStringList suffixes;
  for (const ExportChoice& choice : choices) {
    filters.append(choice.filter);
    suffixes.append(choice.suffix);
  }
  const DialogProvider::ExportTarget target =
      dialogs_->ExportFileName(this, tr("Export"), filters, suffixes, ProposedExportPath(source, ExportKind::kPng));
  if (target.path.isEmpty() || target.filter < 0 || target.filter >= choices.size()) return;
  // A timed scan goes on behind the dialog: export what is shown now, if a window still is.
  if (!child_) {
    ReportFailure(tr("Cannot export"), target.path, tr("no picture is shown"));
    return;
  }
  const QString reason =
      WriteExport(choices[target.filter].kind, target.path, image_, child_->Picture(), shown_path_);
  if (!reason.isEmpty()) ReportFailure(tr("Cannot export"), target.path, reason);
}

void TMainForm::Copy1Click() {
  if (!child_ || child_->Picture().isNull()) return;
  // A copy of its own: the window's picture lies over the frame, which the next display
  // replaces. One sample a pixel, whatever the screen's scale.
  QImage picture = child_->Picture().copy();
  picture.setDevicePixelRatio(1.0);
  QApplication::clipboard()->setImage(picture);
}
