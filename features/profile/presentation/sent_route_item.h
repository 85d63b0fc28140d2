// One sent route in a profile's list: a thumbnail of the route's first photo with its holds, the
// name, the wall, the attempts, the date of the send, the route's tags and the grade badge (amber
// for a flash). The route and the wall are followed live while the row is shown; a route whose
// creator the user blocked takes no room. A tap publishes the shown order and opens the route.
#pragma once

#include <QList>
#include <QString>

#include <optional>

#include "features/routes/domain/climbing_route.h"
#include "features/routes/domain/route_stat.h"
#include "platform/async/subscription.h"
#include "platform/docdb/value.h"
#include "platform/state/consumer_widget.h"

class QVBoxLayout;

namespace dorv::profile {

// The values one row shows.
struct SentRouteLayoutInput {
  QString wallId;
  QString grade;
  QString routeName;
  QString wallName;
  QString attemptsText;
  QStringList tags;
  std::optional<QString> imageUrl;
  QList<routes::RoutePoint> holds;
  bool flash = false;
  std::optional<QDateTime> sentAt;
  bool sameAs(const SentRouteLayoutInput& other) const;
};

class SentRouteListItem final : public platform::state::ConsumerWidget {
  Q_OBJECT
 public:
  SentRouteListItem(routes::RouteStat send, QList<routes::RouteStat> shown, QWidget* parent = nullptr);
  ~SentRouteListItem() override;
  const SentRouteLayoutInput& shownInput() const { return input_; }
  bool isHiddenByShield() const { return hidden_; }
  // The attempts text of a send: the flash first, then unknown tries, then the count.
  static QString attemptsText(const QWidget* context, const routes::RouteStat& send);

 protected:
  void refresh(platform::state::WidgetRef& ref) override;

 private:
  void rebuild();
  void open();
  routes::RouteStat send_;
  QList<routes::RouteStat> shown_;
  bool valid_ = false;
  bool subscribed_ = false;
  bool hidden_ = false;
  std::optional<platform::docdb::Map> route_, wall_;
  platform::async::Subscription routeSub_, wallSub_;
  SentRouteLayoutInput input_;
  bool built_ = false;
  QString shownKey_;
  QVBoxLayout* layout_;
};

}  // namespace dorv::profile
