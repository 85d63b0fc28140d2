/*
 * Chooses the look of a contact by its kind and paints it as a badge. The style stores its
 * gradient ends as shares of the box, so one style fits badges of every size; painting scales them
 * to the actual box, fills a rounded square and lays the white icon on top.
 */
#include "features/profile/presentation/contact_style.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "core/theme/app_colors.h"
#include "platform/ui/icon.h"

namespace dorv::profile {

namespace {

// Share of the box's width: a badge 40 wide gets corners of radius 11.2.
constexpr double kBadgeRadiusShare = 0.28;

// The colours are given without alpha; fromRgb makes them opaque, where fromRgba would read them
// as fully transparent.
ContactStyle leftToRight(QRgb from, QRgb to, const char* icon, const char* service = "") {
  return {
      {QColor::fromRgb(from), QColor::fromRgb(to)}, {0, 0.5}, {1, 0.5}, QLatin1String(icon), QLatin1String(service)};
}

}  // namespace

ContactStyle contactStyle(ContactKind kind, int slot) {
  switch (kind) {
    case ContactKind::instagram:
      // Runs from the bottom left corner to the top right, with the second colour halfway.
      return {{QColor(0xF5, 0x85, 0x29), QColor(0xDD, 0x2A, 0x7B), QColor(0x81, 0x34, 0xAF)},
              {0, 1},
              {1, 0},
              QStringLiteral("photo_camera"),
              QStringLiteral("Instagram")};
    case ContactKind::telegram:
      return leftToRight(0x37AEE2, 0x1E96C8, "send", "Telegram");
    case ContactKind::facebook:
      return leftToRight(0x1877F2, 0x0B5FCC, "facebook", "Facebook");
    case ContactKind::phone:
      return leftToRight(0x34C759, 0x10B981, "call");
    case ContactKind::whatsapp:
      return leftToRight(0x25D366, 0x128C7E, "chat_bubble", "WhatsApp");
    case ContactKind::website:
      // Twice the same colour, so the badge looks plain.
      return {{QColor::fromRgba(core::kBrandBlue), QColor::fromRgba(core::kBrandBlue)},
              {0, 0},
              {1, 1},
              QStringLiteral("language"),
              QStringLiteral("Web")};
    case ContactKind::other:
      return leftToRight(0x8E8E93, 0x636366, "alternate_email");
    case ContactKind::climbSite:
      // Negative slots take the first look and those above 1 the third, so no position is left
      // without a style.
      if (slot <= 0) return leftToRight(0xF59E0B, 0xEA580C, "terrain");
      if (slot == 1) return leftToRight(0x3B82F6, 0x1D4ED8, "terrain");
      return leftToRight(0x22C55E, 0x15803D, "terrain");
  }
  // Reached only by a value outside the enum; it gets the look of other.
  return leftToRight(0x8E8E93, 0x636366, "alternate_email");
}

void paintContactBadge(QPainter& painter, const QRectF& box, const ContactStyle& style, int iconSize) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  // The gradient works in the painter's coordinates, so the shares are moved by the box's corner:
  // a share of 0.5 in a box at 10 with width 40 lies at 30.
  QLinearGradient gradient(box.left() + style.from.x() * box.width(), box.top() + style.from.y() * box.height(),
                           box.left() + style.to.x() * box.width(), box.top() + style.to.y() * box.height());
  const qsizetype n = style.colours.size();
  // Spreads the colours evenly from 0 to 1; three of them sit at 0, 0.5 and 1. A single colour is
  // handled apart because n - 1 would be zero.
  for (qsizetype i = 0; i < n; ++i) gradient.setColorAt(n == 1 ? 0 : double(i) / double(n - 1), style.colours.at(i));
  QPainterPath path;
  const double radius = box.width() * kBadgeRadiusShare;
  path.addRoundedRect(box, radius, radius);
  painter.fillPath(path, gradient);
  platform::ui::Icon(style.icon, iconSize, Qt::white).paint(painter, box);
  painter.restore();
}

}  // namespace dorv::profile
