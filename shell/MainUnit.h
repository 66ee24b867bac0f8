// The main window: MDI frame, menus, the two-row tool bar, the position box and every
// command handler. It owns the one image state of the run, what each decode leaves for the
// next (the carry-over between the files shown) and the browse state.
//
// Handler names follow the controls they serve (Open1Click, Timer1Timer, ...). A menu item
// and a tool button that do the same thing share one QAction, so their enabled and pressed
// states cannot drift apart; the action carries the menu item's name (Open1, Next1, ...)
// and its handler the name the design gives it (Open1Click, FileForBtnClick, ...). Every
// control has its name as its Qt object name, which is how tests reach it.
//
// The handlers of the switch, adjustment, Save, Print, Info and About commands live in
// MainUnitCommands.cpp; everything else, RerenderImage included, in MainUnit.cpp.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QtPrintSupport/qtprintsupportglobal.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include "decode/file_report.h"
#include "decode/picture.h"
#include "render/image_state.h"
#include "shell/Dialogs.h"
#include "shell/FolderList.h"
#include "shell/MDIChild.h"

class QAction;
class QActionGroup;
class QDragEnterEvent;
class QDropEvent;
class QLineEdit;
class QMdiArea;
class QMimeData;
class QResizeEvent;
class QPrinter;
class QTimer;
class QToolBar;

class TAboutBox;
class TBlink;
class TFileStatus;
class TInspector;
class TFolderTable;
class TInfoBox;
class TMeasure;
class TScalePanel;

class TMainForm : public QMainWindow {
  Q_OBJECT

 public:
  explicit TMainForm(QWidget* parent = nullptr);
  ~TMainForm() override;

  // The open dialog's one filter entry: the description is kept with its blanks.
  static const QString kOpenFilter;
  static constexpr const char* kAppTitle = "Tessaroy";

  tessaroy::ImageState& State() { return image_; }
  BrowseState& Browse() { return browse_; }
  // The image window, or null while none is open.
  TChild* Child() const { return child_; }
  // Every modal dialog goes through `provider` from now on.
  void SetDialogProvider(std::unique_ptr<DialogProvider> provider);
  // What Open does once its dialog has chosen `path` (a file named on the command line
  // opens here too). True when the picture was shown.
  bool OpenFile(const QString& path);

 signals:
  // Each view beside the image window listens to these three rather than being told by
  // the load and the close: a new view connects to them and nothing here changes.
  //
  // A file was loaded and its picture shown: the state with its picture, what is known of
  // the file, and where it stands in its folder.
  void FileShown(const tessaroy::ImageState& state, const tessaroy::FileReport& report, const BrowseState& browse);
  // A frame reached the image window, by a load or a re-render.
  void DisplayShown(TChild& child, const tessaroy::ImageState& state);
  // The image window closed: no picture is shown.
  void PictureClosed();

 protected:
  // A dropped .imq file opens as Open would, or replaces the picture shown.
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private slots:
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
  // The image window's close steps (all but freeing it, which Qt does).
  void FormClose();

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

  // Beside the designed commands (MainUnit.cpp): closing the picture, the zoom, the full
  // screen.
  void Close1Click();
  void ZoomIn1Click();
  void ZoomOut1Click();
  void FullScreen1Click();
  // Esc: out of the full screen, and the scan and the blink stopped.
  void EscapeKeyPress();
  // The zoom items' check marks follow the image window's zoom.
  void ShowZoom(int zoom);

  // Beside the designed commands (MainUnitLooking.cpp): the Scale dock, File > Export...
  // and File > Copy.
  void Export1Click();
  void Copy1Click();
  void ScaleChanged();

 private:
  enum class LoadVariant { Open, Browse };

  void createActions();
  void createMenus();
  void createToolBars();

  // Loads one file and shows it. Open lists the folder, resets the scan pause and creates
  // the image window; Browse reuses the window. A failure is reported by a message box
  // naming the file; the caller's state stays as the failing step found it. True when the
  // picture was shown.
  bool LoadImqFile(const QString& path, LoadVariant variant);
  // Moves the main window, and makes it smaller as far as it must, so that all of it is on
  // its screen; nothing while it fits, or is full screen.
  void KeepWholeOnScreen();
  // Keeps a new image window's top-left corner (its window menu and the start of its
  // title) inside the MDI area, and the whole window where it fits.
  void PlaceImageWindow();
  // The one local .imq file a drop carries, or an empty string with `refusal` set.
  QString DroppedImqFile(const QMimeData& mime, QString& refusal) const;
  // A dropped file: Open with no picture shown, else a load of the Browse kind after
  // listing the file's folder.
  void OpenDropped(const QString& path);
  // A passing note in the status bar, shown for a few seconds over the file's facts.
  void ShowStatusMessage(const QString& text);
  // Puts the raster a display operation handed over into the image window as its frame.
  bool ShowFrame(std::span<const uint8_t> raster);
  // Fills the Info dialog's list with the label of the picture just taken.
  void ListLabel();
  // The display operation of the switch and adjustment buttons: `change` is applied to the
  // restored picture before it is rendered and shown again.
  bool RerenderImage(const std::function<void()>& change);

