/*
 * Draws a destination's icon with its badge, as a widget of its own or straight into another
 * widget's painter. Both ways go through the static paint, so they look the same. The setters
 * compare before storing and ask for a repaint only on a real change, which lets callers set the
 * same values again at no cost.
 */
#include "features/home/presentation/app_nav_icon.h"

#include <QPainter>
#include <QPainterPath>

#include "features/home/presentation/internal/spraywall_icon.h"
#include "platform/ui/icon.h"

namespace dorv::home {

namespace {
const QColor kBadgeRed(0xEF, 0x44, 0x44);
// The drawing's board fills its square edge to edge, where the font's glyphs keep a margin.
constexpr double kSpraywallScale = 0.9;
}  // namespace

AppNavIcon::AppNavIcon(AppNavDestination destination, QColor colour, int size, QWidget* parent)
    : QWidget(parent), destination_(std::move(destination)), colour_(colour), size_(size) {
  setAttribute(Qt::WA_TranslucentBackground);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  updateAccessibleName();
}

void AppNavIcon::updateAccessibleName() {
  // The spray-wall drawing is no glyph a screen reader could name: it is announced as the walls.
  setAccessibleName(destination_.icon.isEmpty() ? destination_.label : QString());
}

void AppNavIcon::setDestination(const AppNavDestination& destination) {
  if (destination == destination_) return;
  destination_ = destination;
  updateAccessibleName();
  update();
}

void AppNavIcon::setColour(const QColor& colour) {
  if (colour == colour_) return;
  colour_ = colour;
  update();
}

// The icon is centred, so the additions leave 8 pixels at its left and right and 2 above and
// below: size 24 asks for 40 by 28.
QSize AppNavIcon::sizeHint() const { return {size_ + 16, size_ + 4}; }

void AppNavIcon::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paint(painter, rect(), destination_, colour_, size_);
}

void AppNavIcon::paint(QPainter& painter, const QRectF& rect, const AppNavDestination& destination,
                       const QColor& colour, int size) {
  // The painter may belong to a caller that goes on drawing, so the hint, font and pen changed
  // below are undone by the restore at the end.
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF iconRect(rect.center().x() - size / 2.0, rect.center().y() - size / 2.0, size, size);
  if (destination.icon.isEmpty()) {
    // At size 24 the drawing is 21.6 wide, which leaves 1.2 pixels on each side.
    const double side = size * kSpraywallScale;
    paintSpraywallIcon(painter, QRectF(iconRect.center().x() - side / 2, iconRect.center().y() - side / 2, side, side),
                       colour);
  } else {
    platform::ui::Icon(destination.icon, size, colour).paint(painter, iconRect);
  }
  const QString badge = badgeText(destination.badge);
  if (!badge.isEmpty()) {
    QFont font = painter.font();
    font.setPixelSize(10);
    font.setWeight(QFont::Bold);
    const QFontMetricsF metrics(font);
    const double height = 16;
    // The width never falls below the height, so a narrow digit sits in a full circle; longer text
    // gets 4 pixels on either side.
    const double width = std::max(height, metrics.horizontalAdvance(badge) + 8);
    // The pill's centre stays 1 pixel left of the icon's right edge whatever its width, so wider
    // text grows evenly to both sides.
    const QRectF badgeRect(iconRect.right() - width / 2 - 1, iconRect.top() - 4, width, height);
    QPainterPath pill;
    pill.addRoundedRect(badgeRect, height / 2, height / 2);
    painter.fillPath(pill, kBadgeRed);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(badgeRect, Qt::AlignCenter, badge);
  }
  painter.restore();
}

}  // namespace dorv::home
