// The frame around the five tab branches (home, walls, training, meetups, profile) that the router's
// shell route builds: the current branch over the page background, faded in when the tab changes,
// the bottom bar where the desktop layout is not active, the history of visited tabs for the back
// request and the question before leaving. It publishes its tab for the desktop rail (ShellNav),
// reports tab taps through the shared tab state, and starts what runs once per signed-in user: the
// upload of device flags, the update check, the scorecard rescue and the new-friend banner.
#pragma once

#include <memory>
#include <optional>

#include "features/home/presentation/tab_history.h"
#include "platform/async/lifetime_guard.h"
#include "platform/state/consumer_widget.h"
#include "platform/state/container_handle.h"

namespace dorv::platform::router {
class NavigationShell;
class PopScope;
}  // namespace dorv::platform::router
namespace dorv::platform::ui {
class Animation;
}

namespace dorv::home {

class BottomBar;

class MainShell final : public platform::state::ConsumerWidget {
  Q_OBJECT
 public:
  static constexpr int kFadeMs = 150;
  static constexpr double kFadeFrom = 0.45;

  explicit MainShell(platform::router::NavigationShell* shell, QWidget* parent = nullptr);
  ~MainShell() override;

  // The tab switch of the bottom bar and, through ShellNav, of the desktop rail.
  void onTabTap(int index);

  const TabHistory& tabHistory() const { return history_; }
  bool isAskingLeave() const { return history_.isAskingLeave(); }
  bool isBottomBarShown() const;
  // The opacity the current branch is drawn with (1 when fully shown).
  double tabOpacity() const;
  BottomBar* bottomBar() const { return bar_; }

 protected:
  void refresh(platform::state::WidgetRef& ref) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void start(platform::state::WidgetRef& ref);
  void trackTab(int index);
  void publish(int index);
  void publishNow(int index);
  void onBack();
  void switchBranch(int index, bool initialLocation);
  void askToLeave();
  void setTabOpacity(double opacity);

  const quint64 id_;  // the owner mark of the ShellNav this shell publishes
  platform::router::NavigationShell* shell_;
  QWidget* content_;
  // The page background laid over the branch while it fades in; hidden otherwise.
  QWidget* veil_ = nullptr;
  double opacity_ = 1.0;
  platform::ui::Animation* tabFade_;
  BottomBar* bar_;
  platform::router::PopScope* popScope_;
  TabHistory history_;
  bool started_ = false;
  bool tracking_ = false;   // the history knows the first shown tab
  bool published_ = false;  // this shell's ShellNav was published at least once
  platform::state::ContainerHandle container_;
  platform::async::LifetimeGuard lifetime_;
};

}  // namespace dorv::home
