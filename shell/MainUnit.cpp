#include "shell/MainUnit.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QToolBar>

#include <algorithm>
#include <cstring>
#include <vector>

#include "decode/label.h"
#include "shell/About.h"
#include "shell/InfoUnit.h"
#include "shell/MDIChild.h"

#include "shell/Icons.h"

const QString TMainForm::kOpenFilter = QStringLiteral("Viking 1 and  Viking 2  Images  (*.imq)");

namespace {

constexpr int32_t kScanPauses[] = {2000, 3000, 4000, 5000};

// The icon of tool bar image index `index` (0..32).
QIcon ButtonIcon(int index) { return ToolIcon(index); }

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
  // The restored geometry; the window opens maximized.
  setGeometry(218, 212, 575, 450);

  mdi_area_ = new QMdiArea(this);
  setCentralWidget(mdi_area_);

  Timer1 = new QTimer(this);
  Timer1->setInterval(2000);
  connect(Timer1, &QTimer::timeout, this, &TMainForm::Timer1Timer);

  createActions();
  createMenus();
  createToolBars();
  SetImageCommands(false);

  AboutBox = new TAboutBox(this);
  AboutBox->hide();
  InfoBox = new TInfoBox(this);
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
    if (icon >= 0) action->setIcon(ButtonIcon(icon));
    action->setToolTip(hint.isEmpty() ? QString(text).remove('&').trimmed() : hint);
    action->setCheckable(checkable);
    connect(action, &QAction::triggered, this, handler);
    return action;
  };

  // Shared by a menu item and a tool button.
  Open1 = FileOpenBtn = make("Open1", "&Open...", "Open", 0, &TMainForm::Open1Click);
  SaveAs1 = FileSaveBtn = make("SaveAs1", "Save &As...", "Save as BMP", 1, &TMainForm::SaveAs1Click);
  Print1 = ToolButton17 = make("Print1", "&Print...", "Print", 13, &TMainForm::Print1Click);
  ScanBackward1 = FileTylAutBtn =
      make("ScanBackward1", "Scan Backward", "Scan Backword", 3, &TMainForm::FileTylAutBtnClick, true);
  Previous1 = FileTylBtn = make("Previous1", "Pr&evious", "Previous", 15, &TMainForm::FileTylBtnClick);
  ScanStop1 = FileStopBtn = make("ScanStop1", "Scan Stop", "Scan Stop", 5, &TMainForm::FileStopBtnClick);
  Next1 = FileForBtn = make("Next1", "&Next ", "Next", 6, &TMainForm::FileForBtnClick);
  ScanForward1 = FileForAutoBtn =
      make("ScanForward1", "Scan Forward", "Scan Forword", 7, &TMainForm::FileForAutoBtnClick, true);

  // Menu only.
  PrintSetup1 = make("PrintSetup1", "P&rint Setup...", "", -1, &TMainForm::PrintSetup1Click);
  Exit1 = make("Exit1", "E&xit", "", -1, &TMainForm::Exit1Click);
  About1 = make("About1", "&About...", "", -1, &TMainForm::About1Click);
  Atostretch1 = make("Atostretch1", "&Stretch", "", -1, &TMainForm::Atostretch1Click, true);
  Addmissinglines1 = make("Addmissinglines1", "&Add missing lines", "", -1, &TMainForm::Addmissinglines1Click, true);
  Despeckleon1 = make("Despeckleon1", "&Despeckle ", "", -1, &TMainForm::Despeckleon1Click, true);
  FlipVertically1 = make("FlipVertically1", "&Flip Vertically", "", -1, &TMainForm::FlipVertically1Click, true);
  Invert1 = make("Invert1", "&Invert", "", -1, &TMainForm::Invert1Click, true);
  Minimize1 = make("Minimize1", "&Minimize 1/2", "", -1, &TMainForm::Minimize1Click, true);
  Minimize141 = make("Minimize141", "Minimize 1/4", "", -1, &TMainForm::Minimize141Click, true);
  Rotate1 = make("Rotate1", "&Rotate", "", -1, &TMainForm::Rotate1Click, true);
  Toolbar1 = make("Toolbar1", "Toolbar", "", -1, &TMainForm::Toolbar1Click, true);
  Toolbar1->setChecked(true);
  N2seconds1 = make("N2seconds1", "2 seconds", "", -1, &TMainForm::N2seconds1Click, true);
  N3seconds1 = make("N3seconds1", "3 seconds", "", -1, &TMainForm::N3seconds1Click, true);
  N4seconds1 = make("N4seconds1", "4 seconds", "", -1, &TMainForm::N4seconds1Click, true);
  N5seconds1 = make("N5seconds1", "5 seconds", "", -1, &TMainForm::N5seconds1Click, true);

  // Tool buttons only; the switch buttons show pressed while their switch is on.
  ToolButton9 = make("ToolButton9", "Original Image", "Original Image", 11, &TMainForm::ToolButton9Click);
  ToolButton10 = make("ToolButton10", "Flip Vertically", "Flip Vertically", 28, &TMainForm::ToolButton10Click, true);
  ToolButton33 = make("ToolButton33", "Rotate", "Rotate", 29, &TMainForm::ToolButton33Click, true);
  ToolButton18 = make("ToolButton18", "Missing lines", "Missing lines", 32, &TMainForm::ToolButton18Click, true);
  ToolButton12 = make("ToolButton12", "Despeckle", "Despeckle", 10, &TMainForm::ToolButton12Click, true);
  ToolButton13 = make("ToolButton13", "Stretch", "Stretch", 24, &TMainForm::ToolButton13Click, true);
  ToolButton27 = make("ToolButton27", "Contrast Down", "Contrast Down", 21, &TMainForm::ToolButton27Click);
  ToolButton28 = make("ToolButton28", "Contrast Up", "Contrast Up", 22, &TMainForm::ToolButton28Click);
  ToolButton20 = make("ToolButton20", "Brightness Down", "Brightness Down", 17, &TMainForm::ToolButton20Click);
  ToolButton21 = make("ToolButton21", "Brightness Up", "Brightness Up", 18, &TMainForm::ToolButton21Click);
  ToolButton19 = make("ToolButton19", "Invert Display", "Invert Display", 16, &TMainForm::ToolButton19Click, true);
  ToolButton30 = make("ToolButton30", "Minimize", "Minimize", 26, &TMainForm::ToolButton30Click, true);
  ToolButton32 = make("ToolButton32", "Minimize - 25 % original size", "Minimize - 25 % original size", 30,
                      &TMainForm::ToolButton32Click, true);
  ToolButton29 = make("ToolButton29", "Image Info", "Image Info", 25, &TMainForm::ToolButton29Click);
  HelpAboutBtn = make("HelpAboutBtn", "About", "About", 2, &TMainForm::HelpAboutBtnClick);
}

