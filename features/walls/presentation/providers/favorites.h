// Favourite walls and routes (the hearts): which ones the signed-in user likes, the raw list of
// liked walls for the home screen, how many people like a wall, and the toggles that add and
// remove favourites, with an undo note after a removal.
//
//   const bool liked = ref.watch(isWallFavoriteProvider(wall.id));
//   co_await toggleWallFavorite(db, uid, wall.id, liked, wall.coverPhotoUrl(), wall.name, this);
#pragma once

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

#include "platform/async/task.h"
#include "platform/docdb/value.h"
#include "platform/state/future_provider.h"
#include "platform/state/provider.h"
#include "platform/state/stream_provider.h"

class QWidget;

namespace dorv::platform::docdb {
class Database;
}

namespace dorv::walls {

// Signed out: no value.
extern const platform::state::StreamProvider<QSet<QString>> wallFavoriteIdsProvider;
extern const platform::state::StreamProvider<QSet<QString>> routeFavoriteIdsProvider;
// False while the ids load or failed.
extern const platform::state::Provider<bool>::family<QString> isWallFavoriteProvider;
extern const platform::state::Provider<bool>::family<QString> isRouteFavoriteProvider;
// The field maps of the user's wall favourites, in the query's order; signed out: no value.
extern const platform::state::StreamProvider<QList<platform::docdb::Map>> pinnedWallDocsProvider;
// Every user's favourites of the wall, counted by the server; 0 when it gives no count.
extern const platform::state::FutureProvider<qint64>::family<QString> wallPinCountProvider;

// `isFavorite` is the current answer of isWallFavoriteProvider. Removing shows the undo note in
// the window of `context` (none: no note) before the deletion is sent. Completes when the
// database has confirmed the write.
platform::async::Task<void> toggleWallFavorite(platform::docdb::Database& db, QString uid, QString wallId,
                                               bool isFavorite, std::optional<QString> wallImageUrl, QString wallName,
                                               QWidget* context = nullptr);
platform::async::Task<void> toggleRouteFavorite(platform::docdb::Database& db, QString uid, QString routeId,
                                                bool isFavorite, QString routeName, QString wallId,
                                                QWidget* context = nullptr);

}  // namespace dorv::walls
