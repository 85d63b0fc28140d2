// The ranking of one competition as climbers and spectators see it: the live or final ranking with
// the viewer's own position, a message when it is hidden, frozen or still empty, and a line that
// counts down to the next refresh on the server clock.
#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

#include "features/competitions/domain/competition_entity.h"
#include "features/competitions/domain/scoring.h"
#include "platform/async/scheduler.h"
#include "platform/state/consumer_widget.h"

class QLabel;
class QVBoxLayout;

namespace dorv::competitions {

// Whole seconds, 1..5, until the next multiple of five seconds since the epoch.
int secondsToNextRefresh(const QDateTime& time);

class CompLeaderboardView final : public platform::state::ConsumerWidget {
  Q_OBJECT
 public:
  enum class Shown { loading, error, hidden, frozen, empty, ranking };

  // Only with the competition can the ranking be frozen on this device.
  CompLeaderboardView(std::optional<CompetitionEntity> competition, QString compId, QString uid, int bottomPadding,
                      QWidget* parent = nullptr);
  ~CompLeaderboardView() override;
  // A newer state of the same competition (the live screen's stream).
  void setCompetition(std::optional<CompetitionEntity> competition);

  Shown shown() const { return shown_; }

 protected:
  void refresh(platform::state::WidgetRef& ref) override;

 private:
  bool gated() const;
  void showWidget(Shown shown, QWidget* widget);
  QWidget* buildRanking(const Leaderboard& board);

  std::optional<CompetitionEntity> competition_;
  QString compId_;
  QString uid_;
  int bottomPadding_;
  Shown shown_ = Shown::loading;
  std::optional<Leaderboard> board_;  // the ranking the list was built from
  QWidget* body_ = nullptr;
  QVBoxLayout* column_;
  platform::async::ScopedTimer freezeTimer_;
};

}  // namespace dorv::competitions
