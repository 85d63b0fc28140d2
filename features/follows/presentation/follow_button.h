// The button that follows or stops following another climber: filled in the accent with "Follow"
// while the signed-in user does not follow them, outlined in muted colours with "Following" while
// they do (a tap then asks first). Empty while signed out and on the user's own id. The label
// follows the follow document, not the tap; while the write runs a small spinner stands before it
// and taps do nothing.
#pragma once

#include <QString>

#include "platform/async/lifetime_guard.h"
#include "platform/async/task.h"
#include "platform/state/consumer_widget.h"

namespace dorv::core {
class CircularProgressIndicator;
class MaterialIcon;
}  // namespace dorv::core

namespace dorv::follows {

class FollowPill;

class FollowButton final : public platform::state::ConsumerWidget {
  Q_OBJECT
 public:
  // `compact`: the small form of list rows.
  explicit FollowButton(QString userId, bool compact = false, QWidget* parent = nullptr);
  ~FollowButton() override;

  enum class Look { none, loading, error, follow, following };
  Look look() const { return look_; }
  bool isBusy() const { return busy_; }

 protected:
  void refresh(platform::state::WidgetRef& ref) override;

 private:
  platform::async::Task<void> toggle(bool following);
  void showLook(Look look);

  QString userId_;
  bool compact_;
  bool busy_ = false;
  Look look_ = Look::none;
  FollowPill* pill_;
  platform::async::LifetimeGuard lifetime_;
};

}  // namespace dorv::follows
