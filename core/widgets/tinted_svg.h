// A one-colour SVG drawing painted in another colour: the drawing serves as the alpha mask of a
// plain fill, rendered at the device's pixel ratio.
//
//   paintTintedSvg(painter, QStringLiteral(":/dorv/home/icons/spraywall_icon.svg"), rect, colour);
//
// The drawing is rendered by the SVG module (platform/modules/svg_drawing.h), loaded with the
// first drawing.
#pragma once

#include <QColor>
#include <QRectF>
#include <QString>

class QPainter;

namespace dorv::core {

// Draws the drawing at `svgPath` (a file or a Qt resource) into `rect` of the painter's current
// coordinates; nothing for an unreadable drawing or an empty rectangle.
void paintTintedSvg(QPainter& painter, const QString& svgPath, const QRectF& rect, const QColor& colour);

}  // namespace dorv::core
