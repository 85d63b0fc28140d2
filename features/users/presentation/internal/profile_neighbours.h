// What another climber's profile reads of the routes-and-sends feature, as raw maps: the
// statistics entries from `userRouteStats` (indoor only: outdoor data is switched off in this
// build) and the routes the climber created or co-authors.
#pragma once

#include <QList>
#include <QString>

#include <utility>

#include "features/auth/presentation/auth_providers.h"
#include "platform/async/stream.h"
#include "platform/docdb/value.h"
#include "platform/state/stream_provider.h"

namespace dorv::users::internal {

// The raw maps of the climber's statistics documents; only sends when `sentOnly`.
platform::async::Stream<QList<platform::docdb::Map>> personStatMaps(platform::docdb::Database* db, const QString& uid,
                                                                   bool sentOnly);

extern const platform::state::StreamProvider<QList<platform::docdb::Map>>::family<std::pair<QString, bool>> personStatMapsProvider;

// The routes the climber created or co-authored, newest first (route document maps with "id" and
// "wallId").
extern const platform::state::StreamProvider<QList<platform::docdb::Map>>::family<QString> madeRoutesProvider;

}  // namespace dorv::users::internal
