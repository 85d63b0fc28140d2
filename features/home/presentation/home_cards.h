// The small cards of the home screen's upper half: the getting-started checklist, the three
// compact statistics, the line about the last seven days, and the pinned walls row with the
// invitation card that stands in for it while no wall is pinned.
#pragma once

#include <QString>

#include <functional>
#include <optional>

#include "platform/state/consumer_widget.h"

namespace dorv::home {

// Three steps for a new climber: pin a wall, log a try, make a route (or try the generator).
// Hidden signed out, once closed (for good, per user on this device), while a source loads and
// while every step is done (without storing anything, so an open step brings it back).
class GettingStartedCard final : public platform::state::ConsumerWidget {
  Q_OBJECT
 public:
  static QString prefKey(const QString& uid) { return QStringLiteral("home_start_hidden_") + uid; }
  explicit GettingStartedCard(double side, QWidget* parent = nullptr);
  bool isShowing() const { return body_ != nullptr; }
  QString progressText() const;

 protected:
  void refresh(platform::state::WidgetRef& ref) override;

 private:
  void close();
  double side_;
  bool closed_ = false;
  std::optional<QString> uid_;
  QWidget* body_ = nullptr;
  QString shownKey_;
};

// One statistic: icon, value, label; a tap runs the action.
class MiniStat final : public QWidget {
  Q_OBJECT
 public:
  MiniStat(const QString& objectName, const QString& value, const QString& label, const QString& icon, QColor colour,
           std::function<void()> onTap, QWidget* parent = nullptr);
};

// The sends, attempts and flashes of the signed-in climber; nothing without records.
class CompactStats final : public platform::state::ConsumerWidget {
  Q_OBJECT
 public:
  explicit CompactStats(std::optional<QString> uid, QWidget* parent = nullptr);

 protected:
  void refresh(platform::state::WidgetRef& ref) override;

 private:
  std::optional<QString> uid_;
  QWidget* body_ = nullptr;
  QString shownKey_;
};

// "This week 3 sends · 1 flash"; nothing without a send in the last seven days.
class HomeWeekLine final : public platform::state::ConsumerWidget {
  Q_OBJECT
 public:
  explicit HomeWeekLine(double side, QWidget* parent = nullptr);

 protected:
  void refresh(platform::state::WidgetRef& ref) override;

 private:
  double side_;
  QWidget* body_ = nullptr;
  QString shownKey_;
};

// The invitation to find a gym while no wall is pinned: it switches to the walls tab.
class FindBoulderCard final : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kHeight = 100;
  explicit FindBoulderCard(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void open();
  QWidget* pill_;
};

// The pinned walls, a tile each with the wall's picture and name, or the invitation card.
class LikedWallsRow final : public platform::state::ConsumerWidget {
  Q_OBJECT
 public:
  static constexpr int kHeight = 100;
  static constexpr int kTileWidth = 160;
  explicit LikedWallsRow(QWidget* parent = nullptr);

 protected:
  void refresh(platform::state::WidgetRef& ref) override;

 private:
  QWidget* body_ = nullptr;
  QString shownKey_;
};

}  // namespace dorv::home
