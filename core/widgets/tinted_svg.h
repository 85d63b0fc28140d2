// A one-colour SVG drawing painted in another colour: the drawing serves as the alpha mask of a
// plain fill, rendered at the device's pixel ratio.
//
//   static QSvgRenderer renderer(QStringLiteral(":/dorv/home/icons/spraywall_icon.svg"));
//   paintTintedSvg(painter, renderer, rect, colour);
#pragma once

#include <QColor>
#include <QRectF>

class QPainter;
class QSvgRenderer;

namespace dorv::core {

// Draws the drawing into `rect` of the painter's current coordinates; nothing for an invalid
// drawing or an empty rectangle.
void paintTintedSvg(QPainter& painter, QSvgRenderer& renderer, const QRectF& rect, const QColor& colour);

}  // namespace dorv::core
