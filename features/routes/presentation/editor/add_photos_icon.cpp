/*
 * Paints an SVG in a single colour: the artwork goes into an off-screen layer, its pixels are
 * recoloured there, and the layer is copied to the widget. The size is fixed at construction; a
 * new colour only asks for a repaint.
 */
#include "features/routes/presentation/editor/add_photos_icon.h"

#include "features/routes/presentation/editor/hold_tool_kit.h"
#include "features/routes/presentation/editor/route_names_provider.h"

#include <QImage>
#include <QPainter>

#include <cmath>

#include "platform/modules/svg_drawing.h"

namespace dorv::routes::editor {

using core::AppColors;
using core::AppColorsX;
using core::withOpacity;

// ---- AddPhotosIcon ----

AddPhotosIcon::AddPhotosIcon(QColor colour, double size, QWidget* parent)
    : QWidget(parent), colour_(colour), size_(size) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  // Rounded up to whole pixels: art 25.6 wide gets a 26 px widget, and painting centres it with
  // 0.2 px on either side.
  const int side = int(std::ceil(artSide()));
  setFixedSize(side, side);
}

void AddPhotosIcon::setColour(QColor colour) {
  colour_ = colour;
  update();
}

double AddPhotosIcon::artSide() const { return size_ * holdkit::kAddPhotosArt / holdkit::kAddPhotosUsualSize; }

QSize AddPhotosIcon::sizeHint() const {
  const int side = int(std::ceil(artSide()));
  return {side, side};
}

void AddPhotosIcon::paintEvent(QPaintEvent*) {
  ensureRouteWidgetAssets();
  const double side = artSide();
  const QRectF target((width() - side) / 2, (height() - side) / 2, side, side);
  // Drawn on its own layer and tinted where the artwork is opaque, whatever its own colours.
  const qreal dpr = devicePixelRatioF();
  // Sized in device pixels, so 26 px at ratio 2 becomes 52.
  QImage layer(QSize(int(std::ceil(width() * dpr)), int(std::ceil(height() * dpr))),
               QImage::Format_ARGB32_Premultiplied);
  layer.setDevicePixelRatio(dpr);
  layer.fill(Qt::transparent);
  {
    QPainter lp(&layer);
    lp.setRenderHint(QPainter::Antialiasing);
    if (!platform::modules::renderSvg(lp, QStringLiteral(":/dorv/routes/images/add_photos_icon.svg"), target)) return;
    // SourceIn keeps the artwork's alpha and takes the fill's colour, so transparent parts stay
    // clear.
    lp.setCompositionMode(QPainter::CompositionMode_SourceIn);
    lp.fillRect(QRectF(0, 0, width(), height()), colour_);
  }
  QPainter p(this);
  p.drawImage(QPointF(0, 0), layer);
}

}  // namespace dorv::routes::editor
