/*
 * Alternates a child window between its own picture and one decoded from a second file. Start
 * reads, decodes and renders the file with the shown picture's settings, hands the resulting frame
 * to the child and starts the timer; each tick then calls Turn, which swaps frame and title
 * together. Stop undoes this by putting back the first frame and title. The menu actions and the
 * timer share one interval, changed through SetIntervalMs.
 */
#include "shell/Blink.h"

#include <QAction>
#include <QActionGroup>
#include <QFileInfo>
#include <QMenu>
#include <QTimer>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "decode/picture.h"
#include "render/frame.h"
#include "shell/LocalFile.h"

namespace {

// `frame` cut or padded with black to width x height, from the top-left corner.
tessaroy::Frame FittedFrame(tessaroy::Frame frame, int32_t width, int32_t height) {
  // An equal size needs no copy. Otherwise only the overlap is copied onto black: an 800 x 800
  // frame fitted to 1204 x 1056 leaves 404 columns at the right and 256 rows at the bottom black.
  if (frame.width == width && frame.height == height) return frame;
  tessaroy::Frame fitted{width, height, std::vector<uint8_t>(size_t(width) * size_t(height), 0)};
  const int32_t columns = std::min(width, frame.width);
  for (int32_t row = 0; row < std::min(height, frame.height); ++row) {
    std::memcpy(fitted.pixels.data() + size_t(row) * size_t(width), frame.pixels.data() + size_t(row) * size_t(frame.width),
                size_t(columns));
  }
  return fitted;
}

}  // namespace

TBlink::TBlink(QObject* parent) : QObject(parent) {
  timer_ = new QTimer(this);
  timer_->setObjectName("BlinkTimer");
  timer_->setInterval(interval_ms_);
  connect(timer_, &QTimer::timeout, this, &TBlink::Turn);

  start_ = new QAction(tr("&Blink With Selected File"), this);
  start_->setObjectName("BlinkWith1");
  start_->setToolTip(tr("Blink the picture with the file selected in the Folder table"));
  start_->setEnabled(false);
  connect(start_, &QAction::triggered, this, &TBlink::startRequested);

  // Esc is the main window's one Esc key (which stops this too), shown beside the item: a
  // second shortcut for the key would make it ambiguous, and neither would act.
  stop_ = new QAction(tr("&Stop Blink") + '\t' + QKeySequence(Qt::Key_Escape).toString(QKeySequence::NativeText), this);
  stop_->setObjectName("StopBlink1");
  stop_->setEnabled(false);
  connect(stop_, &QAction::triggered, this, &TBlink::Stop);

  rates_ = new QActionGroup(this);
  rates_->setExclusive(true);
  for (const int ms : kIntervalsMs) {
    auto* rate = new QAction(tr("Every %1 s").arg(ms / 1000.0), rates_);
    rate->setObjectName(QStringLiteral("BlinkRate%1").arg(ms));
    rate->setCheckable(true);
    rate->setChecked(ms == interval_ms_);
    connect(rate, &QAction::triggered, this, [this, ms] { SetIntervalMs(ms); });
  }
}

void TBlink::FillMenu(QMenu* menu) {
  menu->addAction(start_);
  menu->addAction(stop_);
  menu->addSeparator();
  menu->addActions(rates_->actions());
}

void TBlink::SetAvailable(bool picture_shown) { start_->setEnabled(picture_shown); }

// An interval outside kIntervalsMs is ignored, as no menu item could show it. The check marks are
// set here as well, so they agree when the call does not come from the menu; setChecked() does not
// emit triggered, so this does not call itself again.
void TBlink::SetIntervalMs(int milliseconds) {
  if (std::find(kIntervalsMs.begin(), kIntervalsMs.end(), milliseconds) == kIntervalsMs.end()) return;
  interval_ms_ = milliseconds;
  timer_->setInterval(milliseconds);
  for (QAction* rate : rates_->actions()) {
    rate->setChecked(rate->objectName() == QStringLiteral("BlinkRate%1").arg(milliseconds));
  }
}

