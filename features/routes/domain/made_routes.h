// The routes a person made, read straight from the route documents: what a profile lists, without
// the routes screens' providers.
//
//   auto sub = watchMadeRoutes(db, uid).listen([](const QList<DocumentSnapshot>& routes) { ... });
#pragma once

#include <QList>
#include <QString>

#include "platform/async/stream.h"
#include "platform/docdb/client/snapshots.h"

namespace dorv::platform::docdb {
class Database;
}

namespace dorv::routes {

// The routes a user created or co-authors, newest first (by the server time of "createdAt"; none
// sorts last), at most `limit`; nothing until the creator query has answered.
platform::async::Stream<QList<platform::docdb::DocumentSnapshot>> watchMadeRoutes(platform::docdb::Database& db,
                                                                                  QString uid, int limit = 100,
                                                                                  bool outdoor = false);

}  // namespace dorv::routes
