/*
 * Paints the tinted drawing at a tilt, registering the resources that hold it on the first paint.
 */
#include "features/home/presentation/internal/spraywall_icon.h"

#include <QPainter>

#include "core/widgets/tinted_svg.h"

// Stays outside the namespace because Q_INIT_RESOURCE cannot be used inside one.
static void ensureHomeAssets() {
  static const bool loaded = [] {
    Q_INIT_RESOURCE(home_assets);
    return true;
  }();
  (void)loaded;
}

namespace dorv::home {

QString spraywallIconPath() { return QStringLiteral(":/dorv/home/icons/spraywall_icon.svg"); }

void paintSpraywallIcon(QPainter& painter, const QRectF& rect, const QColor& colour) {
  ensureHomeAssets();
  // The drawing leans 10 degrees about its centre.
  painter.save();
  // With the origin at the centre, the rotation turns the drawing in place, hence the rectangle
  // from minus half to plus half.
  painter.translate(rect.center());
  painter.rotate(10.0);
  core::paintTintedSvg(painter, spraywallIconPath(),
                       QRectF(-rect.width() / 2, -rect.height() / 2, rect.width(), rect.height()), colour);
  painter.restore();
}

}  // namespace dorv::home
