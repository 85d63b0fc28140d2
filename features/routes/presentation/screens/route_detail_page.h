// One route of the route page's pager (RouteDetailScreen): the route's live document, shown as the
// loader, the route's sections (RouteDetailBody), or the gone or unavailable screen.
#pragma once

#include "features/routes/domain/route_key.h"
#include "platform/state/consumer_widget.h"

#include <optional>

class QStackedLayout;

namespace dorv::routes {

class RouteDetailBody;

// One route of the pager: its document, live.
class RouteDetailPage : public platform::state::ConsumerWidget {
  Q_OBJECT
 public:
  enum class Shown { loading, body, gone, unavailable };
  explicit RouteDetailPage(RouteKey route, QWidget* parent = nullptr);
  ~RouteDetailPage() override;
  const QString& wallId() const { return wallId_; }
  const QString& routeId() const { return routeId_; }
  Shown shown() const { return shown_; }
  RouteDetailBody* body() const { return body_; }

 protected:
  void refresh(platform::state::WidgetRef& ref) override;

 private:
  void show(Shown what, QWidget* widget);
  QWidget* goneScreen();
  QWidget* unavailableScreen(bool blocked);

  QString wallId_, routeId_;
  Shown shown_ = Shown::loading;
  bool shownBlocked_ = false;
  QStackedLayout* stack_;
  QWidget* loader_;
  QWidget* other_ = nullptr;
  RouteDetailBody* body_ = nullptr;
};

}  // namespace dorv::routes
