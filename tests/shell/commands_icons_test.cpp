// The tool bar's image list: 33 distinct, non-empty icons, each button showing the one its
// index names, and the application artwork.
#include <QAction>
#include <QIcon>
#include <QImage>
#include <QTest>

#include <utility>
#include <vector>

#include "shell/Icons.h"
#include "shell/MainUnit.h"

namespace {

QImage Image16(const QIcon& icon) { return icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32); }

int OpaquePixels(const QImage& image) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) count += qAlpha(image.pixel(x, y)) > 128 ? 1 : 0;
  return count;
}

}  // namespace

class IconsTest : public QObject {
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
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("index");
    const std::pair<const char*, int> buttons[] = {
        {"FileOpenBtn", 0},    {"FileSaveBtn", 1},    {"ToolButton17", 13}, {"FileTylAutBtn", 3},
        {"FileTylBtn", 15},    {"FileStopBtn", 5},    {"FileForBtn", 6},    {"FileForAutoBtn", 7},
        {"ToolButton9", 11},   {"ToolButton10", 28},  {"ToolButton33", 29}, {"ToolButton18", 32},
        {"ToolButton12", 10},  {"ToolButton13", 24},  {"ToolButton27", 21}, {"ToolButton28", 22},
        {"ToolButton20", 17},  {"ToolButton21", 18},  {"ToolButton19", 16}, {"ToolButton30", 26},
        {"ToolButton32", 30},  {"ToolButton29", 25},  {"HelpAboutBtn", 2},
    };
    for (const auto& [name, index] : buttons) QTest::newRow(name) << QString::fromLatin1(name) << index;
  }
  void buttonsShowTheirIndex() {
    QFETCH(QString, action);
    QFETCH(int, index);
    TMainForm form;
    QAction* button = nullptr;
    const std::pair<const char*, QAction*> named[] = {
        {"FileOpenBtn", form.FileOpenBtn},   {"FileSaveBtn", form.FileSaveBtn},       {"ToolButton17", form.ToolButton17},
        {"FileTylAutBtn", form.FileTylAutBtn}, {"FileTylBtn", form.FileTylBtn},       {"FileStopBtn", form.FileStopBtn},
        {"FileForBtn", form.FileForBtn},     {"FileForAutoBtn", form.FileForAutoBtn}, {"ToolButton9", form.ToolButton9},
        {"ToolButton10", form.ToolButton10}, {"ToolButton33", form.ToolButton33},     {"ToolButton18", form.ToolButton18},
        {"ToolButton12", form.ToolButton12}, {"ToolButton13", form.ToolButton13},     {"ToolButton27", form.ToolButton27},
        {"ToolButton28", form.ToolButton28}, {"ToolButton20", form.ToolButton20},     {"ToolButton21", form.ToolButton21},
        {"ToolButton19", form.ToolButton19}, {"ToolButton30", form.ToolButton30},     {"ToolButton32", form.ToolButton32},
        {"ToolButton29", form.ToolButton29}, {"HelpAboutBtn", form.HelpAboutBtn},
    };
    for (const auto& [name, a] : named) {
      if (action == QLatin1String(name)) button = a;
    }
    QVERIFY(button);
    QCOMPARE(Image16(button->icon()), Image16(ToolIcon(index)));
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
