#include "shell/Icons.h"

#include <QString>

#include <array>

// Resources compiled into a static library are registered only on request.
static void EnsureIconResources() {
  static const bool registered = [] {
    Q_INIT_RESOURCE(icons);
    return true;
  }();
  (void)registered;
}

namespace {

struct IconEntry {
  const char* theme;  // freedesktop name, or empty where no standard name fits
  const char* file;   // bundled artwork under :/icons/
};

// Index -> artwork. The theme is used only where its name means the same thing; the
// corrections have no standard names and always use our own pictures.
constexpr std::array<IconEntry, kToolIconCount> kIcons{{
    {"document-open", "00-open"},
    {"document-save-as", "01-save"},
    {"help-about", "02-about"},
    {"media-seek-backward", "03-scan-backward"},
    {"go-first", "04-first"},
    {"media-playback-stop", "05-scan-stop"},
    {"go-next", "06-next"},
    {"media-seek-forward", "07-scan-forward"},
    {"go-last", "08-last"},
    {"application-exit", "09-exit"},
    {"", "10-despeckle"},
    {"", "11-original"},
    {"", "12-view"},
    {"document-print", "13-print"},
    {"document-page-setup", "14-page-setup"},
    {"go-previous", "15-previous"},
    {"", "16-invert"},
    {"", "17-brightness-down"},
    {"", "18-brightness-up"},
    {"", "19-toolbar"},
    {"", "20-scan-pause"},
    {"", "21-contrast-down"},
    {"", "22-contrast-up"},
    {"window-close", "23-close"},
    {"", "24-stretch"},
    {"dialog-information", "25-image-info"},
    {"", "26-half"},
    {"zoom-in", "27-zoom-in"},
    {"object-flip-vertical", "28-flip"},
    {"object-rotate-right", "29-rotate"},
    {"", "30-quarter"},
    {"", "31-folder-list"},
    {"", "32-missing-lines"},
}};

}  // namespace

QIcon BundledToolIcon(int index) {
  if (index < 0 || index >= kToolIconCount) return {};
  EnsureIconResources();
  return QIcon(QStringLiteral(":/icons/%1.png").arg(QLatin1String(kIcons[index].file)));
}

namespace {

// A theme is used only when it has every name above: a partial theme would give the tool
// bar a patchwork of two styles, so then the bundled set serves alone.
bool ThemeIsComplete() {
  static bool checked = false;
  static QString checked_theme;
  static bool complete = false;
  const QString theme = QIcon::themeName();
  if (!checked || theme != checked_theme) {
    checked = true;
    checked_theme = theme;
    complete = !theme.isEmpty();
    for (const IconEntry& entry : kIcons) {
      if (complete && *entry.theme != '\0') complete = QIcon::hasThemeIcon(QLatin1String(entry.theme));
    }
  }
  return complete;
}

}  // namespace

QIcon ToolIcon(int index) {
  if (index < 0 || index >= kToolIconCount) return {};
  QIcon bundled = BundledToolIcon(index);
  const char* theme = kIcons[index].theme;
  if (*theme == '\0' || !ThemeIsComplete()) return bundled;
  return QIcon::fromTheme(QLatin1String(theme), bundled);
}

QIcon AppIcon() {
  EnsureIconResources();
  QIcon icon;
  for (int size : {16, 32, 48}) icon.addFile(QStringLiteral(":/icons/tessaroy-%1.png").arg(size));
  return icon;
}

QPixmap AboutPicture() {
  EnsureIconResources();
  return QPixmap(QStringLiteral(":/icons/about.png"));
}
