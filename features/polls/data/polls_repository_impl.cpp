/*
 * Reads and writes polls, votes and dismissed ids in the document database. The watch methods map
 * each snapshot to domain values through fromDoc, so a document that does not decode is dropped or
 * flagged there instead of ending the stream. createVote, readDismissed and addDismissed are
 * coroutines that take their arguments by value, because a reference could dangle once they
 * suspend.
 */
#include "features/polls/data/polls_repository_impl.h"

#include "platform/docdb/client/client_transaction.h"
#include "platform/docdb/client/database.h"

namespace dorv::polls {

namespace {

namespace docdb = platform::docdb;
using docdb::Map;
using docdb::Value;
using platform::async::Stream;
using platform::async::Task;

}  // namespace

Stream<QList<PollEntity>> PollsRepositoryImpl::watchActive() {
  return db_.collection(QStringLiteral("polls"))
      .where(QStringLiteral("active"), QStringLiteral("=="), Value(true))
      .snapshots()
      .map([](const docdb::QuerySnapshot& snapshot) {
        QList<PollEntity> polls;
        for (const docdb::DocumentSnapshot& doc : snapshot.docs())
          if (std::optional<PollEntity> poll = PollEntity::fromDoc(doc.id(), doc.data())) polls.append(*poll);
        return polls;
      });
}

Stream<VoteLookup> PollsRepositoryImpl::watchVote(const QString& pollId, const QString& uid) {
  return db_.doc(QStringLiteral("polls/%1/votes/%2").arg(pollId, uid))
      .snapshots()
      .map([](const docdb::DocumentSnapshot& doc) {
        // Three outcomes: no document gives no vote and readable true, a decoded one gives the
        // vote and readable true, and one of the wrong kind gives no vote and readable false.
        if (!doc.exists()) return VoteLookup{};
        std::optional<PollVote> vote = PollVote::fromDoc(doc.data());
        return vote ? VoteLookup{vote, true} : VoteLookup{std::nullopt, false};
      });
}

Task<void> PollsRepositoryImpl::createVote(QString pollId, QString uid, Map fields) {
  const docdb::DocumentReference ref = db_.doc(QStringLiteral("polls/%1/votes/%2").arg(pollId, uid));
  Task<void> running = db_.runTransaction([ref, fields](docdb::ClientTransaction& t) -> Task<void> {
    // The read and the write share the transaction; an existing vote ends in the exception and set
    // is not reached.
    Task<docdb::DocumentSnapshot> reading = t.get(ref);
    const docdb::DocumentSnapshot current = co_await reading;
    if (current.exists()) throw PollAlreadyVotedException();
    t.set(ref, fields);
  });
  co_await running;
}

Task<QStringList> PollsRepositoryImpl::readDismissed(QString uid) {
  Task<docdb::DocumentSnapshot> reading = db_.doc(QStringLiteral("userPrefs/") + uid).get();
  const docdb::DocumentSnapshot doc = co_await reading;
  QStringList ids;
  // A missing field or one that is not an array gives an empty list; entries that are not strings
  // are skipped.
  const Value list = doc.data().value(QStringLiteral("pollsDismissed"));
  if (list.type() == docdb::ValueType::Array)
    for (const Value& id : list.toArray())
      if (id.type() == docdb::ValueType::String) ids.append(id.toString());
  co_return ids;
}

Task<void> PollsRepositoryImpl::addDismissed(QString uid, QStringList ids) {
  docdb::Array added;
  for (const QString& id : ids) added.append(id);
  // Merged, so that the user's other preferences in this document are not replaced.
  Task<void> writing = db_.doc(QStringLiteral("userPrefs/") + uid)
                           .set({{QStringLiteral("pollsDismissed"), Value::arrayUnion(added)},
                                 {QStringLiteral("updatedAt"), Value::serverTimestamp()}},
                                docdb::SetOptions::mergeAll());
  co_await writing;
}

}  // namespace dorv::polls
