// The tool bar's image list and the program's own artwork.
//
// Icons with a standard meaning come from the desktop's icon theme when that theme has all
// of them, and from the artwork bundled in icons.qrc otherwise, so the tool bar is
// complete and of one style on a machine with a partial theme or none.
#pragma once

#include <QIcon>
#include <QPixmap>

// Entries of the tool bar's image list, by what each picture shows. Some serve no button
// today; the list keeps its order so the bundled files keep their numbers.
enum ToolIconIndex : int {
  kIconOpen = 0,
  kIconSave,
  kIconAbout,
  kIconScanBackward,
  kIconFirst,
  kIconScanStop,
  kIconNext,
  kIconScanForward,
  kIconLast,
  kIconExit,
  kIconDespeckle,
  kIconOriginal,
  kIconView,
  kIconPrint,
  kIconPageSetup,
  kIconPrevious,
  kIconInvert,
  kIconBrightnessDown,
  kIconBrightnessUp,
  kIconToolbar,
  kIconScanPause,
  kIconContrastDown,
  kIconContrastUp,
  kIconClose,
  kIconStretch,
  kIconImageInfo,
  kIconHalf,
  kIconZoomIn,
  kIconFlip,
  kIconRotate,
  kIconQuarter,
  kIconFolderList,
  kIconMissingLines,
};

// Number of entries in the tool bar's image list (indices 0 to 32).
inline constexpr int kToolIconCount = kIconMissingLines + 1;

// Icon `index` of the tool bar's image list; an empty icon outside 0..32.
QIcon ToolIcon(int index);
// The bundled artwork alone, without the theme.
QIcon BundledToolIcon(int index);

// The application and window icon, at 16, 32 and 48 pixels.
QIcon AppIcon();
// The picture in the About box, 177 x 145.
QPixmap AboutPicture();
