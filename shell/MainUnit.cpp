#include "shell/MainUnit.h"

#include <QAction>
#include <QActionGroup>
#include <QCoreApplication>
#include <QDir>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QResizeEvent>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QUrl>

#if QT_CONFIG(printer)
#include <QPrinter>
#endif

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "decode/file_report.h"
#include "decode/geometry.h"
#include "render/frame.h"
#include "shell/About.h"
#include "shell/Blink.h"
#include "shell/FileStatus.h"
#include "shell/FolderTable.h"
#include "shell/Icons.h"
#include "shell/InfoUnit.h"
#include "shell/Inspector.h"
#include "shell/LocalFile.h"
#include "shell/Measure.h"
#include "shell/ScreenFit.h"

const QString TMainForm::kOpenFilter = QStringLiteral("Viking 1 and  Viking 2  Images  (*.imq)");

namespace {

// The Scan-pause items' waits, in milliseconds; every Open starts with the first.
constexpr int32_t kScanPauses[] = {2000, 3000, 4000, 5000};

// A menu item without a picture.
constexpr int kNoIcon = -1;

// How long a note stays in the status bar, in milliseconds.
constexpr int kStatusMessageMs = 5000;

// The folder of `path` with its trailing separator.
QString FolderOf(const QString& path) {
  QString folder = QFileInfo(path).absolutePath();
  if (!folder.endsWith('/')) folder += '/';
  return folder;
}

// The local file a URL names, byte for byte: the encoded form keeps a name that is not
// UTF-8, which QUrl::toLocalFile would turn into U+FFFD. Empty for other URLs.
QString LocalPath(const QUrl& url) {
  if (!url.isLocalFile() || !(url.host().isEmpty() || url.host() == QLatin1String("localhost"))) return {};
  return PathFromNative(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()));
}

// A gap in the tool bar: blank space as wide as three narrow separators.
void AddGap(QToolBar* bar) {
  auto* gap = new QWidget(bar);
  gap->setFixedWidth(24);
  bar->addWidget(gap);
}

}  // namespace

