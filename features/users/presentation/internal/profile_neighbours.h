// What another climber's profile reads of the routes-and-sends and profiles features, in the shape
// those features will provide. The statistics entries are read here directly from
// `userRouteStats` (indoor only: outdoor data is switched off in this build); the created routes,
// the follow counters, the follow button and the meetups section are stand-ins that show nothing
// until their features exist.
#pragma once

#include <QList>
#include <QString>

#include <utility>

#include "features/auth/presentation/auth_providers.h"
#include "platform/async/stream.h"
#include "platform/docdb/value.h"
#include "platform/state/stream_provider.h"

namespace dorv::users::internal {

// Stand-in until replaced by the routes feature's route statistics.
// The raw maps of the climber's statistics documents; only sends when `sentOnly`.
platform::async::Stream<QList<platform::docdb::Map>> personStatMaps(platform::docdb::Database* db, const QString& uid,
                                                                   bool sentOnly);

extern const platform::state::StreamProvider<QList<platform::docdb::Map>>::family<std::pair<QString, bool>> personStatMapsProvider;

// Stand-in until replaced by the routes feature.
// The routes the climber created or co-authored (route document maps with "id" and "wallId");
// none until the routes feature provides them.
extern const platform::state::StreamProvider<QList<platform::docdb::Map>>::family<QString> madeRoutesProvider;

}  // namespace dorv::users::internal
