#include "features/walls/backend/walls_triggers.h"

#include "features/walls/backend/walls_rules.h"
#include "platform/backend/server_store.h"

namespace dorv::walls {

namespace {

namespace docdb = platform::docdb;
using docdb::Map;
using docdb::Value;
using docdb::ValueType;
using docdb::Write;
using platform::backend::Caller;
using platform::backend::ServerStore;
using platform::backend::TriggerEvent;

void countCreatedWall(const TriggerEvent& event, ServerStore& store) {
  if (event.before || !event.after) return;
  const Value creator = event.after->data.value(QStringLiteral("creatorId"));
  if (creator.type() != ValueType::String || creator.toString().isEmpty()) return;
  const QString path = QStringLiteral("userCounters/") + creator.toString();
  const Caller backend = Caller::backendService();
  // The window is judged at the wall's commit, the time its create rule judged the limit at.
  const docdb::Timestamp at = event.commitTime;
  const std::optional<docdb::Document> counters = store.get(backend, path);
  Write write = Write::update(path, Map{{QStringLiteral("wallsCount"), Value::increment(qint64(1))}});
  if (!counters) {
    write = Write::set(path, Map{{QStringLiteral("wallsCount"), 1},
                                 {QStringLiteral("wallsWeekStart"), at},
                                 {QStringLiteral("routesCount"), 0},
                                 {QStringLiteral("routesDayStart"), at}});
  } else if (wallsWeekIsOver(counters->data, at)) {
    write = Write::update(path, Map{{QStringLiteral("wallsCount"), 1}, {QStringLiteral("wallsWeekStart"), at}});
  }
  store.commit(backend, {write});
}

// A climber's edit of a wall they did not create stamps "wallEdit" into their rate limits, in the
// edit's own transaction: the wall rules space such edits out by it.
void stampCommunityEdit(const TriggerEvent& event, ServerStore& store) {
  if (!event.byClient || event.callerUid.isEmpty() || !event.before || !event.after) return;
  if (event.before->data.value(QStringLiteral("creatorId")) == Value(event.callerUid)) return;
  store.commit(Caller::backendService(), {Write::setMerge(QStringLiteral("rateLimits/") + event.callerUid,
                                                          Map{{QStringLiteral("wallEdit"), event.commitTime}})});
}

}  // namespace

void addWallsTriggers(ServerStore& store) {
  store.addTrigger(QStringLiteral("walls/{wallId}"), &countCreatedWall);
  store.addTrigger(QStringLiteral("walls/{wallId}"), &stampCommunityEdit);
}

}  // namespace dorv::walls
