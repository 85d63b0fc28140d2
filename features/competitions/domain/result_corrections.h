// The organizer's view of a competition's results: the ranking rows of the ranking tab (results on
// the current boulders ranked, then the climbers whose scorecards hold no result yet), the position
// marks of the tab and the exports, and the corrections of one climber's result on one boulder
// (what each control of a boulder line asks for, and the result that is then written).
//
//   const QList<CompScore> rows = rankingRows(attempts, boulderIds, cards, scorecardComp);
//   const ResultRequest asked = requestFor(ResultControl::top, shownResult(current));
//   const std::optional<BoulderAttempt> next = correctedResult(card, boulderId, current, asked, now);
#pragma once

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

#include "features/competitions/domain/scoring.h"

namespace dorv::competitions {

// Results on the given boulders only (all when none is given).
QList<BoulderAttempt> attemptsOnBoulders(const QList<BoulderAttempt>& attempts,
                                         const std::optional<QSet<QString>>& boulderIds);

// The ranking of the results on the given boulders, then, for a scorecard competition, one line
// with zeros for every scorecard without any result, in the scorecards' order.
QList<CompScore> rankingRows(const QList<BoulderAttempt>& attempts, const std::optional<QSet<QString>>& boulderIds,
                             const QList<Scorecard>& scorecards, bool scorecardCompetition);

// The mark of the row at `index` (from 0) of `count` rows: 🥇 🥈 🥉, then 🥔 for the last of at least
// four, else "#" and the position (`withHash` false: the bare position).
QString positionMark(qsizetype index, qsizetype count, bool withHash = true);
// The first three rows and the last one carry a medal or the potato.
bool hasMedalMark(qsizetype index, qsizetype count);

// What a boulder line shows of a result.
struct ShownResult {
  qint64 tries = 0;
  bool zone = false;
  bool top = false;
  bool operator==(const ShownResult&) const = default;
};
ShownResult shownResult(const std::optional<BoulderAttempt>& result);

enum class ResultControl { minus, plus, zone, top };

// What a control asks for: the attempts with the zone and top flags.
struct ResultRequest {
  qint64 attempts = 0;
  bool zone = false;
  bool top = false;
  bool operator==(const ResultRequest&) const = default;
};
ResultRequest requestFor(ResultControl control, const ShownResult& shown);

// The result written for a request on the climber's scorecard: none (the result goes) at 0
// attempts; `current` keeps its tries to the zone where that still fits.
std::optional<BoulderAttempt> correctedResult(const Scorecard& card, const QString& boulderId,
                                              const std::optional<BoulderAttempt>& current,
                                              const ResultRequest& request, const QDateTime& now);

}  // namespace dorv::competitions