TMainForm::TMainForm(QWidget* parent)
    : QMainWindow(parent), dialogs_(std::make_unique<QtDialogProvider>()) {
  setWindowTitle(kAppTitle);
  setWindowIcon(AppIcon());
  // The frames come as grey rasters and are shown as they are; BMP files are made only to
  // save.
  image_.display_output = tessaroy::ImageState::DisplayOutput::kRasterAnyOrder;
  // The restored geometry; the window opens maximized. Where no window manager maximizes
  // it (a bare X screen), it shows at this geometry, which a small screen or a large display
  // scale may not hold: then it is kept whole on the screen.
  setGeometry(218, 212, 575, 450);
  KeepWholeOnScreen();
  setAcceptDrops(true);

  mdi_area_ = new QMdiArea(this);
  setCentralWidget(mdi_area_);

  Timer1 = new QTimer(this);
  Timer1->setObjectName("Timer1");
  Timer1->setInterval(kScanPauses[0]);
  connect(Timer1, &QTimer::timeout, this, &TMainForm::Timer1Timer);

  createActions();
  createMenus();
  createToolBars();
  SetImageCommands(false);
  file_status_ = new TFileStatus(this);
  statusBar()->addWidget(file_status_, 1);
  // The designed window has no status bar: it appears with its first note.
  statusBar()->hide();
  // The Inspector, hidden at start as the designed window has no dock; its View item shows
  // it, and is checked while it is shown.
  inspector_ = new TInspector(this);
  addDockWidget(Qt::RightDockWidgetArea, inspector_);
  inspector_->hide();
  findChild<QMenu*>("ViewMenu")->addAction(inspector_->toggleViewAction());
  inspector_->toggleViewAction()->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_I));

  // Beside the designed window, hidden until chosen in the View menu.
  folder_table_ = new TFolderTable(this);
  addDockWidget(Qt::BottomDockWidgetArea, folder_table_);
  // What each view shows of the file, the picture and its folder.
  connect(this, &TMainForm::FileShown, file_status_,
          [this](const tessaroy::ImageState&, const tessaroy::FileReport& report, const BrowseState&) {
            file_status_->ShowReport(report);
            statusBar()->show();
          });
  connect(this, &TMainForm::PictureClosed, file_status_, &TFileStatus::Clear);
  connect(this, &TMainForm::FileShown, inspector_,
          [this](const tessaroy::ImageState& state, const tessaroy::FileReport& report, const BrowseState&) {
            inspector_->ShowFile(state.picture(), report);
          });
  connect(this, &TMainForm::DisplayShown, inspector_, &TInspector::ShowDisplay);
  connect(this, &TMainForm::FileShown, folder_table_,
          [this](const tessaroy::ImageState&, const tessaroy::FileReport&, const BrowseState& browse) {
            folder_table_->ShowFolder(browse.CurrentFolder, browse.BrowseList);
            folder_table_->ShowPosition(browse.BrowsePosition);
          });
  connect(this, &TMainForm::PictureClosed, folder_table_, [this] { folder_table_->ShowPosition(0); });
  folder_table_->hide();
  findChild<QMenu*>("ViewMenu")->addAction(folder_table_->toggleViewAction());
  folder_table_->toggleViewAction()->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
  connect(folder_table_, &TFolderTable::FileChosen, this, [this](int32_t position) {
    if (position < 1 || position > browse_.BrowseCount) return;
    // As a browse step; with no image window, as Open would.
    if (child_) {
      BrowseTo(position);
    } else {
      OpenFile(browse_.PathAt(position));
    }
  });
  // A file that came to the folder after it was listed: opened as a dropped one is.
  connect(folder_table_, &TFolderTable::FileOutsideListChosen, this, [this](const QString& path) { OpenDropped(path); });
  CreateScalePanel();

  // A dock shown may make the window grow, down and to the right, past the screen's edge.
  for (QDockWidget* dock : {static_cast<QDockWidget*>(inspector_), static_cast<QDockWidget*>(folder_table_)}) {
    connect(dock, &QDockWidget::visibilityChanged, this, [this](bool visible) {
      if (visible) QMetaObject::invokeMethod(this, &TMainForm::KeepWholeOnScreen, Qt::QueuedConnection);
    });
  }

  // Blink, with a file of the Folder table: its own View submenu; Esc stops it. Any new
  // frame or the window's close stops it too.
  blink_ = new TBlink(this);
  QMenu* blink_menu = findChild<QMenu*>("ViewMenu")->addMenu(tr("B&link"));
  blink_menu->setObjectName("BlinkMenu");
  blink_->FillMenu(blink_menu);
  const auto blink_with = [this](const QString& path) {
    if (!child_) return;
    // The table's current row starts on the file shown, which is no second picture.
    if (path.isEmpty() || path == CurrentPath()) {
      folder_table_->show();
      ShowStatusMessage(tr("Choose the file to blink with in the Folder table."));
      return;
    }
    if (QString reason; !blink_->Start(*child_, image_, path, reason)) ReportFailure(tr("Cannot blink with"), path, reason);
  };
  connect(blink_, &TBlink::startRequested, this, [this, blink_with] { blink_with(folder_table_->CurrentPath()); });
  connect(folder_table_, &TFolderTable::BlinkChosen, this, blink_with);
  connect(this, &TMainForm::DisplayShown, blink_, &TBlink::Stop);
  connect(this, &TMainForm::FileShown, blink_, [this] { blink_->SetAvailable(true); });
  connect(this, &TMainForm::PictureClosed, blink_, [this] {
    blink_->Stop();
    blink_->SetAvailable(false);
  });

  // Measurements, hidden until chosen in the View menu: only while the dock is shown do
  // Shift+drag and Ctrl+click on the picture measure.
  measure_ = new TMeasure(this);
  addDockWidget(Qt::RightDockWidgetArea, measure_);
  measure_->hide();
  findChild<QMenu*>("ViewMenu")->addAction(measure_->toggleViewAction());
  // Shown, it may make the window grow past the screen's edge, as the other docks may.
  connect(measure_, &QDockWidget::visibilityChanged, this, [this](bool visible) {
    if (visible) QMetaObject::invokeMethod(this, &TMainForm::KeepWholeOnScreen, Qt::QueuedConnection);
  });
  measure_->SetSavePathAsker(
      [this] { return dialogs_->SaveFileName(this, tr("Save Points"), tr("CSV files (*.csv)"), "csv", true); });
  measure_->SetFailureReporter(
      [this](const QString& path, const QString& reason) { ReportFailure(tr("Cannot save"), path, reason); });
  connect(this, &TMainForm::DisplayShown, measure_, [this](TChild& child, const tessaroy::ImageState& state) {
    measure_->ShowDisplay(child, state, ShownPath(browse_.CurrentFileName));
  });
  connect(this, &TMainForm::PictureClosed, measure_, &TMeasure::Clear);

  AboutBox = new TAboutBox(this);
  AboutBox->setObjectName("AboutBox");
  AboutBox->hide();
  InfoBox = new TInfoBox(this);
  InfoBox->setObjectName("InfoBox");
  InfoBox->hide();
}

TMainForm::~TMainForm() = default;

void TMainForm::SetDialogProvider(std::unique_ptr<DialogProvider> provider) {
  dialogs_ = std::move(provider);
}

// ---- Building the window --------------------------------------------------------------

