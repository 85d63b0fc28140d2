// Picked photos made into template photos: scaled to a 2048-pixel long side, upright as shown,
// always re-encoded as a JPEG without metadata, with the picked file's camera facts.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

#include "core/io/image_io.h"
#include "features/generator/data/template_photo.h"
#include "tests/platform/async/capture.h"

namespace dorv::generator {
namespace {

using platform::async::test::capture;
using platform::async::test::processEventsUntil;

QByteArray encoded(const QImage& image, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  writer.setQuality(90);
  EXPECT_TRUE(writer.write(image));
  return bytes;
}

// A picture whose left half is red and right half blue: which way it stands shows in its pixels.
QImage halves(int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(Qt::blue);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w / 2; ++x) image.setPixel(x, y, qRgb(255, 0, 0));
  return image;
}

// An Exif segment (little-endian) with the camera maker and an orientation.
QByteArray exifSegment(quint16 orientation) {
  QByteArray tiff("II\x2a\0\x08\0\0\0", 8);
  auto u16 = [&](quint16 v) { tiff += char(v & 0xff), tiff += char(v >> 8); };
  auto u32 = [&](quint32 v) { u16(quint16(v & 0xffff)), u16(quint16(v >> 16)); };
  u16(2);
  u16(271), u16(2), u32(6), u32(38);  // Make at offset 38
  u16(274), u16(3), u32(1), u32(orientation);
  u32(0);
  tiff += QByteArray("Maker\0", 6);
  const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
  const int length = int(payload.size()) + 2;
  return QByteArray("\xff\xe1") + char(length >> 8) + char(length & 0xff) + payload;
}

QByteArray withExif(const QByteArray& jpeg, quint16 orientation) {
  return jpeg.left(2) + exifSegment(orientation) + jpeg.mid(2);
}

std::shared_ptr<platform::async::test::Outcome<TemplatePhoto>> prepared(const QByteArray& file) {
  auto out = capture(prepareTemplatePhoto(file));
  processEventsUntil([&] { return out->done; }, 30000);
  return out;
}

QImage decoded(const QByteArray& jpeg) { return QImage::fromData(jpeg, "JPEG"); }

TEST(TemplatePhoto, ScalesTheLongerSideTo2048) {
  using template_photo_detail::scaledSize;
  EXPECT_EQ(scaledSize({4032, 3024}), QSize(2048, 1536));
  EXPECT_EQ(scaledSize({3024, 4032}), QSize(1536, 2048));
  EXPECT_EQ(scaledSize({4000, 3000}), QSize(2048, 1536));
  EXPECT_EQ(scaledSize({2048, 1365}), QSize(2048, 1365));
  EXPECT_EQ(scaledSize({5000, 1}), QSize(2048, 1));
}

TEST(TemplatePhoto, PreparesJpegsPngsAndTurnedPhotos) {
  struct Case {
    const char* name;
    QByteArray file;
    QSize size;
    bool exif;
  };
  const QImage landscape = halves(2600, 1950);
  const Case cases[] = {
      {"a large JPEG", encoded(landscape, "jpeg"), {2048, 1536}, false},
      {"a portrait PNG", encoded(halves(1950, 2600), "png"), {1536, 2048}, false},
      {"a 2048 side, re-encoded", encoded(halves(2048, 1000), "jpeg"), {2048, 1000}, false},
      {"camera facts", withExif(encoded(halves(400, 300), "jpeg"), 1), {400, 300}, true},
      {"orientation 6", withExif(encoded(halves(400, 300), "jpeg"), 6), {300, 400}, true},
  };
  for (const Case& c : cases) {
    const auto out = prepared(c.file);
    ASSERT_TRUE(out->value) << c.name << ": " << platform::async::describeError(out->error).toStdString();
    const TemplatePhoto& photo = *out->value;
    EXPECT_EQ(QSize(photo.width, photo.height), c.size) << c.name;
    const QImage image = decoded(photo.bytes);
    EXPECT_EQ(image.size(), c.size) << c.name;
    EXPECT_NE(photo.bytes, c.file) << c.name;
    EXPECT_EQ(core::imageTypeOf(photo.bytes), "image/jpeg") << c.name;
    // Nothing of the picked file's metadata is carried over.
    EXPECT_EQ(readExif(photo.bytes), std::nullopt) << c.name;
    EXPECT_EQ(photo.exif.has_value(), c.exif) << c.name;
    if (c.exif) {
      EXPECT_EQ(photo.exif->make, QStringLiteral("Maker")) << c.name;
    }
  }
  // Turned upright: the red half, on the left as stored, is on top once the photo stands.
  const auto turned = prepared(withExif(encoded(halves(400, 300), "jpeg"), 6));
  ASSERT_TRUE(turned->value);
  const QImage upright = decoded(turned->value->bytes);
  EXPECT_GT(qRed(upright.pixel(150, 50)), 200);
  EXPECT_GT(qBlue(upright.pixel(150, 350)), 200);
}

TEST(TemplatePhoto, ANonImageFailsAfterTheFullDecode) {
  const auto out = prepared(QByteArray("this is not a picture at all, only some words"));
  ASSERT_TRUE(out->done);
  EXPECT_FALSE(out->value);
  ASSERT_TRUE(out->error);
  EXPECT_THROW(std::rethrow_exception(out->error), core::ImageDecodeError);
}

}  // namespace
}  // namespace dorv::generator
