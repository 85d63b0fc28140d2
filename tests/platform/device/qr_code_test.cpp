/*
 * Sends texts through the encoder, the renderer and the decoder and expects them back unchanged,
 * so the three check one another. Further tests cover the geometry of the image, several codes in
 * one picture and texts that must be refused. The last one checks that the scanner for unsupported
 * platforms says so.
 */
#include "platform/device/device_errors.h"
#include "platform/device/qr_code.h"
#include "tests/platform/device/await_task.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace dorv::platform::device {
namespace {

TEST(QrCode, EncodedTextsDecodeBackUnchanged) {
  struct Case {
    const char* name;
    QString text;
    QrErrorCorrection level;
  };
  const Case cases[] = {
      {"route link", "https://dorv.sk/r/a8Kx2Qp", QrErrorCorrection::low},
      {"friend link", "https://dorv.app/friend/Uq3tVn7wZ0bH1.K2M9", QrErrorCorrection::medium},
      {"letters beyond ASCII", QStringLiteral("Čučoriedka – žltá stena 🧗"), QrErrorCorrection::quartile},
      {"long text", QString(900, QLatin1Char('x')), QrErrorCorrection::high},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QrMatrix matrix = encodeQr(c.text, c.level);
    // The smallest QR symbol, version 1, is 17 + 4 * 1 = 21 modules wide.
    ASSERT_GE(matrix.size, 21);
    EXPECT_EQ((matrix.size - 17) % 4, 0) << "a QR symbol is 17 + 4 * version modules wide";
    EXPECT_EQ(decodeQr(renderQr(matrix, 4)), QStringList{c.text});
  }
}

TEST(QrCode, RenderedImageHasTheQuietZoneAndModuleSize) {
  const QrMatrix matrix = encodeQr("abc");
  const QImage image = renderQr(matrix, 3, 2, Qt::darkBlue, Qt::yellow);
  // The quiet zone of 2 modules lies on both sides, hence + 4. A matrix of 21 modules gives (21 +
  // 4) * 3 = 75 pixels.
  EXPECT_EQ(image.width(), (matrix.size + 4) * 3);
  EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::yellow));
  // The top-left finder pattern's corner module is dark.
  EXPECT_EQ(image.pixelColor(2 * 3, 2 * 3), QColor(Qt::darkBlue));
}

TEST(QrCode, DecodingFindsEveryCodeAndNothingInAPlainPicture) {
  QImage canvas(500, 240, QImage::Format_RGB32);
  canvas.fill(Qt::white);
  EXPECT_TRUE(decodeQr(canvas).isEmpty());
  EXPECT_TRUE(decodeQr(QImage()).isEmpty());
  {
    // The inner scope ends the painter before the canvas is decoded.
    QPainter p(&canvas);
    p.drawImage(10, 10, renderQr(encodeQr("left"), 6));
    p.drawImage(260, 10, renderQr(encodeQr("right"), 6));
  }
  // Sorted because the test does not depend on the order in which the codes are found.
  QStringList found = decodeQr(canvas);
  found.sort();
  EXPECT_EQ(found, (QStringList{"left", "right"}));
}

TEST(QrCode, RefusesTextsItCannotEncode) {
  EXPECT_THROW(encodeQr(""), std::invalid_argument);
  // Even the largest QR symbol holds fewer than 3,000 bytes, so 8,000 letters fit into none.
  EXPECT_THROW(encodeQr(QString(8000, QLatin1Char('x'))), std::invalid_argument);
}

TEST(QrScanner, TheDesktopScannerReportsUnsupported) {
  UnsupportedQrScanner scanner;
  EXPECT_FALSE(scanner.isSupported());
  auto started = test::awaitTask(scanner.start());
  EXPECT_TRUE(started->failedWith<UnsupportedError>());
  int detected = 0;
  // The listener is there to show that neither the failed start nor stop() leads to a detection.
  auto sub = scanner.detections().listen([&](const QString&) { ++detected; });
  scanner.stop();
  EXPECT_EQ(detected, 0);
}

}  // namespace
}  // namespace dorv::platform::device
