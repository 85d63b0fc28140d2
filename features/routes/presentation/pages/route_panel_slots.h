// The places of the route page's panels that later work fills: the attempts and send panel and
// the card of the shareable picture. Each is a named widget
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

class RouteAttemptsPanel final : public RoutePanelSlot {
  Q_OBJECT
 public:
  explicit RouteAttemptsPanel(const ClimbingRoute&, QWidget* parent = nullptr)
      : RoutePanelSlot(QStringLiteral("routeAttemptsPanel"), parent) {}
};

class RoutePostCard final : public RoutePanelSlot {
  Q_OBJECT
 public:
  explicit RoutePostCard(const ClimbingRoute&, QWidget* parent = nullptr)
      : RoutePanelSlot(QStringLiteral("routePostCard"), parent) {}
};

}  // namespace dorv::routes
