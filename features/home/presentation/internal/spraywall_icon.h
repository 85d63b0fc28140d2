// The walls destination's icon: the spray-wall drawing tinted with a colour and tilted by 10
// degrees about its centre, so that it reads as a board leaning over.
#pragma once

#include <QColor>
#include <QPixmap>

class QPainter;
class QRectF;

namespace dorv::home {

// Draws the icon filling the square `rect`.
void paintSpraywallIcon(QPainter& painter, const QRectF& rect, const QColor& colour);
// The drawing's path in the application's resources.
QString spraywallIconPath();

}  // namespace dorv::home
