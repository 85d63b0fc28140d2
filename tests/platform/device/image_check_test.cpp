#include "platform/device/image_check.h"
#include "platform/device/image_picker.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace dorv::platform::device {
namespace {

// A photo-like picture: noise, so that the encoded data is long and a cut lands in the image data.
QByteArray encoded(const char* format, int width = 320, int height = 200, bool progressive = false) {
  QImage image(width, height, QImage::Format_RGB32);
  QRandomGenerator random(7);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) image.setPixel(x, y, random.generate() | 0xFF000000u);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  if (progressive) writer.setProgressiveScanWrite(true);
  EXPECT_TRUE(writer.write(image));
  return bytes;
}

// A JPEG with an APP1 segment after its start that holds a whole small JPEG, as camera EXIF
// thumbnails do: its end-of-image marker must not count for the photo's own.
QByteArray withThumbnail(const QByteArray& jpeg) {
  const QByteArray thumbnail = encoded("jpeg", 16, 16);
  QByteArray segment("\xFF\xE1", 2);
  const int length = int(thumbnail.size()) + 2 + 6;
  segment.append(char(length >> 8)).append(char(length & 0xFF));
  segment.append("Exif\0\0", 6).append(thumbnail);
  return jpeg.left(2) + segment + jpeg.mid(2);
}

bool complete(const QByteArray& bytes) {
  return imageBytesLookComplete(reinterpret_cast<const unsigned char*>(bytes.constData()), std::size_t(bytes.size()));
}

TEST(ImageCheck, WholePicturesPassAndCutOrForeignBytesDoNot) {
  const QByteArray jpeg = encoded("jpeg");
  const QByteArray png = encoded("png");
  const QByteArray progressive = encoded("jpeg", 320, 200, true);
  QByteArray random(200 * 1024, Qt::Uninitialized);
  QRandomGenerator(3).fillRange(reinterpret_cast<quint32*>(random.data()), random.size() / 4);
  struct Case {
    const char* name;
    QByteArray bytes;
    bool complete;  // the structural check alone
    bool readable;  // the check and the decoder together (readPhotoBytes)
  };
  const Case cases[] = {
      {"JPEG", jpeg, true, true},
      {"progressive JPEG", progressive, true, true},
      {"JPEG with bytes after its end (a camera trailer)", jpeg + QByteArray(300, 'x'), true, true},
      {"JPEG with a thumbnail", withThumbnail(jpeg), true, true},
      {"PNG", png, true, true},
      {"empty", QByteArray(), false, false},
      {"JPEG cut to 600 bytes", jpeg.left(600), false, false},
      {"JPEG cut at 70 %", jpeg.left(jpeg.size() * 7 / 10), false, false},
      {"JPEG without its last two bytes", jpeg.chopped(2), false, false},
      {"progressive JPEG cut after its first scan", progressive.left(progressive.size() / 2), false, false},
      {"JPEG with a thumbnail, cut", withThumbnail(jpeg).left(withThumbnail(jpeg).size() - 100), false, false},
      {"JPEG start and end markers only", QByteArray("\xFF\xD8\xFF\xD9", 4), false, false},
      {"JPEG whose segment length runs past the end", QByteArray("\xFF\xD8\xFF\xE0\x7F\xFF\x00", 7), false, false},
      {"PNG without IEND", png.chopped(12), false, false},
      {"PNG cut inside IEND", png.chopped(5), false, false},
      {"PNG cut in the middle", png.left(png.size() / 2), false, false},
      {"PNG signature only", png.left(8), false, false},
      {"random bytes", random, true, false},
      {"15 bytes of HTML", QByteArray("<html>hi</html>"), true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(complete(c.bytes), c.complete);
    EXPECT_EQ(!readPhotoBytes(c.bytes).isNull(), c.readable);
  }
  // The format comes from the bytes, never from a name, and a width limit scales while decoding.
  EXPECT_EQ(readPhotoBytes(png, 100).size(), QSize(100, 62));
}

}  // namespace
}  // namespace dorv::platform::device