  // The standard error report: "<what> "<path>":" and the reason, as one sentence.
  void ReportFailure(const QString& what, const QString& path, const QString& reason);
  // A display that did not reach the screen: the core's reason, or that the image window
  // did not take the frame.
  void ReportShowFailure(const QString& path, const tessaroy::Status& status);
  QString CurrentPath() const { return browse_.CurrentFolder + browse_.CurrentFileName; }

  // Enables the commands of the image-shown state, or of the no-image state.
  void SetImageCommands(bool image_shown);
  // The Scale dock, its View item and its links to the picture shown (MainUnitLooking.cpp).
  void CreateScalePanel();
  // Stretch and the brightness and contrast buttons: enabled while a picture is shown and
  // no display scale takes their place.
  void ShowToneCommands(bool image_shown);
  // Pressed states of the eight switch buttons from `flags`: pressed while a switch is on.
  void ShowSwitchButtons(const tessaroy::FilterSwitches& flags);
  // A switch button's press: the change toggles the switch; the button's pressed state
  // follows the switch afterwards, also when the display failed after the change.
  void ToggleSwitch(tessaroy::FilterIndex which);
  // An Options item: only the default and the item's own check mark change.
  void ToggleDefault(QAction* item, tessaroy::FilterIndex which);
  void ShowPosition();
  void SetScanPause(int32_t milliseconds);
  void EndScan();
  // One step of Next or Previous to list position `position`.
  void BrowseTo(int32_t position);
#if QT_CONFIG(printer)
  // The printer of the print and set-up dialogs, made at first use. It lives as long as
  // the window, so the set-up made in one dialog applies to the following print jobs.
  QPrinter& Printer();
#endif

  // Every file shown is decoded with the same carry-over: a damaged file shows what its
  // records leave of the one before.
  tessaroy::CarryOver carry_;
  tessaroy::ImageState image_;
  BrowseState browse_;
  std::unique_ptr<DialogProvider> dialogs_;
  QString open_dialog_file_name_;  // the file name the open dialog proposes next time
  QMdiArea* mdi_area_ = nullptr;
  QPointer<TChild> child_;
#if QT_CONFIG(printer)
  std::unique_ptr<QPrinter> printer_;
#endif

  // ---- Controls, by their names in the design --------------------------------------

  // File menu; the first eight are tool buttons as well.
  QAction* Open1 = nullptr;          // tool button FileOpenBtn
  QAction* SaveAs1 = nullptr;        // tool button FileSaveBtn
  QAction* Print1 = nullptr;         // tool button ToolButton17
  QAction* ScanBackward1 = nullptr;  // the menu item; its tool button is FileTylAutBtn
  QAction* Previous1 = nullptr;      // tool button FileTylBtn
  QAction* ScanStop1 = nullptr;      // tool button FileStopBtn
  QAction* Next1 = nullptr;          // tool button FileForBtn
  QAction* ScanForward1 = nullptr;   // the menu item; its tool button is FileForAutoBtn
  QAction* PrintSetup1 = nullptr;
  QAction* Exit1 = nullptr;
  // The scan's tool buttons, pressed while it runs in their direction.
  QAction* FileTylAutBtn = nullptr;
  QAction* FileForAutoBtn = nullptr;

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
  // The switch buttons by the switch they show, in FilterFlags order.
  std::array<QAction*, tessaroy::kFilterCount> switch_buttons_{};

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

  // Beside the designed menus: File > Close, View > Zoom and View > Full Screen.
  QAction* Close1 = nullptr;
  QAction* ZoomIn1 = nullptr;
  QAction* ZoomOut1 = nullptr;
  QAction* FullScreen1 = nullptr;
  QAction* Export1 = nullptr;
  QAction* Copy1 = nullptr;
  QActionGroup* zoom_items_ = nullptr;  // Fit, 1:1, 2x, 4x, 8x
  bool was_maximized_ = false;          // before Full Screen
  QRect normal_geometry_;               // the restored geometry before Full Screen

  // The tool bar: two rows, the second after a tool bar break. "Toolbar" hides both.
  QToolBar* MojToolBar = nullptr;
  QToolBar* second_tool_bar_ = nullptr;
  QLineEdit* Memo1 = nullptr;  // position box, "BrowsePosition/BrowseCount"
  QTimer* Timer1 = nullptr;    // the timed scan

  TAboutBox* AboutBox = nullptr;
  TInfoBox* InfoBox = nullptr;
  // In the status bar: what the shown file is and what is wrong with it.
  TFileStatus* file_status_ = nullptr;
  // The dock that tells what the image window shows (its View item is its toggle action).
  TInspector* inspector_ = nullptr;
  // The "Folder" dock (View menu): the browse list as a table (FolderTable.h).
  TFolderTable* folder_table_ = nullptr;
  // The "Scale" dock (View menu): a display scale in place of the stretch and steps.
  TScalePanel* scale_panel_ = nullptr;
  // The file the picture shown was decoded from (a later file that failed to load is the
  // current one, but not this).
  QString shown_path_;
  // View > Blink: the picture and a file of the Folder table by turns (Blink.h).
  TBlink* blink_ = nullptr;
  // The "Measure" dock (View menu): box statistics and marked points (Measure.h).
  TMeasure* measure_ = nullptr;
};