void TMainForm::createActions() {
  const auto make = [this](const char* name, const QString& text, const QString& hint, int icon,
                           auto handler, bool checkable = false) {
    auto* action = new QAction(text, this);
    action->setObjectName(name);
    if (icon != kNoIcon) action->setIcon(ToolIcon(icon));
    action->setToolTip(hint.isEmpty() ? QString(text).remove('&').trimmed() : hint);
    action->setCheckable(checkable);
    connect(action, &QAction::triggered, this, handler);
    return action;
  };

  // Shared by a menu item and a tool button.
  Open1 = make("Open1", tr("&Open..."), tr("Open"), kIconOpen, &TMainForm::Open1Click);
  SaveAs1 = make("SaveAs1", tr("Save &As..."), tr("Save as BMP"), kIconSave, &TMainForm::SaveAs1Click);
  Print1 = make("Print1", tr("&Print..."), tr("Print"), kIconPrint, &TMainForm::Print1Click);
  // "Scan Backword" and "Scan Forword" are the tool tips' own words, kept as they are
  // written: users and their guides know the buttons by them. The scan's menu items and
  // its tool buttons are two actions each: the buttons show pressed while the scan runs,
  // the menu items show no check mark.
  FileTylAutBtn = make("FileTylAutBtn", tr("Scan Backward"), tr("Scan Backword"), kIconScanBackward,
                       &TMainForm::FileTylAutBtnClick, true);
  ScanBackward1 = make("ScanBackward1", tr("Scan Backward"), {}, kIconScanBackward, &TMainForm::FileTylAutBtnClick);
  Previous1 = make("Previous1", tr("Pr&evious"), tr("Previous"), kIconPrevious, &TMainForm::FileTylBtnClick);
  ScanStop1 = make("ScanStop1", tr("Scan Stop"), tr("Scan Stop"), kIconScanStop, &TMainForm::FileStopBtnClick);
  Next1 = make("Next1", tr("&Next "), tr("Next"), kIconNext, &TMainForm::FileForBtnClick);
  FileForAutoBtn = make("FileForAutoBtn", tr("Scan Forward"), tr("Scan Forword"), kIconScanForward,
                        &TMainForm::FileForAutoBtnClick, true);
  ScanForward1 = make("ScanForward1", tr("Scan Forward"), {}, kIconScanForward, &TMainForm::FileForAutoBtnClick);

  // Menu only.
  PrintSetup1 = make("PrintSetup1", tr("P&rint Setup..."), {}, kNoIcon, &TMainForm::PrintSetup1Click);
  Exit1 = make("Exit1", tr("E&xit"), {}, kNoIcon, &TMainForm::Exit1Click);
  About1 = make("About1", tr("&About..."), {}, kNoIcon, &TMainForm::About1Click);
  Atostretch1 = make("Atostretch1", tr("&Stretch"), {}, kNoIcon, &TMainForm::Atostretch1Click, true);
  Addmissinglines1 =
      make("Addmissinglines1", tr("&Add missing lines"), {}, kNoIcon, &TMainForm::Addmissinglines1Click, true);
  Despeckleon1 = make("Despeckleon1", tr("&Despeckle "), {}, kNoIcon, &TMainForm::Despeckleon1Click, true);
  FlipVertically1 =
      make("FlipVertically1", tr("&Flip Vertically"), {}, kNoIcon, &TMainForm::FlipVertically1Click, true);
  Invert1 = make("Invert1", tr("&Invert"), {}, kNoIcon, &TMainForm::Invert1Click, true);
  Minimize1 = make("Minimize1", tr("&Minimize 1/2"), {}, kNoIcon, &TMainForm::Minimize1Click, true);
  Minimize141 = make("Minimize141", tr("Minimize 1/4"), {}, kNoIcon, &TMainForm::Minimize141Click, true);
  Rotate1 = make("Rotate1", tr("&Rotate"), {}, kNoIcon, &TMainForm::Rotate1Click, true);
  Toolbar1 = make("Toolbar1", tr("Toolbar"), {}, kNoIcon, &TMainForm::Toolbar1Click, true);
  Toolbar1->setChecked(true);
  N2seconds1 = make("N2seconds1", tr("2 seconds"), {}, kNoIcon, &TMainForm::N2seconds1Click, true);
  N3seconds1 = make("N3seconds1", tr("3 seconds"), {}, kNoIcon, &TMainForm::N3seconds1Click, true);
  N4seconds1 = make("N4seconds1", tr("4 seconds"), {}, kNoIcon, &TMainForm::N4seconds1Click, true);
  N5seconds1 = make("N5seconds1", tr("5 seconds"), {}, kNoIcon, &TMainForm::N5seconds1Click, true);

  // Beside the designed commands: closing the picture, the zoom and the full screen.
  Close1 = make("Close1", tr("&Close"), {}, kNoIcon, &TMainForm::Close1Click);
  ZoomIn1 = make("ZoomIn1", tr("Zoom &In"), {}, kNoIcon, &TMainForm::ZoomIn1Click);
  ZoomOut1 = make("ZoomOut1", tr("Zoom &Out"), {}, kNoIcon, &TMainForm::ZoomOut1Click);
  FullScreen1 = make("FullScreen1", tr("&Full Screen"), {}, kNoIcon, &TMainForm::FullScreen1Click, true);
  Export1 = make("Export1", tr("Expor&t..."), {}, kNoIcon, &TMainForm::Export1Click);
  Copy1 = make("Copy1", tr("Cop&y"), tr("Copy the picture as shown"), kNoIcon, &TMainForm::Copy1Click);
  zoom_items_ = new QActionGroup(this);
  zoom_items_->setExclusive(true);
  const std::pair<const char*, int> zooms[] = {{"ZoomFit1", TChild::kZoomFit}, {"Zoom11", 1}, {"Zoom21", 2},
                                               {"Zoom41", 4}, {"Zoom81", 8}};
  for (const auto& [name, zoom] : zooms) {
    auto* item = new QAction(zoom == TChild::kZoomFit ? tr("&Fit") : zoom == 1 ? tr("&1:1") : tr("&%1x").arg(zoom),
                             zoom_items_);
    item->setObjectName(name);
    item->setCheckable(true);
    item->setData(zoom);
    item->setChecked(zoom == 1);
    connect(item, &QAction::triggered, this, [this, zoom = zoom] {
      if (child_) child_->SetZoom(zoom);
    });
  }

  // The keys. The designed items keep their letters; the keys come beside them.
  Open1->setShortcut(QKeySequence::Open);
  SaveAs1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
  Print1->setShortcut(QKeySequence::Print);
  Exit1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
  Close1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
  Next1->setShortcut(QKeySequence(Qt::Key_PageDown));
  Previous1->setShortcut(QKeySequence(Qt::Key_PageUp));
  ZoomIn1->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)});
  ZoomOut1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Minus));
  findChild<QAction*>("Zoom11")->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_0));
  FullScreen1->setShortcut(QKeySequence(Qt::Key_F11));
  findChild<QAction*>("ZoomFit1")->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
  // Esc leaves the full screen and stops the scan and the blink. Not an item of its own: Scan Stop and
  // Full Screen keep theirs, and one key on two items would be ambiguous, so neither
  // would act.
  auto* escape = new QAction(this);
  escape->setObjectName("EscapeKey");
  escape->setShortcut(QKeySequence(Qt::Key_Escape));
  connect(escape, &QAction::triggered, this, &TMainForm::EscapeKeyPress);
  addAction(escape);
  Copy1->setShortcut(QKeySequence::Copy);

  // Tool buttons only; the switch buttons show pressed while their switch is on.
  ToolButton9 = make("ToolButton9", tr("Original Image"), tr("Original Image"), kIconOriginal,
                     &TMainForm::ToolButton9Click);
  ToolButton10 = make("ToolButton10", tr("Flip Vertically"), tr("Flip Vertically"), kIconFlip,
                      &TMainForm::ToolButton10Click, true);
  ToolButton33 = make("ToolButton33", tr("Rotate"), tr("Rotate"), kIconRotate, &TMainForm::ToolButton33Click, true);
  ToolButton18 = make("ToolButton18", tr("Missing lines"), tr("Missing lines"), kIconMissingLines,
                      &TMainForm::ToolButton18Click, true);
  ToolButton12 = make("ToolButton12", tr("Despeckle"), tr("Despeckle"), kIconDespeckle,
                      &TMainForm::ToolButton12Click, true);
  ToolButton13 = make("ToolButton13", tr("Stretch"), tr("Stretch"), kIconStretch, &TMainForm::ToolButton13Click, true);
  ToolButton27 = make("ToolButton27", tr("Contrast Down"), tr("Contrast Down"), kIconContrastDown,
                      &TMainForm::ToolButton27Click);
  ToolButton28 = make("ToolButton28", tr("Contrast Up"), tr("Contrast Up"), kIconContrastUp,
                      &TMainForm::ToolButton28Click);
  ToolButton20 = make("ToolButton20", tr("Brightness Down"), tr("Brightness Down"), kIconBrightnessDown,
                      &TMainForm::ToolButton20Click);
  ToolButton21 = make("ToolButton21", tr("Brightness Up"), tr("Brightness Up"), kIconBrightnessUp,
                      &TMainForm::ToolButton21Click);
  ToolButton19 = make("ToolButton19", tr("Invert Display"), tr("Invert Display"), kIconInvert,
                      &TMainForm::ToolButton19Click, true);
  ToolButton30 = make("ToolButton30", tr("Minimize"), tr("Minimize"), kIconHalf, &TMainForm::ToolButton30Click, true);
  ToolButton32 = make("ToolButton32", tr("Minimize - 25 % original size"), tr("Minimize - 25 % original size"),
                      kIconQuarter, &TMainForm::ToolButton32Click, true);
  ToolButton29 = make("ToolButton29", tr("Image Info"), tr("Image Info"), kIconImageInfo,
                      &TMainForm::ToolButton29Click);
  HelpAboutBtn = make("HelpAboutBtn", tr("About"), tr("About"), kIconAbout, &TMainForm::HelpAboutBtnClick);

  switch_buttons_[tessaroy::Stretch] = ToolButton13;
  switch_buttons_[tessaroy::Despeckle] = ToolButton12;
  switch_buttons_[tessaroy::Flip] = ToolButton10;
  switch_buttons_[tessaroy::Rotate] = ToolButton33;
  switch_buttons_[tessaroy::Invert] = ToolButton19;
  switch_buttons_[tessaroy::Half] = ToolButton30;
  switch_buttons_[tessaroy::Quarter] = ToolButton32;
  switch_buttons_[tessaroy::MissingLines] = ToolButton18;
}

