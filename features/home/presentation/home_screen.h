// The page of the home tab: the greeting and the notification bell in a frosted bar, and below it,
// in a fixed order, the banners, the getting-started card, competitions, statistics, pinned walls,
// polls, the latest sends and routes, favourite routes and projects; pulling reads the sign-in
// state again. Each tap of the home tab replaces the latest sends and routes with fresh ones.
#pragma once

#include <QString>

#include <optional>

#include "platform/async/lifetime_guard.h"
#include "platform/state/consumer_widget.h"

class QLabel;
class QVBoxLayout;

namespace dorv::core {
class FrostedAppBar;
}
namespace dorv::platform::ui {
class PullToRefresh;
class ScrollView;
}  // namespace dorv::platform::ui

namespace dorv::home {

// The bell of the app bar: the outlined bell without unread notifications, else the filled one
// with the count ("99+" from 100); a tap opens the notifications.
class HomeBellButton final : public platform::state::ConsumerWidget {
  Q_OBJECT
 public:
  explicit HomeBellButton(QWidget* parent = nullptr);
  // The badge's text; empty while none shows.
  QString badgeText() const;
  bool filled() const { return filled_; }

 protected:
  void refresh(platform::state::WidgetRef& ref) override;

 private:
  QLabel* icon_;
  QLabel* badge_;
  bool filled_ = false;
};

class HomeScreen final : public platform::state::ConsumerWidget {
  Q_OBJECT
 public:
  static constexpr int kToolbarHeight = 60;
  explicit HomeScreen(QWidget* parent = nullptr);
  ~HomeScreen() override;

  // The greeting as shown ("Hey, Ada!").
  QString greetingText() const;
  // The tick the latest sends and routes were made for.
  int shownTick() const { return tick_; }

 protected:
  void refresh(platform::state::WidgetRef& ref) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void buildSections();
  void replaceTickSections(int tick);
  void replaceUserSections();
  void fitGreeting();

  core::FrostedAppBar* bar_;
  platform::ui::PullToRefresh* pull_;
  platform::ui::ScrollView* scroll_;
  QVBoxLayout* sections_ = nullptr;
  QWidget* avatar_;
  QLabel* greeting_;
  QWidget* tierSlot_;
  HomeBellButton* bell_ = nullptr;
  QWidget* stats_ = nullptr;
  QWidget* sends_ = nullptr;
  QWidget* feed_ = nullptr;
  QString firstName_;
  std::optional<QString> uid_;
  bool userKnown_ = false;
  int tick_ = -1;
  QString shownTier_;
  platform::async::LifetimeGuard lifetime_;
};

// "/home-latest": every route of the feed, page by page, each card telling when it was added.
class HomeLatestRoutesScreen final : public QWidget {
  Q_OBJECT
 public:
  explicit HomeLatestRoutesScreen(QWidget* parent = nullptr);
};

// "/home-favorites": all favourite routes, each card telling when it was added.
class HomeFavoriteRoutesScreen final : public QWidget {
  Q_OBJECT
 public:
  explicit HomeFavoriteRoutesScreen(QWidget* parent = nullptr);
};

// "/home-sends": the latest fifty sends of the last 31 days, with their dates.
class HomeLatestSendsScreen final : public QWidget {
  Q_OBJECT
 public:
  explicit HomeLatestSendsScreen(QWidget* parent = nullptr);
};

}  // namespace dorv::home
