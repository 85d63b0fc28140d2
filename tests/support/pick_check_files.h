// The files a picker's check is tried with: an empty file, random bytes, a page of HTML, a JPEG cut
// at 600 bytes, a PNG named ".jpg", three good photos and a PNG cut before its IEND chunk.
#pragma once

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QList>
#include <QRandomGenerator>
#include <QStringList>

namespace dorv::test {

struct PickCheckFile {
  QString name;
  QByteArray bytes;
  bool readable;
};

inline QByteArray encodedPhoto(const char* format, QColor colour, int width = 400, int height = 300) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(colour);
  // A little noise, so the JPEG is long enough for a cut to fall inside its image data.
  QRandomGenerator random(11);
  for (int i = 0; i < width * height / 4; ++i)
    image.setPixel(int(random.bounded(width)), int(random.bounded(height)), random.generate() | 0xFF000000u);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter(&buffer, format).write(image);
  return bytes;
}

inline QList<PickCheckFile> pickCheckFiles() {
  QByteArray random(200 * 1024, Qt::Uninitialized);
  QRandomGenerator generator(5);
  for (qsizetype i = 0; i < random.size(); ++i) random[i] = char(generator.bounded(256));
  const QByteArray png = encodedPhoto("png", QColor(30, 90, 160));
  return {
      {QStringLiteral("empty.jpg"), QByteArray(), false},
      {QStringLiteral("noise.jpg"), random, false},
      {QStringLiteral("page.jpg"), QByteArray("<html>hi</html>"), false},
      {QStringLiteral("cut.jpg"), encodedPhoto("jpeg", QColor(200, 60, 40)).left(600), false},
      {QStringLiteral("png-named.jpg"), encodedPhoto("png", QColor(40, 160, 90)), true},
      {QStringLiteral("good-1.jpg"), encodedPhoto("jpeg", QColor(20, 120, 60)), true},
      {QStringLiteral("good-2.jpg"), encodedPhoto("jpeg", QColor(120, 40, 140)), true},
      {QStringLiteral("good-3.png"), png, true},
      {QStringLiteral("cut-iend.png"), png.chopped(12), false},
  };
}

// Writes the files into `folder` and returns their paths in order.
inline QStringList writePickCheckFiles(const QString& folder, const QList<PickCheckFile>& files) {
  QDir().mkpath(folder);
  QStringList paths;
  for (const PickCheckFile& f : files) {
    const QString path = folder + QLatin1Char('/') + f.name;
    QFile out(path);
    out.open(QIODevice::WriteOnly | QIODevice::Truncate);
    out.write(f.bytes);
    paths.append(path);
  }
  return paths;
}

inline QStringList unreadableNames(const QList<PickCheckFile>& files) {
  QStringList names;
  for (const PickCheckFile& f : files)
    if (!f.readable) names.append(f.name);
  return names;
}

}  // namespace dorv::test
