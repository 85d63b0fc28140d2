/*
 * Keeps a poll's totals in step with its votes: a write under a vote's path calls countVote, which
 * reads the poll and adds to its counters in one update.
 */
#include "features/polls/backend/polls_triggers.h"

#include <QSet>

#include "features/polls/backend/poll_shape.h"
#include "platform/backend/server_store.h"
#include "platform/docdb/write.h"

namespace dorv::polls {

namespace {

using platform::backend::Caller;
using platform::backend::ServerStore;
using platform::backend::TriggerEvent;
using platform::docdb::Value;
using platform::docdb::Write;

void countVote(const TriggerEvent& event, ServerStore& server) {
  // Counts a creation alone; a change or removal of a vote leaves the totals as they are.
  if (event.before || !event.after) return;
  const QString pollPath = QStringLiteral("polls/") + event.params.value(QStringLiteral("pollId"));
  const std::optional<platform::docdb::Document> poll = server.get(Caller::backendService(), pollPath);
  if (!poll) return;
  const int options = pollOptionCount(poll->data);
  // Increments carry no total read earlier, so the update does not write back a stale count.
  platform::docdb::Map update = {{QStringLiteral("totalVotes"), Value::increment(qint64(1))}};
  QSet<qint64> counted;
  const Value indices = event.after->data.value(QStringLiteral("optionIndices"));
  if (indices.type() == platform::docdb::ValueType::Array)
    for (const Value& index : indices.toArray()) {
      // With three options, indices [0, 2, 2, 5] add one each to totalVotes, voteCounts.0 and
      // voteCounts.2; the repeated 2 and the 5 are skipped. An entry that is not a number becomes
      // -1 and is skipped too.
      const qint64 i = index.isNumber() ? index.toInt() : -1;
      if (i < 0 || i >= options || counted.contains(i)) continue;
      counted.insert(i);
      update.insert(QStringLiteral("voteCounts.") + QString::number(i), Value::increment(qint64(1)));
    }
  server.commit(Caller::backendService(), {Write::update(pollPath, update)});
}

}  // namespace

void addPollsTriggers(ServerStore& store) {
  store.addTrigger(QStringLiteral("polls/{pollId}/votes/{uid}"), &countVote);
}

}  // namespace dorv::polls
