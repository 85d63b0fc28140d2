/*
 * Supplies user data to widgets as providers: a live stream for one uid, and one-off reads for the
 * directory, its searches and the pickers. Each list provider watches the signed-in user and the
 * database, then hands both to a coroutine in detail, which returns an empty list when either is
 * absent. The coroutines query the "users" collection, await the snapshots and decode them into
 * AppUser values. They differ in how they fail: allUsers and usersSearch pass an error on,
 * peopleSearch skips the failed read, and allUsersForPicker turns to the cache after a timeout or
 * backend error.
 */
#include "features/users/presentation/user_providers.h"

#include <QHash>

#include <algorithm>
#include <vector>

#include "core/data/database_provider.h"
#include "features/users/data/user_repository_impl.h"
#include "features/users/domain/people_search.h"
#include "platform/async/completer.h"
#include "platform/async/scheduler.h"
#include "platform/docdb/client/database.h"
#include "platform/docdb/error.h"

namespace dorv::users::detail {

using platform::async::Task;
using platform::docdb::Database;
using platform::docdb::DocumentSnapshot;
using platform::docdb::QueryReference;
using platform::docdb::QuerySnapshot;

namespace {

// The id is kept apart from the document's data, so it is added under "uid" before fromMap reads
// the map.
AppUser decode(const DocumentSnapshot& doc) {
  platform::docdb::Map data = doc.data();
  data.insert(QStringLiteral("uid"), doc.id());
  return AppUser::fromMap(data);
}

QList<AppUser> decodeAll(const QuerySnapshot& snapshot) {
  QList<AppUser> users;
  for (const DocumentSnapshot& doc : snapshot.docs()) users.append(decode(doc));
  return users;
}

// By code unit "Äxel" comes after "Zoe", since ä is U+00E4 and z is U+007A; equal names keep their
// order.
void sortByLowerName(QList<AppUser>& users) {
  std::stable_sort(users.begin(), users.end(), [](const AppUser& a, const AppUser& b) {
    return a.displayName.toLower() < b.displayName.toLower();  // UTF-16 code units
  });
}

// Reads a range of the ordered field from the prefix up to prefixEnd(prefix), at most limit
// documents. The match is on the start of the whole field, so "Berg" does not find "Anna Berg".
QueryReference prefixRead(const Database& db, const QString& field, const QString& prefix, int limit) {
  return db.collection(QStringLiteral("users"))
      .orderBy(field)
      .startAt({prefix})
      .endAt({prefixEnd(prefix)})
      .limit(limit);
}

// A read that counts as empty when it fails.
Task<std::optional<QuerySnapshot>> quietly(QueryReference query) {
  try {
    Task<QuerySnapshot> reading = query.get();
    QuerySnapshot snapshot = co_await reading;
    co_return snapshot;
  } catch (...) {
    co_return std::nullopt;
  }
}

constexpr std::chrono::seconds kPickerReadLimit{8};

// The outcome of the author picker's read: the snapshot, or none after the time limit or a backend
// error (both fall back to the cache), or another error.
struct PickerRead {
  std::optional<QuerySnapshot> snapshot;
  std::exception_ptr otherError;
};

// A DocdbError leaves both fields empty, which the waiter takes as the sign to use the cache;
// other exceptions travel in otherError, since this detached task has no caller to throw to. It
// uses tryComplete because the time limit may have completed done already.
Task<void> readInto(QueryReference query, platform::async::Completer<PickerRead> done) {
  PickerRead read;
  try {
    Task<QuerySnapshot> reading = query.get();
    read.snapshot = co_await reading;
  } catch (const platform::docdb::DocdbError&) {
  } catch (...) {
    read.otherError = std::current_exception();
  }
  done.tryComplete(read);
}

}  // namespace

// A blank uid gives a single nullopt, the same as a missing user, and never reaches the
// repository.
platform::async::Stream<std::optional<AppUser>> userById(platform::state::Ref& ref, const QString& uid) {
  if (uid.trimmed().isEmpty()) return platform::async::Stream<std::optional<AppUser>>::value(std::nullopt);
  return ref.watch(userRepositoryProvider)->watchUser(uid);
}

Task<QList<AppUser>> allUsers(Database* db, bool signedIn) {
  if (!signedIn || !db) co_return QList<AppUser>();
  Task<QuerySnapshot> reading = db->collection(QStringLiteral("users")).orderBy("displayName").limit(300).get();
  const QuerySnapshot snapshot = co_await reading;
  co_return decodeAll(snapshot);
}

Task<QList<AppUser>> allUsersForPicker(Database* db, bool signedIn) {
  if (!signedIn || !db) co_return QList<AppUser>();
  const QueryReference query = db->collection(QStringLiteral("users")).orderBy("displayName").limit(500);
  // The ordinary read for at most 8 seconds; the read itself may finish later, unheard.
  platform::async::Completer<PickerRead> done;
  platform::async::Scheduler& scheduler = platform::async::defaultScheduler();
  // The limit is armed before the read starts, and whichever completes done first decides: the
  // timer's empty PickerRead after 8 seconds, or the read's own result. The timer lives in this
  // coroutine's frame and goes with it.
  const platform::async::ScopedTimer limit(
      scheduler, scheduler.after(kPickerReadLimit, [done] { done.tryComplete(PickerRead{}); }));
  platform::async::detach(readInto(query, done));
  Task<PickerRead> waiting = done.future();
  const PickerRead read = co_await waiting;
  // Must come before the fallback test: a read with otherError has no snapshot either and would
  // otherwise be taken for a backend failure.
  if (read.otherError) std::rethrow_exception(read.otherError);
  std::optional<QuerySnapshot> snapshot = read.snapshot;
  const bool fallBack = !snapshot;
  if (fallBack) {
    try {
      Task<QuerySnapshot> cached = query.get(platform::docdb::Source::Cache);
      snapshot = co_await cached;
    } catch (...) {
      co_return QList<AppUser>();
    }
  }
  QList<AppUser> users;
  for (const AppUser& u : decodeAll(*snapshot))
    if (!u.uid.trimmed().isEmpty()) users.append(u);
  sortByLowerName(users);
  co_return users;
}

// Under 2 characters nothing is read. The reads are awaited in the order of the search forms, up
// to 30 users each, and a user found by several forms keeps the first place. The result is not
// sorted across forms; filterUsers does that for the users screen.
Task<QList<AppUser>> usersSearch(Database* db, bool signedIn, QString query) {
  const QString q = query.trimmed();
  if (!signedIn || !db || q.size() < 2) co_return QList<AppUser>();
  QList<AppUser> users;
  QSet<QString> seen;
  // The reads run together; any failure fails the provider.
  std::vector<Task<QuerySnapshot>> reads;
  for (const QString& form : searchForms(q))
    reads.push_back(prefixRead(*db, QStringLiteral("displayName"), form, 30).get());
  for (Task<QuerySnapshot>& read : reads) {
    const QuerySnapshot snapshot = co_await read;
    for (const DocumentSnapshot& doc : snapshot.docs()) {
      if (seen.contains(doc.id())) continue;
      seen.insert(doc.id());
      users.append(decode(doc));
    }
  }
  co_return users;
}

// Up to three kinds of read gather candidates: name prefixes, one search key and an email prefix.
// Each is wrapped in quietly, so one that fails costs only its own hits.
Task<QList<AppUser>> peopleSearch(Database* db, bool signedIn, QString query) {
  const QString q = query.trimmed();
  if (!signedIn || !db || q.size() < 2) co_return QList<AppUser>();
  const QStringList words = peopleSearchWords(q);
  const QString lower = q.toLower();
  std::vector<Task<std::optional<QuerySnapshot>>> reads;
  for (const QString& form : searchForms(q))
    reads.push_back(quietly(prefixRead(*db, QStringLiteral("displayName"), form, 15)));
  if (!words.isEmpty())
    reads.push_back(quietly(
        db->collection(QStringLiteral("users")).where("searchKeys", "array-contains", longestKey(words)).limit(20)));
  // The email is tried only for a single word of 3 or more characters: "ann" is, "an" and "ann b"
  // are not.
  if (lower.size() >= 3 && !lower.contains(QLatin1Char(' ')))
    reads.push_back(quietly(prefixRead(*db, QStringLiteral("email"), lower, 10)));

  QList<AppUser> users;
  QHash<QString, qsizetype> place;
  for (Task<std::optional<QuerySnapshot>>& read : reads) {
    const std::optional<QuerySnapshot> snapshot = co_await read;
    if (!snapshot) continue;
    for (const DocumentSnapshot& doc : snapshot->docs()) {
      const AppUser user = decode(doc);
      // The reads can find more than was asked, for example by one key out of several words, so
      // each candidate is checked against the whole query.
      if (!personMatches(user.displayName, user.email, q)) continue;
      if (const auto it = place.constFind(doc.id()); it != place.constEnd()) {
        // A user found by more than one read keeps a single entry, holding the last copy read.
        users[*it] = user;
      } else {
        place.insert(doc.id(), users.size());
        users.append(user);
      }
    }
  }
  sortByLowerName(users);
  co_return users;
}

}  // namespace dorv::users::detail

