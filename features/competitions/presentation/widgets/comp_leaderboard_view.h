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
#include "platform/ui/lazy_list.h"

class QLabel;
class QVBoxLayout;

namespace dorv::competitions {

// Whole seconds, 1..5, until the next multiple of five seconds since the epoch.
int secondsToNextRefresh(const QDateTime& time);

// The ranking's list: the header (title, count, the viewer's own position), a row per climber and
// the refresh countdown. Only the rows in view (and a little beyond) are built; a new ranking writes
// the built rows' texts in place, so that one changed climber costs one row.
class LeaderboardRowList final : public platform::ui::LazyList {
  Q_OBJECT
 public:
  LeaderboardRowList(QString uid, int bottomPadding, QWidget* parent = nullptr);
  void setBoard(const Leaderboard& board);
  // Row widgets made so far, and rows whose texts a new ranking changed, for tests and benchmarks.
  int rowsBuilt() const { return rowsBuilt_; }
  int rowsRewritten() const { return rowsRewritten_; }

 private:
  QWidget* build(int index);
  bool hasCountdown() const { return !board_.isFinal; }

  QString uid_;
  Leaderboard board_;
  QWidget* header_ = nullptr;
  int rowsBuilt_ = 0;
  int rowsRewritten_ = 0;
};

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
  // The ranking's list while it is shown.
  LeaderboardRowList* rowList() const { return list_; }

 protected:
  void refresh(platform::state::WidgetRef& ref) override;

 private:
  bool gated() const;
  void showWidget(Shown shown, QWidget* widget);

  std::optional<CompetitionEntity> competition_;
  QString compId_;
  QString uid_;
  int bottomPadding_;
  Shown shown_ = Shown::loading;
  std::optional<Leaderboard> board_;  // the ranking the list was built from
  QWidget* body_ = nullptr;
  LeaderboardRowList* list_ = nullptr;  // the body while it shows the ranking
  QVBoxLayout* column_;
  platform::async::ScopedTimer freezeTimer_;
};

}  // namespace dorv::competitions