void TMainForm::createMenus() {
  const auto add_menu = [this](const char* name, const QString& title) {
    QMenu* menu = menuBar()->addMenu(title);
    menu->setObjectName(name);
    return menu;
  };

  QMenu* file_menu = add_menu("FileMenu", tr("&File"));
  file_menu->addActions({Open1, Next1, Previous1, SaveAs1, Export1, Copy1});
  file_menu->addSeparator();
  file_menu->addActions({ScanForward1, ScanBackward1, ScanStop1});
  file_menu->addSeparator();
  file_menu->addActions({Print1, PrintSetup1});
  file_menu->addSeparator();
  file_menu->addAction(Close1);
  file_menu->addAction(Exit1);

  add_menu("OptionsMenu", tr("&Options"))
      ->addActions({Atostretch1, Addmissinglines1, Despeckleon1, FlipVertically1, Invert1, Minimize1, Minimize141,
                    Rotate1});
  QMenu* view_menu = add_menu("ViewMenu", tr("&View"));
  view_menu->addAction(Toolbar1);
  QMenu* zoom_menu = view_menu->addMenu(tr("&Zoom"));
  zoom_menu->setObjectName("ZoomMenu");
  zoom_menu->addActions({ZoomIn1, ZoomOut1});
  zoom_menu->addSeparator();
  zoom_menu->addActions(zoom_items_->actions());
  view_menu->addAction(FullScreen1);
  add_menu("ScanPauseMenu", tr("Scan-pause"))->addActions({N2seconds1, N3seconds1, N4seconds1, N5seconds1});
  add_menu("AboutMenu", tr("&About"))->addAction(About1);
}

