/*
 * Turns stored results into ranking rows and turns an organizer's tap into the result to store. A
 * correction runs through three steps: shownResult reduces the current result to tries and flags,
 * requestFor changes these for the control used, and correctedResult bounds the request and builds
 * the result. The middle step may ask for impossible values, since the last one settles them.
 */
#include "features/competitions/domain/result_corrections.h"

#include <algorithm>

namespace dorv::competitions {

QList<BoulderAttempt> attemptsOnBoulders(const QList<BoulderAttempt>& attempts,
                                         const std::optional<QSet<QString>>& boulderIds) {
  // No set means no filter, whereas a set that is present but empty drops every result.
  if (!boulderIds) return attempts;
  QList<BoulderAttempt> counted;
  counted.reserve(attempts.size());
  for (const BoulderAttempt& attempt : attempts)
    if (boulderIds->contains(attempt.boulderId)) counted.append(attempt);
  return counted;
}

QList<CompScore> rankingRows(const QList<BoulderAttempt>& attempts, const std::optional<QSet<QString>>& boulderIds,
                             const QList<Scorecard>& scorecards, bool scorecardCompetition) {
  QList<CompScore> rows = rankClimbers(attemptsOnBoulders(attempts, boulderIds));
  if (!scorecardCompetition) return rows;
  for (const Scorecard& card : scorecards)
    if (card.results.isEmpty()) rows.append(CompScore{card.uid, card.climberName});
  return rows;
}

bool hasMedalMark(qsizetype index, qsizetype count) { return index < 3 || (count >= 4 && index == count - 1); }

QString positionMark(qsizetype index, qsizetype count, bool withHash) {
  if (index == 0) return QStringLiteral("🥇");
  if (index == 1) return QStringLiteral("🥈");
  if (index == 2) return QStringLiteral("🥉");
  // Reached only from index 3 on, so the last row of three keeps its bronze medal.
  if (index == count - 1) return QStringLiteral("🥔");
  return (withHash ? QStringLiteral("#") : QString()) + QString::number(index + 1);
}

ShownResult shownResult(const std::optional<BoulderAttempt>& result) {
  if (!result) return {};
  // A top is itself a try: 2 failed tries and a top show as 3.
  return ShownResult{result->failedAttempts + result->tops, result->zoneAttempts >= 1 || result->tops > 0,
                     result->tops > 0};
}

ResultRequest requestFor(ResultControl control, const ShownResult& s) {
  // Setting a zone or top on an untouched line needs one try, because correctedResult removes a
  // result with 0 tries.
  const qint64 atLeastOne = s.tries == 0 ? 1 : s.tries;
  switch (control) {
    case ResultControl::minus:
      // May ask for -1 tries; correctedResult clamps that to 0 and returns none.
      return {s.tries - 1, s.zone, s.top};
    case ResultControl::plus:
      return {s.tries + 1, s.zone, s.top};
    case ResultControl::zone:
      // Taking the zone away takes the top with it, as a top implies the zone.
      return {atLeastOne, !s.zone, s.zone ? false : s.top};
    case ResultControl::top:
      // Setting the top sets the zone; taking the top away leaves the zone standing.
      return {atLeastOne, s.zone ? true : !s.top, !s.top};
  }
  return {s.tries, s.zone, s.top};
}

std::optional<BoulderAttempt> correctedResult(const Scorecard& card, const QString& boulderId,
                                              const std::optional<BoulderAttempt>& current,
                                              const ResultRequest& request, const QDateTime& now) {
  const qint64 attempts = std::clamp<qint64>(request.attempts, 0, kMaxTries);
  const bool top = request.top && attempts > 0;
  const bool zone = (request.zone || top) && attempts >= 1;
  if (attempts == 0) return std::nullopt;
  BoulderAttempt a;
  a.id = card.competitionId + QLatin1Char('_') + boulderId + QLatin1Char('_') + card.uid;
  a.competitionId = card.competitionId;
  a.boulderId = boulderId;
  a.climberUid = card.uid;
  a.climberName = card.climberName;
  // Reverses shownResult: 3 tries with a top are stored as 2 failed tries and attemptsToTop 3.
  a.failedAttempts = top ? attempts - 1 : attempts;
  a.zoneAttempts = zone ? 1 : 0;
  a.tops = top ? 1 : 0;
  if (top) a.attemptsToTop = attempts;
  if (zone) {
    // A known zone try survives unless the tries fell below it: zone at 4 with 3 tries left
    // becomes 3, and a new zone takes the current number of tries.
    const qint64 before = current && current->attemptsToZone ? *current->attemptsToZone : attempts;
    a.attemptsToZone = std::clamp<qint64>(before, 1, attempts);
  }
  a.updatedAt = now;
  return a;
}

}  // namespace dorv::competitions
