// The tool bar's image list: 33 distinct, non-empty icons, each button showing the one its
// index names, and the application artwork.
#include <QAction>
#include <QIcon>
#include <QImage>
#include <QTest>

#include <iterator>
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

// The tool buttons by the names the tool bar gives them, and the image index each shows.
struct ButtonIcon {
  const char* name;
  QAction* TMainForm::*button;
  int index;
};
const ButtonIcon kButtonIcons[] = {
    {"FileOpenBtn", &TMainForm::FileOpenBtn, 0},       {"FileSaveBtn", &TMainForm::FileSaveBtn, 1},
    {"ToolButton17", &TMainForm::ToolButton17, 13},    {"FileTylAutBtn", &TMainForm::FileTylAutBtn, 3},
    {"FileTylBtn", &TMainForm::FileTylBtn, 15},        {"FileStopBtn", &TMainForm::FileStopBtn, 5},
    {"FileForBtn", &TMainForm::FileForBtn, 6},         {"FileForAutoBtn", &TMainForm::FileForAutoBtn, 7},
    {"ToolButton9", &TMainForm::ToolButton9, 11},      {"ToolButton10", &TMainForm::ToolButton10, 28},
    {"ToolButton33", &TMainForm::ToolButton33, 29},    {"ToolButton18", &TMainForm::ToolButton18, 32},
    {"ToolButton12", &TMainForm::ToolButton12, 10},    {"ToolButton13", &TMainForm::ToolButton13, 24},
    {"ToolButton27", &TMainForm::ToolButton27, 21},    {"ToolButton28", &TMainForm::ToolButton28, 22},
    {"ToolButton20", &TMainForm::ToolButton20, 17},    {"ToolButton21", &TMainForm::ToolButton21, 18},
    {"ToolButton19", &TMainForm::ToolButton19, 16},    {"ToolButton30", &TMainForm::ToolButton30, 26},
    {"ToolButton32", &TMainForm::ToolButton32, 30},    {"ToolButton29", &TMainForm::ToolButton29, 25},
    {"HelpAboutBtn", &TMainForm::HelpAboutBtn, 2},
};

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
    QTest::addColumn<int>("row");
    for (int row = 0; row < static_cast<int>(std::size(kButtonIcons)); ++row) {
      QTest::newRow(kButtonIcons[row].name) << row;
    }
  }
  void buttonsShowTheirIndex() {
    QFETCH(int, row);
    const ButtonIcon& expected = kButtonIcons[row];
    TMainForm form;
    QAction* button = form.*expected.button;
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
