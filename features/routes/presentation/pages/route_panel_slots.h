// The places of the route page's panels that later work fills: the community statistics and the
// card of the shareable picture. Each is a named widget
// of its own, so the panel replaces it without touching the page; until then it takes no space
// and shows nothing.
#pragma once

#include "features/routes/domain/climbing_route.h"

#include <QWidget>

namespace dorv::routes {

class RoutePanelSlot : public QWidget {
  Q_OBJECT
 public:
  explicit RoutePanelSlot(const QString& objectName, QWidget* parent = nullptr);
  QSize sizeHint() const override { return {0, 0}; }
};

class RouteCommunityStatsCard final : public RoutePanelSlot {
  Q_OBJECT
 public:
  RouteCommunityStatsCard(const QString& /*wallId*/, const QString& /*routeId*/, const QString& /*grade*/,
                          const std::optional<QString>& /*authorGrade*/, QWidget* parent = nullptr)
      : RoutePanelSlot(QStringLiteral("routeCommunityStatsCard"), parent) {}
};

}  // namespace dorv::routes
