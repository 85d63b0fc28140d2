// The polls, the signed-in user's votes and the account's dismissed polls on the database.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include "features/polls/domain/poll.h"
#include "platform/async/stream.h"
#include "platform/async/task.h"

namespace dorv::polls {

// One reading of a vote document: none when it does not exist; `readable` false when it holds a
// field of another kind (the card then offers the poll as not voted).
struct VoteLookup {
  std::optional<PollVote> vote;
  bool readable = true;
  bool operator==(const VoteLookup&) const = default;
};

class PollsRepository {
 public:
  virtual ~PollsRepository() = default;
  // The polls whose `active` is true, each that decodes (one of the wrong kind is left out).
  virtual platform::async::Stream<QList<PollEntity>> watchActive() = 0;
  virtual platform::async::Stream<VoteLookup> watchVote(const QString& pollId, const QString& uid) = 0;
  // Writes `fields` as `polls/{pollId}/votes/{uid}` in a transaction that reads it first; fails
  // with PollAlreadyVotedException when it exists.
  virtual platform::async::Task<void> createVote(QString pollId, QString uid, platform::docdb::Map fields) = 0;
  // The texts of `pollsDismissed` in `userPrefs/{uid}`, read once.
  virtual platform::async::Task<QStringList> readDismissed(QString uid) = 0;
  // Adds the ids to `pollsDismissed` (a union) and sets `updatedAt`.
  virtual platform::async::Task<void> addDismissed(QString uid, QStringList ids) = 0;
};

// The polls to offer at `now`: visible then, with a question, newest first (one without a
// creation time as of 1 January 2000).
QList<PollEntity> pollsToOffer(QList<PollEntity> polls, const QDateTime& now);

}  // namespace dorv::polls