// On failure `reason` is filled and false returned. Reading, decoding and rendering all come
// before Stop(), so a file that fails in any of them leaves a blink already running as it was.
bool TBlink::Start(TChild& child, const tessaroy::ImageState& shown, const QString& path, QString& reason) {
  const std::shared_ptr<const tessaroy::Frame>& first = child.ShownFrame();
  if (first == nullptr || shown.picture() == nullptr) {
    reason = tr("no picture is shown");
    return false;
  }
  QFile file;
  if (!OpenRegularFile(path, file, reason)) return false;
  // The buffer is bounded by kRasterBytes however long the file is, then cut to the count ReadInto
  // returns, so the decoder sees no unread tail.
  const auto wanted = static_cast<size_t>(std::clamp<qint64>(file.size(), 0, tessaroy::kRasterBytes));
  std::vector<uint8_t> bytes(wanted);
  QString read_failure;
  bytes.resize(static_cast<size_t>(ReadInto(file, bytes, read_failure)));
  if (!read_failure.isEmpty()) {
    reason = read_failure;
    return false;
  }
  tessaroy::Result<tessaroy::Picture> decoded = tessaroy::DecodeImq(bytes);
  if (!decoded.ok()) {
    reason = QString::fromStdString(decoded.status().reason());
    return false;
  }

  // The second picture as the first is drawn: its switches, adjustments, despeckle
  // thresholds and display scale; its stretch points and the scale's limits from its own
  // levels.
  tessaroy::ImageState second;
  second.display_output = tessaroy::ImageState::DisplayOutput::kRasterAnyOrder;
  second.Show(std::make_shared<const tessaroy::Picture>(std::move(decoded).value()));
  tessaroy::Frame frame;
  const tessaroy::Status status = second.RerenderDisplay(
      [&] {
        second.FilterFlags = shown.FilterFlags;
        second.BrightnessOffset = shown.BrightnessOffset;
        second.ContrastStep = shown.ContrastStep;
        second.DespeckleBrightThreshold = shown.DespeckleBrightThreshold;
        second.DespeckleDarkThreshold = shown.DespeckleDarkThreshold;
        second.Scale = shown.Scale;
      },
      [&](std::span<const uint8_t> raster) { frame = tessaroy::FrameOfRaster(second, raster); });
  if (!status.ok()) {
    reason = QString::fromStdString(status.reason());
    return false;
  }
  // `frame` is still empty if the second callback above never ran. The fitting gives both pictures
  // the same size, so nothing shifts between turns.
  if (frame.pixels.empty() || !child.SetBlinkFrame(FittedFrame(std::move(frame), first->width, first->height))) {
    reason = tr("the picture could not be shown");
    return false;
  }

  // This must precede the assignments below: Stop() needs the old child_ and first_title_ to
  // restore that window. If the same child is already blinking, its title may be the second file's
  // at this moment, and reading it first would save the wrong one as first_title_.
  Stop();
  child_ = &child;
  first_title_ = child.windowTitle();
  second_title_ = ShownPath(QFileInfo(path).fileName());
  stop_->setEnabled(true);
  timer_->start(interval_ms_);
  // The first swap happens at once instead of one interval later.
  Turn();
  return true;
}

void TBlink::Turn() {
  if (child_ == nullptr) {
    Stop();
    return;
  }
  // Which picture comes next is asked of the child, so no separate flag here can fall out of step
  // with what it shows.
  const bool second = !child_->ShowsBlinkFrame();
  child_->ShowBlinkFrame(second);
  child_->setWindowTitle(second ? second_title_ : first_title_);
}

// Harmless when nothing is blinking: with no child, only the timer and the menu item are touched.
// child_ is cleared last because the restoring needs it.
void TBlink::Stop() {
  timer_->stop();
  stop_->setEnabled(false);
  if (child_ != nullptr) {
    child_->ShowBlinkFrame(false);
    child_->setWindowTitle(first_title_);
  }
  child_ = nullptr;
}
