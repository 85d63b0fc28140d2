// What another climber's profile reads of the routes-and-sends feature, as raw maps: the routes
// the climber created or co-authors. Their statistics entries come from the routes feature's
// personStatMapsProvider.
#pragma once

#include <QList>
#include <QString>

#include <utility>

#include "features/auth/presentation/auth_providers.h"
#include "platform/async/stream.h"
#include "platform/docdb/value.h"
#include "platform/state/stream_provider.h"

namespace dorv::users::internal {

// The routes the climber created or co-authored, newest first (route document maps with "id" and
// "wallId").
extern const platform::state::StreamProvider<QList<platform::docdb::Map>>::family<QString> madeRoutesProvider;

}  // namespace dorv::users::internal
