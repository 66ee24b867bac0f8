// The main window: MDI frame, menus, the two-row tool bar, the position box and every
// command handler. It owns the one image state of the run and the browse state.
//
// Handler names follow the controls they serve (Open1Click, Timer1Timer, ...). A menu item
// and a tool button that do the same thing share one QAction, so their enabled and pressed
// states cannot drift apart; both names point at it (Open1 == FileOpenBtn).
//
// The handlers of the switch, adjustment, Save, Print, Info and About commands live in
// MainUnitCommands.cpp; everything else, RerenderImage included, in MainUnit.cpp.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include "render/image_state.h"
#include "shell/Dialogs.h"
#include "shell/FolderList.h"
#include "shell/MDIChild.h"

class QAction;
class QLineEdit;
class QMdiArea;
class QMenu;
class QTimer;
class QToolBar;

class TAboutBox;
class TInfoBox;

class TMainForm : public QMainWindow {
  Q_OBJECT

 public:
  explicit TMainForm(QWidget* parent = nullptr);
  ~TMainForm() override;

  // The open dialog's one filter entry: the description is kept with its blanks.
  static const QString kOpenFilter;
  static constexpr const char* kAppTitle = "Tessaroy";

  enum class LoadVariant { Open, Browse };

  // Loads one file and shows it. Open lists the folder, resets the scan pause and creates
  // the image window; Browse reuses the window. A failure is reported by a message box
  // naming the file; the caller's state stays as the failing step found it. True when the
  // picture was shown.
  bool LoadImqFile(const QString& path, LoadVariant variant);
  // Puts a finished frame (the BMP file image at its start) into the image window.
  bool ShowFrame(std::span<const uint8_t> frame);
  // Fills the Info dialog's list with the label of the file just decoded.
  void ListLabel();
  // The display operation of the switch and adjustment buttons: `change` is applied to the
  // restored picture before it is rendered and shown again.
  bool RerenderImage(const std::function<void()>& change);

  // The image window's close steps (all but freeing it, which Qt does).
  void FormClose();

  // ---- Access for the command handlers and tests ------------------------------------

  tessaroy::ImageState& State() { return image_; }
  BrowseState& Browse() { return browse_; }
  TChild* Child() const { return child_; }
  QMdiArea* MdiArea() const { return mdi_area_; }
  DialogProvider& Dialogs() { return *dialogs_; }
  void SetDialogProvider(std::unique_ptr<DialogProvider> provider);
  // The file name the open dialog proposes next time.
  const QString& OpenDialogFileName() const { return open_dialog_file_name_; }

  // Shows `reason` for `path` in the standard error report.
  void ReportFailure(const QString& what, const QString& path, const QString& reason);

  // ---- Controls --------------------------------------------------------------------

  // File menu and its tool buttons.
  QAction* Open1 = nullptr;
  QAction* FileOpenBtn = nullptr;  // == Open1
  QAction* Next1 = nullptr;
  QAction* FileForBtn = nullptr;  // == Next1
  QAction* Previous1 = nullptr;
  QAction* FileTylBtn = nullptr;  // == Previous1
  QAction* SaveAs1 = nullptr;
  QAction* FileSaveBtn = nullptr;  // == SaveAs1
  QAction* ScanForward1 = nullptr;
  QAction* FileForAutoBtn = nullptr;  // == ScanForward1
  QAction* ScanBackward1 = nullptr;
  QAction* FileTylAutBtn = nullptr;  // == ScanBackward1
  QAction* ScanStop1 = nullptr;
  QAction* FileStopBtn = nullptr;  // == ScanStop1
  QAction* Print1 = nullptr;
  QAction* ToolButton17 = nullptr;  // == Print1
  QAction* PrintSetup1 = nullptr;
  QAction* Exit1 = nullptr;

