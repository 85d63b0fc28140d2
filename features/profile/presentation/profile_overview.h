// The own profile's overview and sends: the header, contacts and meetups, then the climbing record
// computed on the device (sends, attempts, flashes, rates, projects in progress, difficulty,
// training totals and the two charts), and the list of sent routes. The profile screen places
// them as its first and third tabs.
//
//   auto* overview = new ProfileOverviewTab(user, {.showSends = [tabs] { tabs->animateTo(2); },
//                                                  .meetups = [](const QString& uid) { return new
//                                                  UserMeetupsSection(uid); }});
#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "features/auth/domain/app_user.h"
#include "features/profile/domain/overview_stats.h"
#include "features/routes/domain/route_stat.h"
#include "platform/async/lifetime_guard.h"
#include "platform/state/consumer_widget.h"

class QLabel;
class QScrollArea;

namespace dorv::profile {

// A figure with its label, taking an equal share of its row; tappable with an action.
QWidget* statTile(const QString& value, const QString& label, const QColor& valueColour, std::function<void()> onTap,
                  const QString& name, QWidget* context);
// One line: the label taking the free width and the value at the end.
QWidget* metricRow(const QString& label, const QString& value, const QString& name, QWidget* context);
// "Your sends and attempts will show up here after your first attempt."
QWidget* noActivityCard(QWidget* context);

// What the profile screen puts into the overview.
struct OverviewPlacements {
  // The animated switch of the profile screen's tabs to the sends (the sends tile's tap).
  std::function<void()> showSends;
  // The user's meetups (placed by a layer that knows the meetups); none leaves the place empty.
  std::function<QWidget*(const QString& uid)> meetups;
};

class ProfileOverviewTab final : public platform::state::ConsumerWidget {
  Q_OBJECT
 public:
  explicit ProfileOverviewTab(std::optional<auth::AppUser> user, OverviewPlacements placements = {},
                              QWidget* parent = nullptr);
  // The record as last shown.
  const OverviewStats& stats() const { return stats_; }

 protected:
  void refresh(platform::state::WidgetRef& ref) override;

 private:
  std::optional<auth::AppUser> user_;
  OverviewPlacements placements_;
  QString uid_;
  QScrollArea* scroll_;
  QString shownKey_;
  OverviewStats stats_;
};

// The projects tile: how many, and a tap (when there are any) opens the sheet of them.
class InProgressTile final : public QWidget {
  Q_OBJECT
 public:
  InProgressTile(int count, QList<routes::RouteStat> projects, QWidget* parent = nullptr);
  void open();

 private:
  int count_;
  QList<routes::RouteStat> projects_;
};

// The sheet's list of projects as captured when it opened, less those dismissed since.
class InProgressSheet final : public platform::state::ConsumerWidget {
  Q_OBJECT
 public:
  explicit InProgressSheet(QList<routes::RouteStat> projects, QWidget* parent = nullptr);
  int shownCount() const { return shown_; }

 protected:
  void refresh(platform::state::WidgetRef& ref) override;

 private:
  QList<routes::RouteStat> projects_;
  QWidget* rows_ = nullptr;
  QString shownKey_;
  int shown_ = -1;
};

// One project: thumbnail, name, wall, attempts, grade and "Hide".
class InProgressRow final : public platform::state::ConsumerWidget {
  Q_OBJECT
 public:
  explicit InProgressRow(routes::RouteStat stat, QWidget* parent = nullptr);
  ~InProgressRow() override { lifetime_.end(); }
  // Asks, then hides the route from the list on this device.
  void confirmDismiss();

 protected:
  void refresh(platform::state::WidgetRef& ref) override;

 private:
  routes::RouteStat stat_;
  QString shownKey_;
  platform::async::LifetimeGuard lifetime_;
};

// The third tab: a loader, "No climbed routes yet", or the sends as a filtered list.
class ProfileSentRoutesTab final : public platform::state::ConsumerWidget {
  Q_OBJECT
 public:
  explicit ProfileSentRoutesTab(QWidget* parent = nullptr);

 protected:
  void refresh(platform::state::WidgetRef& ref) override;

 private:
  int state_ = -1;
  QWidget* body_ = nullptr;
  class FilteredSentList* list_ = nullptr;
};

}  // namespace dorv::profile