namespace dorv::users {

const platform::state::Provider<std::shared_ptr<UserRepository>> userRepositoryProvider([](platform::state::Ref& ref) {
  return std::shared_ptr<UserRepository>(std::make_shared<UserRepositoryImpl>(
      core::requireDatabase(ref), ref.watch(auth::accountsBackendProvider)->auth, ref.watch(core::storageProvider)));
});

const platform::state::StreamProvider<std::optional<AppUser>>::family<QString> userByIdProvider =
    platform::state::StreamProvider<std::optional<AppUser>>::family<QString>::autoDispose(&detail::userById);

const platform::state::FutureProvider<QList<AppUser>> allUsersProvider =
    platform::state::FutureProvider<QList<AppUser>>::autoDispose([](platform::state::Ref& ref) {
      const bool signedIn = ref.watch(auth::currentUserProvider).has_value();
      return detail::allUsers(ref.watch(core::databaseProvider), signedIn);
    });

const platform::state::FutureProvider<QList<AppUser>> allUsersForPickerProvider([](platform::state::Ref& ref) {
  const bool signedIn = ref.watch(auth::currentUserProvider).has_value();
  return detail::allUsersForPicker(ref.watch(core::databaseProvider), signedIn);
});

const platform::state::FutureProvider<QList<AppUser>>::family<QString> usersSearchProvider =
    platform::state::FutureProvider<QList<AppUser>>::family<QString>::autoDispose(
        [](platform::state::Ref& ref, const QString& query) {
          const bool signedIn = ref.watch(auth::currentUserProvider).has_value();
          return detail::usersSearch(ref.watch(core::databaseProvider), signedIn, query);
        });

const platform::state::FutureProvider<QList<AppUser>>::family<QString> peopleSearchProvider =
    platform::state::FutureProvider<QList<AppUser>>::family<QString>::autoDispose(
        [](platform::state::Ref& ref, const QString& query) {
          const bool signedIn = ref.watch(auth::currentUserProvider).has_value();
          return detail::peopleSearch(ref.watch(core::databaseProvider), signedIn, query);
        });

}  // namespace dorv::users