void TMainForm::createMenus() {
  FileMenu = menuBar()->addMenu("&File");
  FileMenu->addAction(Open1);
  FileMenu->addAction(Next1);
  FileMenu->addAction(Previous1);
  FileMenu->addAction(SaveAs1);
  FileMenu->addSeparator();
  FileMenu->addAction(ScanForward1);
  FileMenu->addAction(ScanBackward1);
  FileMenu->addAction(ScanStop1);
  FileMenu->addSeparator();
  FileMenu->addAction(Print1);
  FileMenu->addAction(PrintSetup1);
  FileMenu->addSeparator();
  FileMenu->addAction(Exit1);

  OptionsMenu = menuBar()->addMenu("&Options");
  for (QAction* item : {Atostretch1, Addmissinglines1, Despeckleon1, FlipVertically1, Invert1,
                        Minimize1, Minimize141, Rotate1})
    OptionsMenu->addAction(item);

  ViewMenu = menuBar()->addMenu("View");
  ViewMenu->addAction(Toolbar1);

  ScanPauseMenu = menuBar()->addMenu("Scan-pause");
  for (QAction* item : {N2seconds1, N3seconds1, N4seconds1, N5seconds1}) ScanPauseMenu->addAction(item);

  AboutMenu = menuBar()->addMenu("&About");
  AboutMenu->addAction(About1);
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

  MojToolBar = make_row("MojToolBar");
  MojToolBar->addActions({FileOpenBtn, FileSaveBtn, ToolButton17});
  AddGap(MojToolBar);
  MojToolBar->addActions({FileTylAutBtn, FileTylBtn, FileStopBtn, FileForBtn, FileForAutoBtn});
  AddGap(MojToolBar);
  MojToolBar->addActions({ToolButton9, ToolButton10, ToolButton33, ToolButton18, ToolButton12,
                          ToolButton13});
  AddGap(MojToolBar);
  addToolBar(Qt::TopToolBarArea, MojToolBar);
  addToolBarBreak(Qt::TopToolBarArea);

  MojToolBarRow2 = make_row("MojToolBarRow2");
  MojToolBarRow2->addActions({ToolButton27, ToolButton28, ToolButton20, ToolButton21});
  AddGap(MojToolBarRow2);
  MojToolBarRow2->addActions({ToolButton19, ToolButton30, ToolButton32});
  AddGap(MojToolBarRow2);
  MojToolBarRow2->addActions({ToolButton29, HelpAboutBtn});
  AddGap(MojToolBarRow2);

  Memo1 = new QLineEdit("0/0", MojToolBarRow2);
  Memo1->setObjectName("Memo1");
  Memo1->setReadOnly(true);
  Memo1->setFocusPolicy(Qt::NoFocus);
  Memo1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  Memo1->setFixedSize(89, 22);
  QFont font = Memo1->font();
  font.setPixelSize(16);
  Memo1->setFont(font);
  MojToolBarRow2->addWidget(Memo1);
  addToolBar(Qt::TopToolBarArea, MojToolBarRow2);
}

