/*
 * Reads and writes the documents at users/{uid} and carries changes over to two other places: the
 * name and photo of the signed-in account, and the avatar files in storage. A profile save builds
 * a merge map, writes it, and then copies the name to the account. An avatar change reads the old
 * photoUrl before overwriting it and deletes the old file last, when the document no longer points
 * to it. The account client and the storage may be null, so each is tested before use.
 */
#include "features/users/data/user_repository_impl.h"

#include <QDateTime>

#include "core/io/storage_upload.h"
#include "core/network/write_soon.h"
#include "core/utils/text_cut.h"
#include "platform/async/scheduler.h"
#include "platform/async/timeout.h"
#include "platform/auth/auth_client.h"
#include "platform/docdb/client/database.h"
#include "platform/storage/storage.h"

namespace dorv::users {

using platform::async::Task;
using platform::docdb::Map;
using platform::docdb::Value;

UserRepositoryImpl::UserRepositoryImpl(platform::docdb::Database& db, platform::auth::AuthClient* auth,
                                       platform::storage::Storage* storage)
    : db_(db), auth_(auth), storage_(storage) {}

platform::async::Stream<std::optional<AppUser>> UserRepositoryImpl::watchUser(const QString& uid) {
  // Without an id the path would be just "users/", which names no document.
  if (uid.isEmpty()) return platform::async::Stream<std::optional<AppUser>>::empty();
  const platform::async::Stream<platform::docdb::DocumentSnapshot> snapshots =
      db_.doc(QStringLiteral("users/") + uid).snapshots();
  return platform::async::Stream<std::optional<AppUser>>::create(
      [snapshots, uid](platform::async::Sink<std::optional<AppUser>> sink) -> std::function<void()> {
        // The listener gets a value before the first snapshot arrives, so null can mean "not read
        // yet" as well as "no such document".
        sink.add(std::nullopt);
        // The returned std::function needs a copyable callable, hence the shared pointer; that
        // callback keeps the subscription reachable until it is cancelled.
        auto subscription = std::make_shared<platform::async::Subscription>(snapshots.listen(
            [sink, uid](const platform::docdb::DocumentSnapshot& doc) {
              if (!doc.exists()) return sink.add(std::nullopt);
              Map data = doc.data();
              // The id comes from the path and goes in before parsing, so AppUser::fromMap finds
              // it even when the document holds no such field.
              data.insert(QStringLiteral("uid"), uid);
              sink.add(AppUser::fromMap(data));
            },
            [sink](std::exception_ptr error) { sink.addError(error); }));
        return [subscription] { subscription->cancel(); };
      });
}

Map UserRepositoryImpl::profileFields(const ProfileUpdate& u) {
  Map fields{{QStringLiteral("displayName"), u.displayName.trimmed()}};
  // Three outcomes per field: an absent value leaves the key out, so the merge keeps what is
  // stored; a value that is blank after trimming, such as "  ", becomes a delete marker; other
  // text is stored trimmed. A limit of 0 means no limit.
  auto put = [&fields](const char* key, const std::optional<QString>& value, int limit) {
    if (!value) return;
    QString text = value->trimmed();
    if (text.isEmpty()) return void(fields.insert(QString::fromLatin1(key), Value::deleteField()));
    // Bounded in UTF-16 units, as the field is stored, without leaving half of a character.
    if (limit > 0 && text.size() > limit) text = core::cutAtCodePoint(text, limit, core::TextUnit::utf16Units);
    fields.insert(QString::fromLatin1(key), text);
  };
  put("bio", u.bio, kBioLimit);
  put("phoneNumber", u.phoneNumber, 0);
  put("telegram", u.telegram, 0);
  put("instagram", u.instagram, 0);
  put("facebook", u.facebook, 0);
  put("website", u.website, 0);
  put("otherContact", u.otherContact, 0);
  put("climbProfile1", u.climbProfile1, 0);
  put("climbProfile2", u.climbProfile2, 0);
  put("climbProfile3", u.climbProfile3, 0);
  return fields;
}

Task<void> UserRepositoryImpl::updateProfile(ProfileUpdate update) {
  const Map fields = profileFields(update);
  // After 3 s the screen goes on and the database client finishes the write later.
  Task<bool> writing = core::writeSoon(
      db_.doc(QStringLiteral("users/") + update.uid).set(fields, platform::docdb::SetOptions::mergeAll()));
  // An exception here leaves the coroutine before the account's name is touched.
  co_await writing;
  const QString name = update.displayName.trimmed();
  // The account follows only when the update is for the signed-in user and the trimmed name is
  // neither empty nor the one it has. An account without a name counts as having an empty one, so
  // a first name passes as a change.
  if (auth_ && auth_->currentUser() && auth_->currentUser()->uid == update.uid && !name.isEmpty() &&
      auth_->currentUser()->displayName.value_or(QString()) != name) {
    // The profile write has been dealt with by now, so a failure to rename the account does not
    // fail the save.
    try {
      Task<bool> naming = core::writeSoon(auth_->updateDisplayName(name));
      co_await naming;
    } catch (...) {
    }
  }
}

// The strings are taken by value because the coroutine suspends several times and must not depend
// on the caller's copies.
Task<QString> UserRepositoryImpl::uploadAvatar(QString uid, QString imageFile) {
  if (!storage_) throw std::runtime_error("file storage is not available");
  const qint64 ms = platform::async::defaultScheduler().now().toMSecsSinceEpoch();
  // The time in the name gives a new upload a new address. That matters because the file is served
  // as immutable for 31536000 s (365 days): under a reused name, caches could go on showing the
  // old photo.
  const platform::storage::Reference ref = storage_->ref(QStringLiteral("users/%1/avatar_%2.jpg").arg(uid).arg(ms));
  platform::storage::SettableMetadata metadata;
  metadata.contentType = QStringLiteral("image/jpeg");
  metadata.cacheControl = QStringLiteral("public, max-age=31536000, immutable");
  Task<platform::storage::UploadTask> starting = core::StorageUpload::putPicked(ref, imageFile, metadata);
  const platform::storage::UploadTask upload = co_await starting;
  Task<platform::storage::TaskSnapshot> uploading = upload.result();
  co_await uploading;
  Task<QString> addressing = ref.getDownloadURL();
  const QString url = co_await addressing;

  const platform::docdb::DocumentReference doc = db_.doc(QStringLiteral("users/") + uid);
  Task<platform::docdb::DocumentSnapshot> reading = doc.get();
  // Must be read before the write below, which replaces the only record of the old file's address.
  const platform::docdb::DocumentSnapshot before = co_await reading;
  const std::optional<Value> previous = before.get(QStringLiteral("photoUrl"));

  Task<void> writing = doc.set({{QStringLiteral("photoUrl"), url}}, platform::docdb::SetOptions::mergeAll());
  co_await writing;
  if (auth_ && auth_->currentUser()) {
    Task<void> photo = auth_->updatePhotoUrl(url);
    co_await photo;
  }
  // Deleting comes last: if a step above throws, the old file is still there. A photoUrl that is
  // not a string names no file.
  if (previous && previous->type() == platform::docdb::ValueType::String)
    co_await deleteOwnAvatar(uid, previous->toString());
  co_return url;
}

// In a download URL the slashes of the file's path are encoded, so the folder users/abc/ shows up
// as "/users%2Fabc%2F". The closing "%2F" keeps the id "abc" from matching the folder of "abcd".
bool UserRepositoryImpl::isOwnAvatar(const QString& uid, const QString& url) {
  return !uid.isEmpty() && url.contains(QStringLiteral("/users%2F") + uid + QStringLiteral("%2F"));
}

Task<void> UserRepositoryImpl::deleteOwnAvatar(QString uid, QString url) {
  // Only an avatar in this user's own folder is removed; a provider's photo is left alone.
  if (!storage_ || !isOwnAvatar(uid, url)) co_return;
  // The document has already let go of this file, so a failed delete is swallowed and the caller's
  // avatar change still succeeds.
  try {
    Task<void> removing = storage_->refFromURL(url).deleteObject();
    co_await removing;
  } catch (...) {
  }
}

Task<void> UserRepositoryImpl::removeAvatar(QString uid) {
  const platform::docdb::DocumentReference doc = db_.doc(QStringLiteral("users/") + uid);
  Task<platform::docdb::DocumentSnapshot> reading = doc.get();
  const platform::docdb::DocumentSnapshot before = co_await reading;
  const std::optional<Value> previous = before.get(QStringLiteral("photoUrl"));
  // Merging with a delete marker takes out photoUrl alone and leaves the other fields of the
  // document.
  Task<void> writing =
      db_.doc(QStringLiteral("users/") + uid)
          .set({{QStringLiteral("photoUrl"), Value::deleteField()}}, platform::docdb::SetOptions::mergeAll());
  co_await writing;
  if (auth_ && auth_->currentUser()) {
    Task<void> clearing = auth_->updatePhotoUrl(QString());
    co_await clearing;
  }
  // A removed photo stops being public: its file goes too when it is the user's own upload.
  if (previous && previous->type() == platform::docdb::ValueType::String)
    co_await deleteOwnAvatar(uid, previous->toString());
}

}  // namespace dorv::users