void TMainForm::createToolBars() {
  const auto make_row = [this](const char* name) {
    auto* bar = new QToolBar(name, this);
    bar->setObjectName(name);
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setIconSize(QSize(16, 16));
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // The rows belong to the window; no context menu to hide them one by one.
    bar->toggleViewAction()->setVisible(false);
    return bar;
  };

  // The tool buttons FileOpenBtn, FileSaveBtn and ToolButton17 are the File menu's actions,
  // as are FileTylBtn, FileStopBtn and FileForBtn; FileTylAutBtn and FileForAutoBtn have
  // actions of their own, which show pressed.
  MojToolBar = make_row("MojToolBar");
  MojToolBar->addActions({Open1, SaveAs1, Print1});
  AddGap(MojToolBar);
  MojToolBar->addActions({FileTylAutBtn, Previous1, ScanStop1, Next1, FileForAutoBtn});
  AddGap(MojToolBar);
  MojToolBar->addActions({ToolButton9, ToolButton10, ToolButton33, ToolButton18, ToolButton12, ToolButton13});
  AddGap(MojToolBar);
  addToolBar(Qt::TopToolBarArea, MojToolBar);
  addToolBarBreak(Qt::TopToolBarArea);

  second_tool_bar_ = make_row("secondToolBar");
  second_tool_bar_->addActions({ToolButton27, ToolButton28, ToolButton20, ToolButton21});
  AddGap(second_tool_bar_);
  second_tool_bar_->addActions({ToolButton19, ToolButton30, ToolButton32});
  AddGap(second_tool_bar_);
  second_tool_bar_->addActions({ToolButton29, HelpAboutBtn});
  AddGap(second_tool_bar_);

  Memo1 = new QLineEdit("0/0", second_tool_bar_);
  Memo1->setObjectName("Memo1");
  Memo1->setReadOnly(true);
  Memo1->setFocusPolicy(Qt::NoFocus);
  Memo1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  Memo1->setFixedSize(89, 22);
  QFont font = Memo1->font();
  font.setPixelSize(16);
  Memo1->setFont(font);
  second_tool_bar_->addWidget(Memo1);
  addToolBar(Qt::TopToolBarArea, second_tool_bar_);
}

// ---- Command states -------------------------------------------------------------------

void TMainForm::SetImageCommands(bool image_shown) {
  Open1->setEnabled(!image_shown);
  for (QAction* command :
       {Next1, Previous1, SaveAs1, Print1, PrintSetup1, ScanForward1, ScanBackward1, ScanStop1, FileForAutoBtn,
        FileTylAutBtn, Close1, ZoomIn1, ZoomOut1, Export1, Copy1,
        ToolButton9, ToolButton10, ToolButton12, ToolButton13, ToolButton18, ToolButton19,
        ToolButton20, ToolButton21, ToolButton27, ToolButton28, ToolButton29, ToolButton30,
        ToolButton32, ToolButton33})
    command->setEnabled(image_shown);
  for (QAction* zoom : zoom_items_->actions()) zoom->setEnabled(image_shown);
  ShowToneCommands(image_shown);
}

