// The climber's live scoring screen of "/competitions/:compId/live": the boulder tiles where the
// climber enters results, the competition map and the ranking in tabs, the countdown to the planned
// end, banners for a pause, the end of the time, a sync problem and a locked scorecard, and the
// button that declares the climber done. It follows the competition document, so it turns from
// waiting to scoring, to time up and to the final results by itself. Results go through the
// climber's scorecard sync, which works offline first; a chip in the bar shows its state. The
// screen keeps the display awake while the scoring body is open.
//
// A signed-in user who does not take part in a competition that has not ended is sent to its
// join gate instead; competitions of the older attempt model show their ranking read-only.
#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

#include "features/competitions/domain/comp_live_state.h"
#include "features/competitions/domain/competition_entity.h"
#include "features/competitions/domain/scoring.h"
#include "features/competitions/presentation/providers/competition_providers.h"
#include "features/competitions/presentation/screens/comp_live_boulder_list.h"
#include "platform/async/lifetime_guard.h"
#include "platform/async/scheduler.h"
#include "platform/async/task.h"
#include "platform/state/async_value.h"
#include "platform/state/consumer_widget.h"

class QLabel;
class QStackedWidget;
class QVBoxLayout;

namespace dorv::core {
class DorvSoftButton;
class FrostedAppBar;
class PageStack;
}  // namespace dorv::core
namespace dorv::platform::device {
class WakeLock;
}
namespace dorv::platform::state {
class ProviderContainer;
}
namespace dorv::platform::ui {
class LazyList;
class TabBar;
}  // namespace dorv::platform::ui

namespace dorv::competitions {

class CompLeaderboardView;
class CompLiveMapView;
class CountdownTimerBar;
struct ScorecardSyncState;

// The scoring body of a competition of the scorecard model.
class CompLiveBody final : public platform::state::ConsumerWidget {
  Q_OBJECT
 public:
  static constexpr std::chrono::milliseconds kHighlight{2400};
  static constexpr int kScrollAttempts = 9;

  CompLiveBody(CompetitionEntity competition, QString uid, QWidget* parent = nullptr);
  ~CompLiveBody() override;
  void setCompetition(CompetitionEntity competition);

  const CompLiveState& liveState() const { return state_; }
  std::optional<QString> highlighted() const { return highlighted_; }
  // The tab shown, none without tabs.
  std::optional<CompLiveTab> currentTab() const;
  CompLiveBoulderList* boulderList() const { return boulders_; }
  // Shows the boulder's tile as a tap on its map pin does.
  void jumpToBoulder(const CompetitionBoulder& boulder);

 protected:
  void refresh(platform::state::WidgetRef& ref) override;

 private:
  using Boulders = platform::state::AsyncValue<QList<CompetitionBoulder>>;

  // The sections of refresh.
  void holdDisplayAwake(platform::state::ProviderContainer& container);
  void showAbove();
  void showBoulders(const Boulders& boulders, const QList<CompetitionBoulder>& complete,
                    const ScorecardSyncState& sync);
  void showMap(const Boulders& boulders, const QList<CompetitionBoulder>& complete,
               const std::optional<QString>& mapUrl);
  void showRanking();
  void armTimeUp();
  void setTabs(const QList<CompLiveTab>& tabs);
  void showPage();
  void rebuildActions();
  platform::async::Task<void> confirmFinish();
  void scrollAttempt(int index, QString boulderId, int attempt);

  CompetitionEntity comp_;
  QString uid_;
  ClimberAttemptsArgs args_;
  CompLiveState state_;
  bool stateKnown_ = false;
  std::optional<QString> highlighted_;
  platform::async::ScopedTimer highlightTimer_;
  platform::async::ScopedTimer timeUpTimer_;
  bool actionsGrades_ = false, actionsChip_ = false, actionsBuilt_ = false;
  QList<CompLiveTab> tabs_;
  core::FrostedAppBar* bar_;
  platform::ui::TabBar* tabBar_;
  QVBoxLayout* above_;
  CountdownTimerBar* countdown_ = nullptr;
  QWidget* pausedBanner_;
  QWidget* timeUpBanner_;
  QWidget* syncProblem_;
  QWidget* lockedBanner_;
  QStackedWidget* pages_;
  QWidget* waiting_;
  QStackedWidget* bouldersPane_;
  CompLiveBoulderList* boulders_;
  QWidget* bouldersError_ = nullptr;
  core::PageStack* mapPane_ = nullptr;
  CompLiveMapView* map_ = nullptr;
  QString mapUrl_;
  CompLeaderboardView* ranking_ = nullptr;
  QWidget* finishRow_;
  core::DorvSoftButton* finish_;
  std::shared_ptr<platform::device::WakeLock> wakeLock_;
  bool wakeHeld_ = false;
  platform::async::LifetimeGuard lifetime_;
};

// The read-only ranking of a competition of the older attempt model.
class CompLegacyResults final : public QWidget {
  Q_OBJECT
 public:
  CompLegacyResults(const CompetitionEntity& competition, const QString& uid, QWidget* parent = nullptr);
  void setCompetition(const CompetitionEntity& competition);

 private:
  core::FrostedAppBar* bar_;
  QWidget* banner_;
};

class CompLiveScreen final : public platform::state::ConsumerWidget {
  Q_OBJECT
 public:
  explicit CompLiveScreen(QString compId, QWidget* parent = nullptr);
  ~CompLiveScreen() override;
  // "loading", "error", "missing", "update", "live" or "legacy".
  QString state() const;
  CompLiveBody* body() const { return body_; }

 protected:
  void refresh(platform::state::WidgetRef& ref) override;

 private:
  void toGate();

  QString compId_;
  QString bodyUid_;
  core::PageStack* pages_;
  CompLiveBody* body_ = nullptr;
  CompLegacyResults* legacy_ = nullptr;
  bool leaving_ = false;
  platform::async::LifetimeGuard lifetime_;
};

}  // namespace dorv::competitions
