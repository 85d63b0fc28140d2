/*
 * Erases a user's data in a fixed order and removes the sign-in account only near the end.
 * deleteCurrentUser re-authenticates first, then passes each query to deleteCollection, removes
 * the documents keyed by uid, clears stored files, revokes an Apple token if there is one, and
 * deletes the account. Errors from the document steps stop the run with the account still in
 * place, while file and sign-out errors are swallowed.
 */
#include "core/services/account_deletion_service.h"

#include <stdexcept>

#include "platform/auth/auth_client.h"
#include "platform/docdb/client/database.h"
#include "platform/storage/storage.h"

namespace dorv::core {

using platform::async::Task;
using platform::docdb::QueryReference;

AccountDeletionService::AccountDeletionService(platform::auth::AuthClient& auth, platform::docdb::Database& db,
                                               platform::storage::Storage* storage)
    : auth_(auth), db_(db), storage_(storage) {}

Task<void> AccountDeletionService::deleteCollection(const platform::docdb::Database& db, QueryReference set) {
  // The same limited query is run again without a cursor: each committed batch removes its
  // matches, so the next read yields the following ones. 900 documents take pages of 400, 400 and
  // 100, the short page ending the loop; 800 take two full pages and an empty read.
  const QueryReference page = set.limit(kPageSize);
  while (true) {
    Task<platform::docdb::QuerySnapshot> reading = page.get();
    const platform::docdb::QuerySnapshot snapshot = co_await reading;
    if (snapshot.empty()) co_return;
    platform::docdb::WriteBatch batch = db.batch();
    for (const platform::docdb::DocumentSnapshot& doc : snapshot.docs()) batch.remove(db.doc(doc.path()));
    Task<void> committing = batch.commit();
    co_await committing;
    // A short page was the last one.
    if (snapshot.size() != kPageSize) co_return;
  }
}

Task<void> AccountDeletionService::deleteCurrentUser(ReauthenticatingAuth& repository) {
  if (!auth_.currentUser()) throw std::runtime_error("No authenticated user");
  // Copied before the first suspension, so the paths below keep naming the same user whatever
  // happens to the session meanwhile.
  const QString uid = auth_.currentUser()->uid;

  // Comes before any deletion, so a cancelled or refused prompt throws with all data still intact.
  Task<std::optional<QString>> reauthenticating = repository.reauthenticate();
  const std::optional<QString> appleCode = co_await reauthenticating;

  const platform::docdb::Database& db = db_;
  const QString userPath = QStringLiteral("users/") + uid;
  const QList<QueryReference> sets = {
      db.collection(userPath + QStringLiteral("/notifications")),
      db.collection(userPath + QStringLiteral("/blocks")),
      db.collection(QStringLiteral("userRouteStats")).where("uid", "==", uid),
      db.collection(QStringLiteral("invites")).where("ownerId", "==", uid),
      db.collection(QStringLiteral("favorites")).where("userId", "==", uid),
      db.collection(QStringLiteral("routeFavorites")).where("userId", "==", uid),
      db.collection(QStringLiteral("follows")).where("followerId", "==", uid),
      db.collection(QStringLiteral("follows")).where("followedId", "==", uid),
      // Requests the user made to become someone's friend; other users' requests are theirs.
      db.collection(QStringLiteral("friendScans")).where("scannerId", "==", uid),
  };
  // The sets go one after another, and a failure leaves the loop. A repeated run finds the
  // finished sets empty and passes over them after one read.
  for (const QueryReference& set : sets) {
    Task<void> deleting = deleteCollection(db, set);
    co_await deleting;
  }

  {
    platform::docdb::WriteBatch batch = db.batch();
    batch.remove(db.doc(userPath));
    batch.remove(db.doc(QStringLiteral("userCounters/") + uid));
    // With the code gone, the user's old friend links answer "invalid".
    batch.remove(db.doc(QStringLiteral("friendCodes/") + uid));
    Task<void> committing = batch.commit();
    co_await committing;
  }

  // The avatars: a missing folder or a failed delete does not keep the account.
  if (storage_) {
    // The first error ends the clean-up, so files listed after it are kept, and the deletion goes
    // on.
    try {
      Task<platform::storage::ListResult> listing = storage_->ref(userPath).listAll();
      const platform::storage::ListResult files = co_await listing;
      for (const platform::storage::Reference& file : files.items) {
        Task<void> deleting = file.deleteObject();
        co_await deleting;
      }
    } catch (...) {
    }
  }

  // An exception here would stop the account from being deleted, which is why the interface
  // demands that revoking never fails.
  if (appleCode) {
    Task<void> revoking = repository.revokeAppleToken(*appleCode);
    co_await revoking;
  }

  Task<void> deleting = auth_.deleteUser();
  co_await deleting;
  // The account is already gone at this point, so a failing sign-out must not report the whole
  // deletion as failed.
  try {
    Task<void> signingOut = repository.signOut();
    co_await signingOut;
  } catch (...) {
  }
}

}  // namespace dorv::core