void TMainForm::ShowSwitchButtons(const tessaroy::FilterSwitches& flags) {
  for (size_t i = 0; i < switch_buttons_.size(); ++i) switch_buttons_[i]->setChecked(flags[i] != 0);
}

void TMainForm::ShowPosition() {
  Memo1->setText(QString::number(browse_.BrowsePosition) + '/' + QString::number(browse_.BrowseCount));
}

void TMainForm::FormClose() {
  SetImageCommands(false);
  Timer1->stop();
  FileTylAutBtn->setChecked(false);
  FileForAutoBtn->setChecked(false);
  Memo1->setText("0/0");
  emit PictureClosed();
}

void TMainForm::Toolbar1Click() {
  const bool show = MojToolBar->isHidden();
  MojToolBar->setVisible(show);
  second_tool_bar_->setVisible(show);
  Toolbar1->setChecked(show);
}

void TMainForm::Exit1Click() { QCoreApplication::exit(0); }

// ---- Failure reports ------------------------------------------------------------------

void TMainForm::ReportFailure(const QString& what, const QString& path, const QString& reason) {
  QString text = what + " \"" + QDir::toNativeSeparators(ShownPath(path)) + "\":\n" + reason;
  if (!text.endsWith('.')) text += '.';
  dialogs_->ErrorMessage(this, kAppTitle, text);
}

void TMainForm::ReportShowFailure(const QString& path, const tessaroy::Status& status) {
  ReportFailure(tr("Cannot show"), path,
                !status.ok() ? QString::fromStdString(status.reason()) : tr("the picture could not be shown"));
}

// ---- Opening and showing --------------------------------------------------------------

void TMainForm::Open1Click() {
  const QString path = dialogs_->OpenFileName(this, kOpenFilter, open_dialog_file_name_);
  if (path.isEmpty()) return;
  OpenFile(path);
}

bool TMainForm::OpenFile(const QString& path) {
  open_dialog_file_name_ = path;
  image_.PrepareLoad();
  return LoadImqFile(path, LoadVariant::Open);
}

bool TMainForm::LoadImqFile(const QString& path, LoadVariant variant) {
  const bool opening = variant == LoadVariant::Open;

  QFile file;
  if (QString reason; !OpenRegularFile(path, file, reason)) {
    ReportFailure(tr("Cannot open"), path, reason);
    return false;
  }

  // At most kRasterBytes are read: a longer file's tail is never looked at.
  QString read_failure;
  const auto wanted = static_cast<size_t>(std::clamp<qint64>(file.size(), 0, tessaroy::kRasterBytes));
  std::vector<uint8_t> bytes(wanted);
  const qint64 got = ReadInto(file, bytes, read_failure);
  if (!read_failure.isEmpty()) {
    ReportFailure(tr("Cannot read"), path, read_failure);
    return false;
  }
  file.close();
  bytes.resize(static_cast<size_t>(got));
  // Only a file that could be read becomes the current one.
  if (opening) browse_.CurrentFolder = FolderOf(path);
  browse_.CurrentFileName = QFileInfo(path).fileName();

  // A file that gives no picture leaves the one shown, and the state, as they were.
  tessaroy::Result<tessaroy::Picture> decoded = tessaroy::DecodeImq(bytes, carry_);
  bytes = {};
  if (!decoded.ok()) {
    ReportShowFailure(path, decoded.status());
    return false;
  }

  bool created_window = false;
  bool shown = false;
  const tessaroy::Status status = image_.LoadDisplay(
      std::make_shared<const tessaroy::Picture>(std::move(decoded).value()),
      [&] {
        ListLabel();
        if (opening) {
          ListFolder(browse_);
          SetScanPause(kScanPauses[0]);
        }
      },
      [&](std::span<const uint8_t> raster) {
        if (!child_) {
          child_ = new TChild();
          connect(child_, &TChild::closing, this, &TMainForm::FormClose);
          connect(child_, &TChild::zoomChanged, this, &TMainForm::ShowZoom);
          ShowZoom(child_->Zoom());
          mdi_area_->addSubWindow(child_);
          child_->show();
          created_window = true;
        }
        shown = ShowFrame(raster);
      });

  if (!status.ok() || !shown) {
    if (created_window) delete child_.data();
    ReportShowFailure(path, status);
    return false;
  }

  if (created_window) PlaceImageWindow();
  child_->setWindowTitle(ShownPath(browse_.CurrentFileName));
  // Every load starts at the picture's top-left corner.
  child_->ResetView();
  if (opening) SetImageCommands(true);
  ShowSwitchButtons(image_.DefaultFilterFlags);
  ShowPosition();
  emit FileShown(image_, tessaroy::MakeFileReport(*image_.picture()), browse_);
  return true;
}