// ---- Command states -------------------------------------------------------------------

void TMainForm::SetImageCommands(bool image_shown) {
  Open1->setEnabled(!image_shown);
  for (QAction* command :
       {Next1, Previous1, SaveAs1, Print1, PrintSetup1, ScanForward1, ScanBackward1, ScanStop1,
        ToolButton9, ToolButton10, ToolButton12, ToolButton13, ToolButton18, ToolButton19,
        ToolButton20, ToolButton21, ToolButton27, ToolButton28, ToolButton29, ToolButton30,
        ToolButton32, ToolButton33})
    command->setEnabled(image_shown);
}

void TMainForm::ShowSwitchButtons(const tessaroy::FilterSwitches& flags) {
  using namespace tessaroy;
  ToolButton13->setChecked(flags[Stretch] == 1);
  ToolButton12->setChecked(flags[Despeckle] == 1);
  ToolButton10->setChecked(flags[Flip] == 1);
  ToolButton33->setChecked(flags[Rotate] == 1);
  ToolButton18->setChecked(flags[MissingLines] == 1);
  ToolButton19->setChecked(flags[Invert] == 1);
  ToolButton30->setChecked(flags[Half] == 1);
  ToolButton32->setChecked(flags[Quarter] == 1);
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
}

void TMainForm::Toolbar1Click() {
  const bool show = MojToolBar->isHidden();
  MojToolBar->setVisible(show);
  MojToolBarRow2->setVisible(show);
  Toolbar1->setChecked(show);
}

void TMainForm::Exit1Click() { QCoreApplication::exit(0); }

// ---- Opening and showing --------------------------------------------------------------

void TMainForm::ReportFailure(const QString& what, const QString& path, const QString& reason) {
  QString text = what + " \"" + QDir::toNativeSeparators(path) + "\":\n" + reason;
  if (!text.endsWith('.')) text += '.';
  dialogs_->ErrorMessage(this, kAppTitle, text);
}

void TMainForm::Open1Click() {
  const QString path = dialogs_->OpenFileName(this, kOpenFilter, open_dialog_file_name_);
  if (path.isEmpty()) return;
  open_dialog_file_name_ = path;
  image_.PrepareLoad();
  LoadImqFile(path, LoadVariant::Open);
}

