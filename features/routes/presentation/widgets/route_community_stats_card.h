// The route page's community card: how many climbers sent the route, how many flashed it, how many
// attempts a send took on average (a tap opens the route's sends list), and where the climbers'
// opinions put the route between easier and harder than its grade. The counts come live from the
// route's sent records; the opinions from the backend's vote tally when it has one for the route,
// else from the opinions the sends carry.
#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

#include "features/routes/domain/route_stat.h"
#include "platform/docdb/value.h"
#include "platform/state/consumer_widget.h"

class QLabel;
class QStackedLayout;
class QVBoxLayout;

namespace dorv::routes {

// -1 for easier, 0 for as graded, +1 for harder: the stored opinion trimmed and lower-cased,
// English or the older Slovak forms; none for anything else.
std::optional<int> difficultyOpinionToScore(const std::optional<QString>& opinion);

// What the card shows of the route's sends.
struct CommunityStats {
  int climbs = 0;
  int flashRate = 0;                              // percent, halves away from zero
  QString averageAttempts = QStringLiteral("0");  // one decimal when there are sends
  double opinionAverage = 0;                      // of the sends that carry an opinion
  int opinionVotes = 0;
  bool operator==(const CommunityStats&) const = default;
};
CommunityStats communityStatsOf(const QList<RouteStat>& sends);

// The backend's tally `gradeVotes/{routeId}`: the mean and the number of the numeric values of its
// `votes` map, each cut to a whole number; 0 and 0 without such values.
struct GradeVoteTally {
  double mean = 0;
  int count = 0;
  bool operator==(const GradeVoteTally&) const = default;
};
GradeVoteTally gradeVoteTallyOf(const platform::docdb::Map& document);

// The perceived difficulty: the title with its explanation, a bar from easier (left) to harder
// (right) with a fixed marker at the average, the three labels under it and, for a route graded by
// votes, the grade its author first gave.
class DifficultyAverageSlider final : public QWidget {
  Q_OBJECT
 public:
  static constexpr QRgb kBarFrom = 0xFFBED9FF;
  static constexpr QRgb kBarTo = 0xFF1F5FBF;
  static constexpr QRgb kMarker = 0xFF1F5FBF;
  static constexpr QRgb kMarkerNoVotes = 0xFF94B2DE;

  DifficultyAverageSlider(double average, int votes, QString grade, std::optional<QString> authorGrade,
                          QWidget* parent = nullptr);
  void setValues(double average, int votes, QString grade, std::optional<QString> authorGrade);

  // Where the marker stands: 0 at the left end, 0.5 in the middle, 1 at the right end.
  double markerFraction() const;
  QColor markerColour() const;
  int votes() const { return votes_; }

 private:
  class Bar;
  void retranslate();
  double average_;
  int votes_;
  QString grade_;
  std::optional<QString> authorGrade_;
  QWidget* titleRow_;
  Bar* bar_;
  QLabel* easier_;
  QLabel* middle_;
  QLabel* harder_;
  QLabel* author_;
};

class RouteCommunityStatsCard final : public platform::state::ConsumerWidget {
  Q_OBJECT
 public:
  RouteCommunityStatsCard(QString wallId, QString routeId, QString grade, std::optional<QString> authorGrade,
                          QWidget* parent = nullptr);
  // The route's grade changed (someone set it).
  void setGrade(QString grade, std::optional<QString> authorGrade);

  const CommunityStats& stats() const { return stats_; }
  // Whether the statistics card shows the error view in place of its rows.
  bool showsError() const;
  DifficultyAverageSlider* slider() const { return slider_; }

 protected:
  void refresh(platform::state::WidgetRef& ref) override;

 private:
  void openSends();
  QString wallId_;
  QString routeId_;
  QString grade_;
  std::optional<QString> authorGrade_;
  CommunityStats stats_;
  QStackedLayout* rowsStack_;
  QWidget* rows_;
  QWidget* error_ = nullptr;
  QLabel* climbs_;
  QLabel* flashRate_;
  QLabel* average_;
  DifficultyAverageSlider* slider_;
};

}  // namespace dorv::routes