void TMainForm::PlaceImageWindow() {
  // The area puts a window wider or taller than itself partly off its left or top edge,
  // out of reach, as it has no scroll bars.
  const QSize area = mdi_area_->viewport()->size();
  const auto clamp = [](int at, int length, int room) { return std::max(0, std::min(at, room - length)); };
  const QRect window = child_->geometry();
  child_->move(clamp(window.x(), window.width(), area.width()), clamp(window.y(), window.height(), area.height()));
}

bool TMainForm::ShowFrame(std::span<const uint8_t> raster) {
  if (!child_ || !child_->LoadFrame(tessaroy::FrameOfRaster(image_, raster))) return false;
  emit DisplayShown(*child_, image_);
  return true;
}

bool TMainForm::RerenderImage(const std::function<void()>& change) {
  bool shown = false;
  const tessaroy::Status status = image_.RerenderDisplay(
      change, [&](std::span<const uint8_t> raster) { shown = ShowFrame(raster); });
  if (status.ok() && shown) return true;
  ReportShowFailure(CurrentPath(), status);
  return false;
}

void TMainForm::ListLabel() {
  QStringList items;
  if (image_.picture() == nullptr) return;
  for (const std::string& line : image_.picture()->classic.Lines()) {
    items.append(QString::fromLatin1(line.data(), static_cast<qsizetype>(line.size())));
  }
  InfoBox->ShowLabel(items);
}

// ---- Next, Previous and the timed scan ------------------------------------------------

void TMainForm::BrowseTo(int32_t position) {
  browse_.BrowsePosition = position;
  const QString path = browse_.PathAt(position);
  open_dialog_file_name_ = path;
  LoadImqFile(path, LoadVariant::Browse);
}

void TMainForm::FileForBtnClick() {
  if (browse_.BrowsePosition + 1 > browse_.BrowseCount) {
    // Nothing to load; a word in the status bar, so the key does not seem lost.
    ShowStatusMessage(tr("No next file in this folder."));
    return;
  }
  BrowseTo(browse_.BrowsePosition + 1);
}

void TMainForm::FileTylBtnClick() {
  if (browse_.BrowsePosition - 1 < 1) {
    ShowStatusMessage(tr("No previous file in this folder."));
    return;
  }
  BrowseTo(browse_.BrowsePosition - 1);
}

void TMainForm::FileForAutoBtnClick() {
  // A running timer keeps its wait; switching direction does not restart it.
  if (!Timer1->isActive()) Timer1->start();
  browse_.ScanDirection = kScanForward;
  FileTylAutBtn->setChecked(false);
  FileForAutoBtn->setChecked(true);
}

void TMainForm::FileTylAutBtnClick() {
  if (!Timer1->isActive()) Timer1->start();
  browse_.ScanDirection = kScanBackward;
  FileTylAutBtn->setChecked(true);
  FileForAutoBtn->setChecked(false);
}

void TMainForm::FileStopBtnClick() {
  EndScan();
  browse_.ScanDirection = kScanStopped;
}

void TMainForm::EndScan() {
  Timer1->stop();
  FileTylAutBtn->setChecked(false);
  FileForAutoBtn->setChecked(false);
}

void TMainForm::Timer1Timer() {
  // A pause chosen during the scan applies from this tick on; the wait that just ended kept
  // its length.
  if (Timer1->interval() != browse_.ScanInterval) Timer1->setInterval(browse_.ScanInterval);
  if (browse_.ScanDirection == kScanForward) {
    if (browse_.BrowsePosition + 1 > browse_.BrowseCount) {
      EndScan();
      return;
    }
    FileForBtnClick();
  } else if (browse_.ScanDirection == kScanBackward) {
    if (browse_.BrowsePosition - 1 < 1) {
      EndScan();
      return;
    }
    FileTylBtnClick();
  }
}

void TMainForm::SetScanPause(int32_t milliseconds) {
  browse_.ScanInterval = milliseconds;
  QAction* items[] = {N2seconds1, N3seconds1, N4seconds1, N5seconds1};
  for (size_t i = 0; i < std::size(items); ++i) items[i]->setChecked(kScanPauses[i] == milliseconds);
}

void TMainForm::N2seconds1Click() { SetScanPause(kScanPauses[0]); }
void TMainForm::N3seconds1Click() { SetScanPause(kScanPauses[1]); }
void TMainForm::N4seconds1Click() { SetScanPause(kScanPauses[2]); }
void TMainForm::N5seconds1Click() { SetScanPause(kScanPauses[3]); }

// ---- Dropped files --------------------------------------------------------------------

void TMainForm::dragEnterEvent(QDragEnterEvent* event) {
  // Any list of files is taken, so a drop that cannot open is told rather than refused
  // without a word. Always as a copy: a source that honours a move would delete its file.
  if (event->mimeData()->hasUrls() && (event->possibleActions() & Qt::CopyAction)) {
    event->setDropAction(Qt::CopyAction);
    event->accept();
  } else {
    event->ignore();
  }
}

