// Photos for the crop tests, made in memory: plain JPEGs with a marked strip, the same with a
// camera orientation, and one cut off before its image data.
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QImageWriter>
#include <QPainter>

namespace dorv::routes::test {

// A JPEG of the size: grey, with a blue strip along its left tenth and a red one along its top
// tenth, so that a turn or a crop shows where the picture went.
inline QByteArray markedJpeg(int width, int height, int quality = 80) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(QColor(128, 128, 128));
  {
    QPainter p(&image);
    p.fillRect(0, 0, std::max(1, width / 10), height, QColor(0, 0, 255));
    p.fillRect(std::max(1, width / 10), 0, width, std::max(1, height / 10), QColor(255, 0, 0));
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "jpeg");
  writer.setQuality(quality);
  writer.write(image);
  return bytes;
}

// The JPEG with an EXIF block that tells viewers to turn it a quarter clockwise (orientation 6),
// as phone cameras write portrait photos.
inline QByteArray withOrientation6(const QByteArray& jpeg) {
  static const char kApp1[] =
      "\xFF\xE1\x00\x22"                                  // APP1, 34 bytes
      "Exif\0\0"                                          // the EXIF header
      "MM\x00\x2A\x00\x00\x00\x08"                        // big-endian TIFF, first IFD at 8
      "\x00\x01"                                          // one entry
      "\x01\x12\x00\x03\x00\x00\x00\x01\x00\x06\x00\x00"  // Orientation, SHORT, 1 value: 6
      "\x00\x00\x00\x00";                                 // no further IFD
  return jpeg.left(2) + QByteArray(kApp1, 36) + jpeg.mid(2);
}

// The JPEG cut off just before its image data (its start-of-scan marker).
inline QByteArray truncatedJpeg(const QByteArray& jpeg) { return jpeg.left(jpeg.indexOf("\xFF\xDA")); }

}  // namespace dorv::routes::test
