// The SVG module: Qt SVG behind platform/modules/svg_drawing.h.
#include <QHash>
#include <QPainter>
#include <QSvgRenderer>

#include <memory>

#include "platform/modules/svg_drawing.h"

extern "C" Q_DECL_EXPORT bool dorv_svg_render(QPainter* painter, const QString* path, const QRectF* target) {
  // Each drawing is read once and kept: the program draws a few small icons, again and again.
  static QHash<QString, std::shared_ptr<QSvgRenderer>> drawings;
  std::shared_ptr<QSvgRenderer>& renderer = drawings[*path];
  if (!renderer) renderer = std::make_shared<QSvgRenderer>(*path);
  if (!renderer->isValid()) return false;
  renderer->render(painter, *target);
  return true;
}
