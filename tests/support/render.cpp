#include "tests/support/render.h"
#include "dorv/test_paths.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QWidget>

namespace dorv::test {

QString renderToPng(QWidget* widget, const QString& name, int width, int height) {
  if (!widget) return {};
  if (width > 0 && height > 0) widget->resize(width, height);
  widget->ensurePolished();
  QApplication::processEvents();
  const QString dir = QStringLiteral(DORV_TEST_OUTPUT_DIR);
  QDir().mkpath(dir);
  const QString path = QDir(dir).filePath(name.endsWith(".png") ? name : name + ".png");
  return widget->grab().save(path, "PNG") ? path : QString();
}

}  // namespace dorv::test
