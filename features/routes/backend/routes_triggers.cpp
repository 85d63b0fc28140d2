#include "features/routes/backend/routes_triggers.h"

#include <QDebug>

#include <algorithm>

#include "platform/backend/server_store.h"
#include "platform/docdb/error.h"

namespace dorv::routes {

namespace {

namespace docdb = platform::docdb;
using docdb::Document;
using docdb::Map;
using docdb::Timestamp;
using docdb::Value;
using docdb::ValueType;
using docdb::Write;
using platform::backend::Caller;
using platform::backend::ServerStore;
using platform::backend::TriggerEvent;

constexpr qint64 kDay = 24LL * 3'600'000'000;

qint64 integer(const Map& data, const QString& key) {
  const Value v = data.value(key);
  return v.isNumber() ? v.toInt() : 0;
}

QString creatorOf(const Document& route) {
  const Value v = route.data.value(QStringLiteral("creatorId"));
  return v.type() == ValueType::String ? v.toString() : QString();
}

bool fromCompetition(const Document& route) {
  const Value v = route.data.value(QStringLiteral("sourceCompetitionId"));
  return v.type() == ValueType::String && !v.toString().isEmpty();
}

// The store runs one commit at a time on its thread and the triggers inside its transaction, so
// what is read here stays true until the write below.
void write(ServerStore& server, const Write& w) {
  try {
    server.commit(Caller::backendService(), {w});
  } catch (const docdb::DocdbError& e) {
    qWarning() << "route counters not written:" << e.what();
  }
}

void countOnWall(ServerStore& server, const QString& wallPath, qint64 delta) {
  const std::optional<Document> wall = server.get(Caller::backendService(), wallPath);
  if (!wall) return;  // the wall went first; nothing is left to count on
  const qint64 count = std::max<qint64>(0, integer(wall->data, QStringLiteral("routeCount")) + delta);
  write(server, Write::update(wallPath, Map{{QStringLiteral("routeCount"), count}}));
}

// One more route in the creator's day, the day restarting at `time` when it is 24 hours old.
void countForCreator(ServerStore& server, const QString& uid, Timestamp time) {
  if (uid.isEmpty()) return;
  const QString path = QStringLiteral("userCounters/") + uid;
  const std::optional<Document> counters = server.get(Caller::backendService(), path);
  if (!counters) {
    write(server, Write::set(path, Map{{QStringLiteral("wallsCount"), 0},
                                       {QStringLiteral("wallsWeekStart"), time},
                                       {QStringLiteral("routesCount"), 1},
                                       {QStringLiteral("routesDayStart"), time}}));
    return;
  }
  // A day that never started is over, as the daily limit's rule judges it (and as a wall's week).
  const Value start = counters->data.value(QStringLiteral("routesDayStart"));
  if (start.type() != ValueType::Timestamp || time.micros - start.toTimestamp().micros >= kDay) {
    write(server,
          Write::update(path, Map{{QStringLiteral("routesCount"), 1}, {QStringLiteral("routesDayStart"), time}}));
  } else {
    write(server, Write::update(path, Map{{QStringLiteral("routesCount"),
                                           integer(counters->data, QStringLiteral("routesCount")) + 1}}));
  }
}

void uncountForCreator(ServerStore& server, const QString& uid) {
  if (uid.isEmpty()) return;
  const QString path = QStringLiteral("userCounters/") + uid;
  const std::optional<Document> counters = server.get(Caller::backendService(), path);
  if (!counters) return;
  const qint64 count = integer(counters->data, QStringLiteral("routesCount"));
  if (count <= 0) return;
  write(server, Write::update(path, Map{{QStringLiteral("routesCount"), count - 1}}));
}

void countRoutes(const TriggerEvent& event, ServerStore& server) {
  const QString wallPath = QStringLiteral("walls/") + event.params.value(QStringLiteral("wallId"));
  if (!event.before && event.after) {
    countOnWall(server, wallPath, +1);
    if (!fromCompetition(*event.after)) countForCreator(server, creatorOf(*event.after), event.commitTime);
  } else if (event.before && !event.after) {
    // Only a route that existed is taken off its wall, however often it is deleted.
    countOnWall(server, wallPath, -1);
  } else if (event.before && event.after) {
    const QString from = creatorOf(*event.before);
    const QString to = creatorOf(*event.after);
    if (from == to || fromCompetition(*event.before)) return;
    uncountForCreator(server, from);
    countForCreator(server, to, event.commitTime);
  }
}

}  // namespace

void addRoutesTriggers(ServerStore& store) {
  store.addTrigger(QStringLiteral("walls/{wallId}/routes/{routeId}"), &countRoutes);
}

}  // namespace dorv::routes
