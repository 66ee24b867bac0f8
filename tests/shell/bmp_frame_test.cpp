// DecodeBmpFrame: the frame's BMP file image read back into the picture shown, and the
// frames it refuses, which leave the window's picture and bytes as they were.
#include <QByteArray>
#include <QImage>
#include <QTest>

#include <cstdint>
#include <span>
#include <vector>

#include "shell/BmpFrame.h"
#include "tests/shell/widget_test.h"

namespace {

void PutLittle(std::vector<uint8_t>& bytes, size_t offset, uint32_t value, size_t count) {
  for (size_t i = 0; i < count; ++i) bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

// A bottom-up 24-bit BMP of 3 x 2 pixels: rows padded to 12 bytes, blue-green-red order.
// Pixel (x, y) of the picture has red x * 10 + y, green 100 + x, blue 200 + y.
std::vector<uint8_t> SmallBmp() {
  constexpr uint32_t kWidth = 3, kHeight = 2, kStride = 12, kOffset = 54;
  std::vector<uint8_t> bytes(kOffset + kStride * kHeight, 0);
  bytes[0] = 'B';
  bytes[1] = 'M';
  PutLittle(bytes, 2, static_cast<uint32_t>(bytes.size()), 4);
  PutLittle(bytes, 10, kOffset, 4);
  PutLittle(bytes, 14, 40, 4);
  PutLittle(bytes, 18, kWidth, 4);
  PutLittle(bytes, 22, kHeight, 4);
  PutLittle(bytes, 26, 1, 2);
  PutLittle(bytes, 28, 24, 2);
  for (uint32_t y = 0; y < kHeight; ++y) {
    const size_t row = kOffset + kStride * (kHeight - 1 - y);  // the bottom row is stored first
    for (uint32_t x = 0; x < kWidth; ++x) {
      bytes[row + 3 * x] = static_cast<uint8_t>(200 + y);
      bytes[row + 3 * x + 1] = static_cast<uint8_t>(100 + x);
      bytes[row + 3 * x + 2] = static_cast<uint8_t>(x * 10 + y);
    }
  }
  return bytes;
}

QByteArray AsBytes(const std::vector<uint8_t>& bytes) {
  return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

}  // namespace

class BmpFrameTest : public WidgetTest {
  Q_OBJECT

 private slots:
  // The frame may run on past the BMP file image (the frame buffer is longer): only the
  // file's own bytes are kept.
  void readsThePictureAndKeepsTheFileBytes() {
    const std::vector<uint8_t> bmp = SmallBmp();
    std::vector<uint8_t> frame = bmp;
    frame.resize(bmp.size() + 100, 0xAB);
    QByteArray kept;
    QImage picture;
    QVERIFY(DecodeBmpFrame(frame, kept, picture));
    QCOMPARE(kept, AsBytes(bmp));
    QCOMPARE(picture.size(), QSize(3, 2));
    for (int y = 0; y < 2; ++y) {
      for (int x = 0; x < 3; ++x) QCOMPARE(picture.pixel(x, y), qRgb(x * 10 + y, 100 + x, 200 + y));
    }
  }

  void refused_data() {
    QTest::addColumn<int>("cut");     // bytes taken away at the end; -1 keeps all
    QTest::addColumn<int>("offset");  // a header field to change, -1 for none
    QTest::addColumn<int>("width");   // its size in bytes
    QTest::addColumn<uint>("value");
    QTest::newRow("empty") << 78 << -1 << 0 << 0u;
    QTest::newRow("short header") << 78 - 53 << -1 << 0 << 0u;
    QTest::newRow("not a BMP") << -1 << 0 << 2 << uint('X' | 'M' << 8);
    QTest::newRow("8-bit depth") << -1 << 28 << 2 << 8u;
    QTest::newRow("32-bit depth") << -1 << 28 << 2 << 32u;
    QTest::newRow("compressed") << -1 << 30 << 4 << 1u;
    QTest::newRow("zero width") << -1 << 18 << 4 << 0u;
    QTest::newRow("negative height (top-down)") << -1 << 22 << 4 << uint(-2);
    QTest::newRow("too wide") << -1 << 18 << 4 << 8193u;
    QTest::newRow("pixels inside the header") << -1 << 10 << 4 << 40u;
    QTest::newRow("size past the bytes") << -1 << 2 << 4 << 79u;
    QTest::newRow("bytes cut short") << 1 << -1 << 0 << 0u;
    QTest::newRow("size shorter than the pixels") << -1 << 2 << 4 << 77u;
    QTest::newRow("pixels past the size") << -1 << 10 << 4 << 55u;
  }
  void refused() {
    QFETCH(int, cut);
    QFETCH(int, offset);
    QFETCH(int, width);
    QFETCH(uint, value);
    std::vector<uint8_t> bytes = SmallBmp();
    QCOMPARE(bytes.size(), size_t{78});
    if (offset >= 0) PutLittle(bytes, static_cast<size_t>(offset), value, static_cast<size_t>(width));
    if (cut >= 0) bytes.resize(bytes.size() - static_cast<size_t>(cut));

    // What the window showed before stays as it was.
    QByteArray kept("earlier frame");
    QImage picture(5, 4, QImage::Format_RGB32);
    picture.fill(qRgb(1, 2, 3));
    const QImage before = picture.copy();
    QVERIFY(!DecodeBmpFrame(bytes, kept, picture));
    QCOMPARE(kept, QByteArray("earlier frame"));
    QCOMPARE(picture, before);
  }
};

QTEST_MAIN(BmpFrameTest)
#include "bmp_frame_test.moc"
