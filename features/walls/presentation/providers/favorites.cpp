/*
 * Turns the signed-in user's favourite documents into live providers and writes those documents
 * when a heart is toggled. The two id-set providers share favoriteIds, and the yes-or-no providers
 * for a single wall or route look their id up in those sets. The toggles touch no provider: they
 * write to or delete from the database, and the snapshot streams carry the change back to whoever
 * watches. With the outdoor switch on, the outdoor collections are merged into the id sets and the
 * pinned list.
 */
#include "features/walls/presentation/providers/favorites.h"

#include <QPointer>
#include <QWidget>

#include "core/analytics/analytics.h"
#include "core/data/database_provider.h"
#include "core/data/wall_space.h"
#include "core/localization/app_localizations_x.h"
#include "core/providers/outdoor_switch.h"
#include "core/utils/fs_parse.h"
#include "core/utils/merge_streams.h"
#include "core/widgets/dorv_note.h"
#include "features/auth/presentation/signed_in_uid.h"
#include "platform/docdb/client/database.h"

namespace dorv::walls {

using platform::async::Stream;
using platform::async::Task;
using platform::docdb::DocumentSnapshot;
using platform::docdb::Map;
using platform::docdb::QuerySnapshot;
using platform::docdb::Value;
using platform::state::Ref;

namespace {

constexpr int kUndoNoteMs = 5000;

// The values of `idKey` of the user's documents, without empty ones, in the query's order.
Stream<QStringList> idsOf(platform::docdb::Database& db, const QString& collection, const QString& uid,
                          const QString& idKey) {
  return db.collection(collection).where("userId", "==", uid).snapshots().map([idKey](const QuerySnapshot& snapshot) {
    QStringList ids;
    for (const DocumentSnapshot& doc : snapshot.docs()) {
      const QString id = core::FsParse::string(doc.data().value(idKey));
      if (!id.isEmpty()) ids.append(id);
    }
    return ids;
  });
}

// Builds the id set for one kind of favourite. The database and the outdoor switch are watched, so
// a change of either makes the calling provider build its stream anew.
Stream<QSet<QString>> favoriteIds(Ref& ref, const QString& collection, const QString& outdoorCollection,
                                  const QString& idKey) {
  const std::optional<QString> uid = auth::signedInUid(ref);
  platform::docdb::Database* db = ref.watch(core::databaseProvider).get();
  // An empty stream never delivers a set, which contains() reads as "not a favourite".
  if (!uid || !db) return Stream<QSet<QString>>::empty();
  Stream<QStringList> ids = idsOf(*db, collection, *uid, idKey);
  if (ref.watch(core::outdoorAllowedProvider))
    ids = core::mergeListStreams(ids, idsOf(*db, outdoorCollection, *uid, idKey));
  // The set drops the query's order and folds an id that occurs in several documents into one
  // entry.
  return ids.map([](const QStringList& list) { return QSet<QString>(list.begin(), list.end()); });
}

bool contains(Ref& ref, const platform::state::StreamProvider<QSet<QString>>& ids, const QString& id) {
  const auto value = ref.watch(ids);
  const QSet<QString>* set = value.valueOrNull();
  // The error check comes on top of the null check, so a set that is still at hand next to an
  // error does not count.
  return set && !value.hasError() && set->contains(id);
}

// Hides the note shown now and offers the undo of a removal; nothing without a window to show it in.
void offerUndo(QWidget* context, std::function<void()> undo) {
  if (!context || !context->window()) return;
  core::DorvNoteOptions options;
  options.actionLabel = core::l10nOf(context).commonUndoAction();
  options.action = std::move(undo);
  options.durationMs = kUndoNoteMs;
  core::showDorvNote(context, core::l10nOf(context).favoriteRemovedNote(), options);
}

}  // namespace

const platform::state::StreamProvider<QSet<QString>> wallFavoriteIdsProvider([](Ref& ref) {
  return favoriteIds(ref, core::WallSpacePaths::favorites(), QStringLiteral("outdoorFavorites"),
                     QStringLiteral("wallId"));
});

const platform::state::StreamProvider<QSet<QString>> routeFavoriteIdsProvider([](Ref& ref) {
  return favoriteIds(ref, core::WallSpacePaths::routeFavorites(), QStringLiteral("outdoorRouteFavorites"),
                     QStringLiteral("routeId"));
});

const platform::state::Provider<bool>::family<QString> isWallFavoriteProvider([](Ref& ref, const QString& wallId) {
  return contains(ref, wallFavoriteIdsProvider, wallId);
});

const platform::state::Provider<bool>::family<QString> isRouteFavoriteProvider([](Ref& ref, const QString& routeId) {
  return contains(ref, routeFavoriteIdsProvider, routeId);
});

const platform::state::StreamProvider<QList<Map>> pinnedWallDocsProvider([](Ref& ref) {
  const std::optional<QString> uid = auth::signedInUid(ref);
  platform::docdb::Database* db = ref.watch(core::databaseProvider).get();
  if (!uid || !db) return Stream<QList<Map>>::empty();
  // The user id is taken by value because the lambda serves up to two collections; the inner
  // mapping captures nothing and so depends on no local of the provider.
  auto docsOf = [db, uid](const QString& collection) {
    return db->collection(collection).where("userId", "==", *uid).snapshots().map([](const QuerySnapshot& snapshot) {
      QList<Map> docs;
      for (const DocumentSnapshot& doc : snapshot.docs()) docs.append(doc.data());
      return docs;
    });
  };
  Stream<QList<Map>> docs = docsOf(core::WallSpacePaths::favorites());
  if (ref.watch(core::outdoorAllowedProvider))
    docs = core::mergeListStreams(docs, docsOf(QStringLiteral("outdoorFavorites")));
  return docs;
});

namespace {
// Takes the id by value: a coroutine parameter is copied into its frame, while the reference the
// provider receives need not last until the count arrives.
Task<qint64> pinCount(platform::docdb::Database* db, QString wallId) {
  if (!db) co_return 0;
  try {
    Task<qint64> counting = db->collection(core::WallSpacePaths::favorites()).where("wallId", "==", wallId).count();
    // The await has to stay inside the try block; handing the task out unawaited would let a
    // failed count escape instead of becoming 0.
    co_return co_await counting;
  } catch (...) {
    co_return 0;
  }
}
}  // namespace

const platform::state::FutureProvider<qint64>::family<QString> wallPinCountProvider =
    platform::state::FutureProvider<qint64>::family<QString>::autoDispose(
        [](Ref& ref, const QString& wallId) { return pinCount(ref.watch(core::databaseProvider).get(), wallId); });

// Adds or removes one favourite, going by the `isFavorite` it is given and not by a look at the
// database, so a stale value repeats the write or the deletion instead of flipping the state.
Task<void> toggleWallFavorite(platform::docdb::Database& db, QString uid, QString wallId, bool isFavorite,
                              std::optional<QString> wallImageUrl, QString wallName, QWidget* context) {
  // The document id is built from user and wall, "u1_w7" for user u1 and wall w7. Adding twice
  // therefore hits the same document, and removing needs no query first.
  const platform::docdb::DocumentReference ref =
      db.collection(core::WallSpacePaths::favorites()).doc(uid + QLatin1Char('_') + wallId);
  if (isFavorite) {
    // The undo can be pressed after this coroutine has ended, so everything it needs is copied,
    // apart from the database, which is held by address and must outlive the note.
    platform::docdb::Database* database = &db;
    offerUndo(context, [database, uid, wallId, wallImageUrl, wallName] {
      // Undo is an ordinary add with `isFavorite` false: it writes the document again with a fresh
      // createdAt and is tracked like any other add. Without a context it puts up no note of its
      // own.
      platform::async::detach(toggleWallFavorite(*database, uid, wallId, false, wallImageUrl, wallName));
    });
    Task<void> removing = ref.remove();
    co_await removing;
    co_return;
  }
  core::Analytics::instance().track(QStringLiteral("favorite_wall"));
  Task<void> writing = ref.set({{QStringLiteral("userId"), uid},
                                {QStringLiteral("wallId"), wallId},
                                {QStringLiteral("wallName"), wallName},
                                {QStringLiteral("wallImageUrl"), wallImageUrl ? Value(*wallImageUrl) : Value()},
                                {QStringLiteral("createdAt"), Value::serverTimestamp()}});
  co_await writing;
}

Task<void> toggleRouteFavorite(platform::docdb::Database& db, QString uid, QString routeId, bool isFavorite,
                               QString routeName, QString wallId, QWidget* context) {
  // Keyed by user and route alone; the wall id is stored as a field and plays no part in finding
  // the document.
  const platform::docdb::DocumentReference ref =
      db.collection(core::WallSpacePaths::routeFavorites()).doc(uid + QLatin1Char('_') + routeId);
  if (isFavorite) {
    platform::docdb::Database* database = &db;
    // The route name and wall id travel with the undo because the deletion takes them away and the
    // add has to write them again.
    offerUndo(context, [database, uid, routeId, routeName, wallId] {
      platform::async::detach(toggleRouteFavorite(*database, uid, routeId, false, routeName, wallId));
    });
    Task<void> removing = ref.remove();
    co_await removing;
    co_return;
  }
  core::Analytics::instance().track(QStringLiteral("favorite_route"));
  Task<void> writing = ref.set({{QStringLiteral("userId"), uid},
                                {QStringLiteral("routeId"), routeId},
                                {QStringLiteral("wallId"), wallId},
                                {QStringLiteral("routeName"), routeName},
                                {QStringLiteral("createdAt"), Value::serverTimestamp()}});
  co_await writing;
}

}  // namespace dorv::walls
