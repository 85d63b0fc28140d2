// The organizer console of one competition at "/comp-panel/:compId": the competition's name over
// four tabs (boulders, ranking, information, settings) under its visibility bar, all following the
// live competition document. It upgrades an older scheduled competition to scorecards. The
// information tab lists the competition's facts with its password, host cards, co-organizers
// (with leaving for a co-organizer) and the guests who follow the results; what each user may
// change there is decided per card: the creator and administrators manage the co-organizers,
// co-organizers may add and leave, everybody may change the guests.
#pragma once

#include <QString>

#include <optional>

#include "core/support/support_tiers.h"
#include "features/competitions/domain/competition_entity.h"
#include "platform/async/lifetime_guard.h"
#include "platform/async/task.h"
#include "platform/state/consumer_widget.h"

class QLabel;
class QStackedWidget;
class QVBoxLayout;

namespace dorv::core {
class FrostedAppBar;
class PageStack;
}  // namespace dorv::core
namespace dorv::platform::ui {
class TabBar;
}
namespace dorv::routes::editor {
class CoAuthorsEditor;
}

namespace dorv::competitions {

inline constexpr int kMaxCompCoOrganizers = 5;
inline constexpr int kMaxCompSpectators = 60;

// The console's ranking tab.
QWidget* makeRankingTab(const CompetitionEntity& competition);
// The console's settings tab.
QWidget* makeSettingsTab(const CompetitionEntity& competition);

// One label and value row: a fixed 120-pixel label column and the value beside it.
class InfoLine final : public QWidget {
  Q_OBJECT
 public:
  InfoLine(const QString& label, const QString& value, QWidget* parent = nullptr);
  // A row whose value is a view of its own.
  InfoLine(const QString& label, QWidget* value, QWidget* parent = nullptr);
  QString label() const;
  QString value() const;

 private:
  QLabel* label_;
  QLabel* value_ = nullptr;
};

// A number over a short caption.
class Metric final : public QWidget {
  Q_OBJECT
 public:
  Metric(const QString& label, qint64 value, QWidget* parent = nullptr);
};

// The co-organizers of the competition, with leaving for a co-organizer.
class CompCoAuthorsCard final : public platform::state::ConsumerWidget {
  Q_OBJECT
 public:
  explicit CompCoAuthorsCard(CompetitionEntity competition, QWidget* parent = nullptr);
  ~CompCoAuthorsCard() override;
  routes::editor::CoAuthorsEditor* editor() const { return editor_; }
  bool leaveShown() const;

 protected:
  void refresh(platform::state::WidgetRef& ref) override;

 private:
  platform::async::Task<void> save(QStringList ids, QStringList names);
  platform::async::Task<void> leave();
  CompetitionEntity comp_;
  QString uid_;
  routes::editor::CoAuthorsEditor* editor_;
  QWidget* leave_;
  platform::async::LifetimeGuard lifetime_;
};

// The invited users who follow the results.
class CompSpectatorsCard final : public platform::state::ConsumerWidget {
  Q_OBJECT
 public:
  explicit CompSpectatorsCard(CompetitionEntity competition, QWidget* parent = nullptr);
  ~CompSpectatorsCard() override;
  routes::editor::CoAuthorsEditor* editor() const { return editor_; }

 protected:
  void refresh(platform::state::WidgetRef& ref) override;

 private:
  platform::async::Task<void> save(QStringList ids, QStringList names);
  CompetitionEntity comp_;
  routes::editor::CoAuthorsEditor* editor_;
  platform::async::LifetimeGuard lifetime_;
};

// The information tab.
class InfoTab final : public platform::state::ConsumerWidget {
  Q_OBJECT
 public:
  explicit InfoTab(CompetitionEntity competition, QWidget* parent = nullptr);
  // The value of the row with that label, or none.
  std::optional<QString> valueOf(const QString& label) const;

 protected:
  void refresh(platform::state::WidgetRef& ref) override;

 private:
  void showCover(const QString& cover);
  QWidget* organizerValue(const QString& text, const std::optional<core::SupportTier>& tier);
  CompetitionEntity comp_;
  QWidget* cover_;
  QVBoxLayout* lines_;
  QString shownKey_;
  QString shownCover_;
};

class CompOrganizerDetailScreen final : public platform::state::ConsumerWidget {
  Q_OBJECT
 public:
  explicit CompOrganizerDetailScreen(QString compId, QWidget* parent = nullptr);
  // "loading", "error", "missing" or "console".
  QString state() const;
  platform::ui::TabBar* tabBar() const { return tabs_; }
  int currentTab() const;
  void selectTab(int index);

 protected:
  void refresh(platform::state::WidgetRef& ref) override;

 private:
  void buildConsole(const CompetitionEntity& competition);
  QString compId_;
  core::FrostedAppBar* bar_;
  core::PageStack* pages_;
  platform::ui::TabBar* tabs_ = nullptr;
  QStackedWidget* stack_ = nullptr;
  bool built_ = false;
  platform::async::LifetimeGuard lifetime_;

 public:
  ~CompOrganizerDetailScreen() override { lifetime_.end(); }
};

}  // namespace dorv::competitions
