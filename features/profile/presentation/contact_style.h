// How each kind of contact looks: its gradient, its white icon and the service's name (empty for
// the kinds without a service). The three climbing-site links of a profile are amber, blue and
// green by their position.
#pragma once

#include <QColor>
#include <QList>
#include <QPointF>
#include <QString>

#include "features/profile/domain/profile_contact.h"

class QPainter;
class QRectF;

namespace dorv::profile {

struct ContactStyle {
  QList<QColor> colours;
  // The gradient's direction within the box, from (0, 0) top left to (1, 1) bottom right.
  QPointF from{0, 0.5};
  QPointF to{1, 0.5};
  QString icon;         // ligature of the rounded icon font
  QString serviceName;  // empty for phone, other and climbing sites
  bool operator==(const ContactStyle&) const = default;
};

ContactStyle contactStyle(ContactKind kind, int slot = 0);

// The small rounded square of a contact: the gradient with the white icon in its middle.
void paintContactBadge(QPainter& painter, const QRectF& box, const ContactStyle& style, int iconSize);

}  // namespace dorv::profile
