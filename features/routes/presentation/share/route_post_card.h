// The route page's entry to the picture of a send: locked (a lock, muted texts, no reaction to
// taps) until the signed-in climber's own record says the route is sent, then a tap opens the
// share sheet with the record's attempts and the wall's name. Signed out it shows nothing.
#pragma once

#include "features/routes/domain/climbing_route.h"
#include "features/routes/presentation/share/route_post_sheet.h"
#include "platform/state/consumer_widget.h"

class QLabel;

namespace dorv::core {
class DorvCard;
class MaterialIcon;
}  // namespace dorv::core

namespace dorv::routes {

class RoutePostCard final : public platform::state::ConsumerWidget {
  Q_OBJECT
 public:
  static constexpr int kIconTile = 44;
  static constexpr int kIconSize = 22;
  static constexpr double kSentTint = 0.12;
  static constexpr double kLockedTint = 0.06;

  explicit RoutePostCard(ClimbingRoute route, QWidget* parent = nullptr);

  bool isUnlocked() const { return unlocked_; }
  int attempts() const { return attempts_; }
  const QString& wallName() const { return wallName_; }
  // Where the sheet reads the photo and writes the file (tests give their own).
  void setServices(RoutePostServices services) { services_ = std::move(services); }

 protected:
  void refresh(platform::state::WidgetRef& ref) override;

 private:
  class IconTile;
  void open();
  void applyLook();

  ClimbingRoute route_;
  RoutePostServices services_;
  bool unlocked_ = false;
  int attempts_ = 0;
  QString wallName_;
  core::DorvCard* card_;
  IconTile* tile_;
  QLabel* title_;
  QLabel* hint_;
  core::MaterialIcon* download_;
};

}  // namespace dorv::routes
