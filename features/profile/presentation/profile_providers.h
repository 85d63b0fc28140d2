// The own profile's counts read from the database: how many routes the signed-in user made, and
// how often each tag occurs among a climber's sent routes.
//
//   const auto made = ref.watch(profile::myRouteCountProvider);          // AsyncValue<int>
//   const auto tags = ref.watch(profile::sentRouteTagsProvider(uid));    // AsyncValue<TagCounts>
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>

#include "platform/async/stream.h"
#include "platform/async/task.h"
#include "platform/docdb/client/snapshots.h"
#include "platform/state/stream_provider.h"

namespace dorv::profile {

// Tag -> count in the order first met. A new result is always a new list (so a painter can tell a
// new result from a rebuild by its shared data).
using TagCounts = QList<std::pair<QString, int>>;

// The routes the signed-in user created or co-authors, counted up to 1000; without a user it never
// has a value.
extern const platform::state::StreamProvider<int> myRouteCountProvider;

// The tags of a climber's sent routes, counted over every send; route documents are read once per
// provider instance, at most 20 at a time. Disposed, with what it read, when nobody watches it.
extern const platform::state::StreamProvider<TagCounts>::family<QString> sentRouteTagsProvider;

// The tags of one route (wall id, route id); an unreadable route gives none.
using RouteTagsReader = std::function<platform::async::Task<QStringList>(QString wallId, QString routeId)>;
// The provider's work over any stream of sent-statistics snapshots: each snapshot is handled to the
// end (its reads included) before the next, the routes not read yet in groups of 20, one group
// after the other.
platform::async::Stream<TagCounts> sentTagCounts(platform::async::Stream<platform::docdb::QuerySnapshot> sends,
                                                 RouteTagsReader read);

}  // namespace dorv::profile
