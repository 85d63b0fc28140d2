// The signed-in climber's own profile at "/profile", the fifth tab of the main shell: an app bar
// with the friend QR code and log-out above five tabs (the overview, the routes the climber made,
// the sent routes, the spotter tab and the settings and about tab). The route table builds a
// fresh screen for another "tab" and keeps this one for the same. After its first frame the
// screen runs the orphan clean-up once, silently.
#pragma once

#include <QString>

#include <optional>

#include "features/auth/domain/app_user.h"
#include "platform/async/lifetime_guard.h"
#include "platform/async/task.h"
#include "platform/state/consumer_widget.h"

class QStackedWidget;

namespace dorv::platform::ui {
class TabBar;
}

namespace dorv::profile {

// The supporters' tab: supporting the product is offered only by the mobile application.
class IsticTab final : public QWidget {
  Q_OBJECT
 public:
  explicit IsticTab(QWidget* parent = nullptr);
};

class ProfileScreen final : public platform::state::ConsumerWidget {
  Q_OBJECT
 public:
  static constexpr int kTabCount = 5;

  explicit ProfileScreen(int initialTab = 0, QWidget* parent = nullptr);
  ~ProfileScreen() override;

  int currentTab() const;
  void setCurrentTab(int index);
  platform::ui::TabBar* tabBar() const { return tabs_; }
  QWidget* tabPage(int index) const;
  // The question first; signs out only on yes while the screen is still shown.
  platform::async::Task<void> logOut();
  // How many clean-up runs this screen started (one after its first frame while signed in).
  int cleanupsStarted() const { return cleanups_; }

 protected:
  void refresh(platform::state::WidgetRef& ref) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void placeOverview(const std::optional<auth::AppUser>& user);
  void placeMyRoutes(const QString& uid);
  void fitTabLabels();
  platform::async::Task<void> runSilentCleanup();

  platform::ui::TabBar* tabs_;
  QWidget* tabsHolder_;
  QStackedWidget* pages_;
  std::optional<std::optional<auth::AppUser>> overviewUser_;
  std::optional<QString> routesUid_;
  int cleanups_ = 0;
  platform::async::LifetimeGuard lifetime_;
};

}  // namespace dorv::profile
