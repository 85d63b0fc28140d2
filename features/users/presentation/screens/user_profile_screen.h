// The page of another climber ("/users/:userId"): the profile's header card with the sends,
// followers and following and the follow button, the climber's contacts, statistics with a
// difficulty chart, training totals, and the tabs of their sends and created routes; a menu
// reports or blocks them. The signed-in user's own uid leads to "/profile"; a climber hidden by
// the content shield shows the gone page instead.
#pragma once

#include <QString>

#include "platform/async/lifetime_guard.h"
#include "platform/state/consumer_widget.h"

namespace dorv::core {
class PageStack;
}

namespace dorv::auth {
struct AppUser;
}

namespace dorv::users {

class UserProfileScreen final : public platform::state::ConsumerWidget {
 public:
  enum class Shown { loader, gone, error, notFound, profile };

  explicit UserProfileScreen(QString uid, int initialTab = 0, QWidget* parent = nullptr);
  ~UserProfileScreen() override;
  Shown shown() const { return shown_; }
  const QString& uid() const { return uid_; }
  // What the page shows of a user document: a new document that differs here builds it again.
  static QString shownFieldsKey(const auth::AppUser& user);

 private:
  void refresh(platform::state::WidgetRef& ref) override;
  void show(Shown what, QWidget* page);

  QString uid_;
  int initialTab_;
  Shown shown_ = Shown::loader;
  QString shownKey_;
  core::PageStack* pages_;
  bool leaving_ = false;
  platform::async::LifetimeGuard lifetime_;
};

}  // namespace dorv::users