  // Tool buttons without a menu item.
  QAction* ToolButton9 = nullptr;   // Original Image
  QAction* ToolButton10 = nullptr;  // Flip Vertically
  QAction* ToolButton33 = nullptr;  // Rotate
  QAction* ToolButton18 = nullptr;  // Missing lines
  QAction* ToolButton12 = nullptr;  // Despeckle
  QAction* ToolButton13 = nullptr;  // Stretch
  QAction* ToolButton27 = nullptr;  // Contrast Down
  QAction* ToolButton28 = nullptr;  // Contrast Up
  QAction* ToolButton20 = nullptr;  // Brightness Down
  QAction* ToolButton21 = nullptr;  // Brightness Up
  QAction* ToolButton19 = nullptr;  // Invert Display
  QAction* ToolButton30 = nullptr;  // Minimize
  QAction* ToolButton32 = nullptr;  // Minimize - 25 % original size
  QAction* ToolButton29 = nullptr;  // Image Info
  QAction* HelpAboutBtn = nullptr;

  // Options menu.
  QAction* Atostretch1 = nullptr;
  QAction* Addmissinglines1 = nullptr;
  QAction* Despeckleon1 = nullptr;
  QAction* FlipVertically1 = nullptr;
  QAction* Invert1 = nullptr;
  QAction* Minimize1 = nullptr;
  QAction* Minimize141 = nullptr;
  QAction* Rotate1 = nullptr;

  // View, Scan-pause and About menus.
  QAction* Toolbar1 = nullptr;
  QAction* N2seconds1 = nullptr;
  QAction* N3seconds1 = nullptr;
  QAction* N4seconds1 = nullptr;
  QAction* N5seconds1 = nullptr;
  QAction* About1 = nullptr;

  QMenu* FileMenu = nullptr;
  QMenu* OptionsMenu = nullptr;
  QMenu* ViewMenu = nullptr;
  QMenu* ScanPauseMenu = nullptr;
  QMenu* AboutMenu = nullptr;

  // The tool bar: two rows, the second after a tool bar break. "Toolbar" hides both.
  QToolBar* MojToolBar = nullptr;
  QToolBar* MojToolBarRow2 = nullptr;
  QLineEdit* Memo1 = nullptr;  // position box, "BrowsePosition/BrowseCount"
  QTimer* Timer1 = nullptr;    // the timed scan

  TAboutBox* AboutBox = nullptr;
  TInfoBox* InfoBox = nullptr;

 public slots:
  // Opening, browsing and the scan (MainUnit.cpp).
  void Open1Click();
  void FileForBtnClick();
  void FileTylBtnClick();
  void FileForAutoBtnClick();
  void FileTylAutBtnClick();
  void FileStopBtnClick();
  void N2seconds1Click();
  void N3seconds1Click();
  void N4seconds1Click();
  void N5seconds1Click();
  void Timer1Timer();
  void Toolbar1Click();
  void Exit1Click();

  // Corrections, Options, Save, Print, Info and About (MainUnitCommands.cpp).
  void ToolButton9Click();
  void ToolButton10Click();
  void ToolButton12Click();
  void ToolButton13Click();
  void ToolButton18Click();
  void ToolButton19Click();
  void ToolButton20Click();
  void ToolButton21Click();
  void ToolButton27Click();
  void ToolButton28Click();
  void ToolButton30Click();
  void ToolButton32Click();
  void ToolButton33Click();
  void Atostretch1Click();
  void Addmissinglines1Click();
  void Despeckleon1Click();
  void FlipVertically1Click();
  void Invert1Click();
  void Minimize1Click();
  void Minimize141Click();
  void Rotate1Click();
  void SaveAs1Click();
  void Print1Click();
  void PrintSetup1Click();
  void ToolButton29Click();
  void About1Click();
  void HelpAboutBtnClick();

 private:
  void createActions();
  void createMenus();
  void createToolBars();
  // Enables the commands of the image-shown state, or of the no-image state.
  void SetImageCommands(bool image_shown);
  // Pressed states of the eight switch buttons from the switches a load started with.
  void ShowSwitchButtons(const tessaroy::FilterSwitches& flags);
  void ShowPosition();
  void SetScanPause(int32_t milliseconds);
  void EndScan();
  // One step of Next or Previous to list position `position`.
  void BrowseTo(int32_t position);

  tessaroy::ImageState image_;
  BrowseState browse_;
  std::unique_ptr<DialogProvider> dialogs_;
  QString open_dialog_file_name_;
  QMdiArea* mdi_area_ = nullptr;
  QPointer<TChild> child_;
};
