// The tool bar's image list: 33 distinct, non-empty icons, each button showing the one its
// index names, and the application artwork.
#include <QAction>
#include <QIcon>
#include <QImage>
#include <QTest>
#include <QToolButton>

#include <iterator>
#include <vector>

#include "shell/Icons.h"
#include "shell/MainUnit.h"
#include "tests/shell/controls.h"
#include "tests/shell/widget_test.h"

namespace {

QImage Image16(const QIcon& icon) { return icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32); }

int OpaquePixels(const QImage& image) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) count += qAlpha(image.pixel(x, y)) > 128 ? 1 : 0;
  return count;
}

// The tool buttons by their names in the design, the action each shows and its image
// index.
struct ButtonIcon {
  const char* name;
  const char* action;
  int index;
};
const ButtonIcon kButtonIcons[] = {
    {"FileOpenBtn", "Open1", 0},           {"FileSaveBtn", "SaveAs1", 1},
    {"ToolButton17", "Print1", 13},        {"FileTylAutBtn", "FileTylAutBtn", 3},
    {"FileTylBtn", "Previous1", 15},       {"FileStopBtn", "ScanStop1", 5},
    {"FileForBtn", "Next1", 6},            {"FileForAutoBtn", "FileForAutoBtn", 7},
    {"ToolButton9", "ToolButton9", 11},    {"ToolButton10", "ToolButton10", 28},
    {"ToolButton33", "ToolButton33", 29},  {"ToolButton18", "ToolButton18", 32},
    {"ToolButton12", "ToolButton12", 10},  {"ToolButton13", "ToolButton13", 24},
    {"ToolButton27", "ToolButton27", 21},  {"ToolButton28", "ToolButton28", 22},
    {"ToolButton20", "ToolButton20", 17},  {"ToolButton21", "ToolButton21", 18},
    {"ToolButton19", "ToolButton19", 16},  {"ToolButton30", "ToolButton30", 26},
    {"ToolButton32", "ToolButton32", 30},  {"ToolButton29", "ToolButton29", 25},
    {"HelpAboutBtn", "HelpAboutBtn", 2},
};

}  // namespace

class IconsTest : public WidgetTest {
  Q_OBJECT

 private slots:
  void everyIndexHasItsOwnArtwork() {
    std::vector<QImage> images;
    for (int i = 0; i < kToolIconCount; ++i) {
      const QImage image = Image16(BundledToolIcon(i));
      QCOMPARE(image.size(), QSize(16, 16));
      // Not a blank or a speck: a real drawing covers a good part of the square.
      QVERIFY2(OpaquePixels(image) > 30, qPrintable(QString::number(i)));
      for (size_t j = 0; j < images.size(); ++j) QVERIFY2(image != images[j], qPrintable(QStringLiteral("%1 == %2").arg(i).arg(j)));
      images.push_back(image);
    }
    QVERIFY(ToolIcon(-1).isNull());
    QVERIFY(ToolIcon(kToolIconCount).isNull());
  }

  // With no icon theme (as here, offscreen) the bundled set is what the tool bar shows.
  void withoutThemeTheBundledSetIsUsed() {
    if (QIcon::hasThemeIcon(QStringLiteral("document-open"))) QSKIP("an icon theme is installed");
    for (int i = 0; i < kToolIconCount; ++i) QCOMPARE(Image16(ToolIcon(i)), Image16(BundledToolIcon(i)));
  }

  void buttonsShowTheirIndex_data() {
    QTest::addColumn<int>("row");
    for (int row = 0; row < static_cast<int>(std::size(kButtonIcons)); ++row) {
      QTest::newRow(kButtonIcons[row].name) << row;
    }
  }
  void buttonsShowTheirIndex() {
    QFETCH(int, row);
    const ButtonIcon& expected = kButtonIcons[row];
    TMainForm form;
    QToolButton* button = ToolButtonFor(form, expected.action);
    QVERIFY(button);
    QCOMPARE(Image16(button->icon()), Image16(ToolIcon(expected.index)));
  }

  void applicationArtwork() {
    const QIcon app = AppIcon();
    for (int size : {16, 32, 48}) {
      const QImage image = app.pixmap(size, size).toImage();
      QCOMPARE(image.size(), QSize(size, size));
      QVERIFY(OpaquePixels(image.convertToFormat(QImage::Format_ARGB32)) > size * size / 2);
    }
    QCOMPARE(AboutPicture().size(), QSize(177, 145));
  }
};

QTEST_MAIN(IconsTest)
#include "commands_icons_test.moc"
