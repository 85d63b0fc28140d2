/*
 * Turns a widget into a PNG file and reads such a file back as one dominant colour that can be
 * compared within a tolerance. The colour functions work on the saved file alone and never see the
 * widget.
 */
#include "tests/support/render.h"
#include "dorv/test_paths.h"

#include <QApplication>

#include <cstdlib>
#include <QDir>
#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QWidget>

namespace dorv::test {

QString renderToPng(QWidget* widget, const QString& name, int width, int height) {
  if (!widget) return {};
  if (width > 0 && height > 0) widget->resize(width, height);
  widget->ensurePolished();
  // Events still pending, such as layout requests after the resize, are handled before the grab.
  QApplication::processEvents();
  const QString path = QDir(testOutputDir()).filePath(name.endsWith(".png") ? name : name + ".png");
  return widget->grab().save(path, "PNG") ? path : QString();
}

QString testOutputDir() {
  const QByteArray own = qgetenv("DORV_TEST_OUTPUT_DIR");
  const QString dir = own.isEmpty() ? QStringLiteral(DORV_TEST_OUTPUT_DIR) : QString::fromLocal8Bit(own);
  QDir().mkpath(dir);
  return dir;
}

QColor mostFrequentColour(const QString& path, const QRect& area) {
  QImage image = QImage(path).convertToFormat(QImage::Format_ARGB32);
  if (image.isNull()) return {};
  // copy() would fill parts outside the picture with transparent pixels, and those would be
  // counted, so the area is clipped first.
  if (area.isValid()) image = image.copy(area.intersected(image.rect()));
  QHash<QRgb, int> counts;
  QRgb best = 0;
  int bestCount = 0;
  for (int y = 0; y < image.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      const int n = ++counts[line[x]];
      // On a tie the colour that reached the count first stays: pixels A B B A give B.
      if (n > bestCount) {
        bestCount = n;
        best = line[x];
      }
    }
  }
  return QColor::fromRgba(best);
}

bool coloursNear(const QColor& seen, const QColor& expected, int tolerance) {
  // An invalid colour reads as black, so without this check an unreadable picture would match a
  // dark expectation.
  return seen.isValid() && std::abs(seen.red() - expected.red()) <= tolerance &&
         std::abs(seen.green() - expected.green()) <= tolerance && std::abs(seen.blue() - expected.blue()) <= tolerance;
}

}  // namespace dorv::test