bool TMainForm::LoadImqFile(const QString& path, LoadVariant variant) {
  const bool opening = variant == LoadVariant::Open;

  // Only the first kRasterBytes of a file are ever read.
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    ReportFailure(tr("Cannot open"), path, file.errorString());
    return false;
  }
  const qint64 wanted = std::min<qint64>(file.size(), tessaroy::kRasterBytes);
  std::vector<uint8_t> bytes(static_cast<size_t>(wanted));
  qint64 got = 0;
  while (got < wanted) {
    const qint64 n = file.read(reinterpret_cast<char*>(bytes.data()) + got, wanted - got);
    if (n <= 0) break;
    got += n;
  }
  if (got != wanted) {
    ReportFailure(tr("Cannot read"), path,
                  file.error() != QFileDevice::NoError ? file.errorString()
                                                       : tr("the file ended before its expected size"));
    return false;
  }
  file.close();

  const QFileInfo info(path);
  if (opening) {
    browse_.CurrentFolder = info.absolutePath();
    if (!browse_.CurrentFolder.endsWith('/')) browse_.CurrentFolder += '/';
  }
  browse_.CurrentFileName = info.fileName();

  bool created_window = false;
  bool shown = false;
  const tessaroy::Status status = image_.LoadDisplay(
      bytes,
      [&] {
        ListLabel();
        if (opening) {
          ListFolder(browse_);
          SetScanPause(2000);
        }
      },
      [&](std::span<const uint8_t> frame) {
        if (!child_) {
          child_ = new TChild(this);
          mdi_area_->addSubWindow(child_);
          child_->show();
          created_window = true;
        }
        shown = ShowFrame(frame);
      });
  bytes = {};  // the file's bytes are not kept past the load

  if (!status.ok() || !shown) {
    if (created_window) delete child_.data();
    ReportFailure(tr("Cannot show"), path,
                  !status.ok() ? QString::fromStdString(status.reason())
                               : tr("the picture could not be built from its frame"));
    return false;
  }

  child_->setWindowTitle(browse_.CurrentFileName);
  if (opening) SetImageCommands(true);
  ShowSwitchButtons(image_.DefaultFilterFlags);
  ShowPosition();
  return true;
}

bool TMainForm::ShowFrame(std::span<const uint8_t> frame) {
  return child_ && child_->LoadFrame(frame);
}

bool TMainForm::RerenderImage(const std::function<void()>& change) {
  bool shown = false;
  const tessaroy::Status status = image_.RerenderDisplay(
      change, [&](std::span<const uint8_t> frame) { shown = ShowFrame(frame); });
  if (status.ok() && shown) return true;
  ReportFailure(tr("Cannot show"), browse_.CurrentFolder + browse_.CurrentFileName,
                !status.ok() ? QString::fromStdString(status.reason()) : tr("there is no image window"));
  return false;
}

void TMainForm::ListLabel() {
  QListWidget* list = InfoBox->ListBox1;
  list->clear();
  QStringList items;
  for (const std::string& line : tessaroy::LabelLines(image_)) {
    items.append(QString::fromLatin1(line.data(), static_cast<qsizetype>(line.size())));
  }
  list->addItems(items);
}

// ---- Next, Previous and the timed scan ------------------------------------------------

void TMainForm::BrowseTo(int32_t position) {
  browse_.BrowsePosition = position;
  const QString path = browse_.PathAt(position);
  open_dialog_file_name_ = path;
  LoadImqFile(path, LoadVariant::Browse);
}

void TMainForm::FileForBtnClick() {
  if (browse_.BrowsePosition + 1 > browse_.BrowseCount) return;
  BrowseTo(browse_.BrowsePosition + 1);
}

void TMainForm::FileTylBtnClick() {
  if (browse_.BrowsePosition - 1 < 1) return;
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
  Timer1->stop();
  browse_.ScanDirection = kScanStopped;
  FileTylAutBtn->setChecked(false);
  FileForAutoBtn->setChecked(false);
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

void TMainForm::N2seconds1Click() { SetScanPause(2000); }
void TMainForm::N3seconds1Click() { SetScanPause(3000); }
void TMainForm::N4seconds1Click() { SetScanPause(4000); }
void TMainForm::N5seconds1Click() { SetScanPause(5000); }