void TMainForm::dropEvent(QDropEvent* event) {
  QString refusal;
  const QString path = DroppedImqFile(*event->mimeData(), refusal);
  if (path.isEmpty() || !(event->possibleActions() & Qt::CopyAction)) {
    // Refused: the source is told nothing was taken.
    event->setDropAction(Qt::IgnoreAction);
    event->ignore();
    ShowStatusMessage(refusal);
    return;
  }
  event->setDropAction(Qt::CopyAction);
  event->accept();
  // Opened once the drop is over, so the program the file came from is not kept waiting
  // behind a message box.
  QMetaObject::invokeMethod(this, [this, path] { OpenDropped(path); }, Qt::QueuedConnection);
}

QString TMainForm::DroppedImqFile(const QMimeData& mime, QString& refusal) const {
  const QList<QUrl> urls = mime.urls();
  if (urls.size() != 1) {
    refusal = tr("Drop one .imq file at a time.");
    return {};
  }
  const QString path = LocalPath(urls.constFirst());
  if (path.isEmpty()) {
    refusal = tr("Only files on this computer can be opened.");
    return {};
  }
  const QString name = ShownPath(QFileInfo(path).fileName());
  if (struct stat info {}; ::stat(NativePath(path).constData(), &info) == 0 && S_ISDIR(info.st_mode)) {
    refusal = tr("\"%1\" is a folder, not an .imq file.").arg(name);
    return {};
  }
  if (!HasImqExtension(NativePath(path))) {
    refusal = tr("\"%1\" is not an .imq file.").arg(name);
    return {};
  }
  return path;
}

void TMainForm::OpenDropped(const QString& path) {
  if (!child_) {
    OpenFile(path);
    return;
  }
  browse_.CurrentFolder = FolderOf(path);
  browse_.CurrentFileName = QFileInfo(path).fileName();
  ListFolder(browse_);
  open_dialog_file_name_ = path;
  LoadImqFile(path, LoadVariant::Browse);
}

void TMainForm::ShowStatusMessage(const QString& text) {
  statusBar()->show();
  statusBar()->showMessage(text, kStatusMessageMs);
}

// ---- Beside the designed commands -----------------------------------------------------

void TMainForm::Close1Click() {
  if (child_) child_->close();
}

void TMainForm::ZoomIn1Click() {
  if (child_) child_->ZoomIn();
}

void TMainForm::ZoomOut1Click() {
  if (child_) child_->ZoomOut();
}

void TMainForm::ShowZoom(int zoom) {
  for (QAction* item : zoom_items_->actions()) item->setChecked(item->data().toInt() == zoom);
}

void TMainForm::FullScreen1Click() {
  // Without a window manager nobody acts on the window's requests, so the window takes the
  // screen, and gives it back, itself as well; a window manager has done the same already.
  if (isFullScreen()) {
    showNormal();
    setGeometry(normal_geometry_);
    if (was_maximized_) showMaximized();
  } else {
    was_maximized_ = isMaximized();
    // Qt forgets the restored geometry of a maximized window that is resized (a dock shown
    // makes it grow), and then the window as it stands is the one to give back.
    normal_geometry_ = normalGeometry().isValid() ? normalGeometry() : geometry();
    // Before the request: moving a full screen window would make it an ordinary one.
    setGeometry(screen()->geometry());
    showFullScreen();
  }
  FullScreen1->setChecked(isFullScreen());
}

void TMainForm::KeepWholeOnScreen() {
  // Maximized by a window manager, the window is on the screen; on a bare X screen it is
  // only called so.
  if (isFullScreen() || isMinimized()) return;
  const QRect client = geometry();
  const QRect frame = frameGeometry();
  const QRect available = screen()->availableGeometry();
  // At a display scale of 2 a window of an odd number of device pixels, as a window manager
  // may make it, reads half a pixel larger: that one is whole all the same, and left alone
  // (moving a window that a window manager has maximized would restore it).
  if (available.adjusted(-1, -1, 1, 1).contains(frame)) return;
  const QMargins margins(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                         frame.bottom() - client.bottom());
  const QRect placed = WholeOnScreen(client, margins, available);
  if (placed != client) setGeometry(placed);
}

void TMainForm::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  // Restored from maximized or full screen: the frame the window manager gave it is known
  // by now, and the restored size may not fit with it.
  // By then the window may be on its way to another state (leaving the full screen for
  // maximized passes through this one), and is left to it.
  if (event->type() == QEvent::WindowStateChange && windowState() == Qt::WindowNoState) {
    QMetaObject::invokeMethod(
        this, [this] { if (windowState() == Qt::WindowNoState) KeepWholeOnScreen(); }, Qt::QueuedConnection);
  }
}

void TMainForm::EscapeKeyPress() {
  if (isFullScreen()) FullScreen1Click();
  blink_->Stop();
  if (Timer1->isActive()) FileStopBtnClick();
}

void TMainForm::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  // The Inspector never leaves the picture less than half the window.
  inspector_->setMaximumWidth(width() / 2);
}
