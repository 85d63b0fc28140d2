/*
 * Picks the polls a user can be offered at a given moment and puts them in order.
 */
#include "features/polls/domain/polls_repository.h"

#include <algorithm>

namespace dorv::polls {

QList<PollEntity> pollsToOffer(QList<PollEntity> polls, const QDateTime& now) {
  QList<PollEntity> kept;
  for (PollEntity& poll : polls)
    if (poll.isVisibleAt(now) && !poll.question.isEmpty()) kept.append(std::move(poll));
  // Stable, so polls with the same creation time keep the order they came in.
  std::stable_sort(kept.begin(), kept.end(),
                   [](const PollEntity& a, const PollEntity& b) { return a.createdOrEpoch() > b.createdOrEpoch(); });
  return kept;
}

}  // namespace dorv::polls
