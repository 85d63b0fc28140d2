/*
 * Stores meetups in a fixed number of slots per owner and streams them back as lists. A save picks
 * a slot, uploads the photo, then writes the document in one atomic step; if that fails, the fresh
 * upload is removed again. The writes are shaped to pass the backend's rules: server times,
 * clipped texts, and a rate-limit stamp in the same commit as a new meetup or a contact click.
 * Activity is judged here by the device's clock, while the backend uses the commit's time, so the
 * backend may still refuse what looked possible here.
 */
#include "features/invites/data/invites_repository_impl.h"

#include <memory>

#include "core/analytics/analytics.h"
#include "core/io/storage_upload.h"
#include "core/services/rate_limits.h"
#include "core/utils/text_cut.h"
#include "platform/async/scheduler.h"
#include "platform/docdb/client/database.h"
#include "platform/docdb/error.h"
#include "platform/storage/storage.h"

namespace dorv::invites {

namespace {

namespace docdb = platform::docdb;
using core::RateLimitedAction;
using core::RateLimits;
using docdb::Array;
using docdb::DocumentReference;
using docdb::DocumentSnapshot;
using docdb::Map;
using docdb::QuerySnapshot;
using docdb::Timestamp;
using docdb::Value;
using platform::async::Sink;
using platform::async::Stream;
using platform::async::Subscription;
using platform::async::Task;

const QString kInvites = QStringLiteral("invites");

// Time comes from the default scheduler, so its clock governs the activity checks, the query
// bounds and the photo names alike.
QDateTime deviceNow() { return platform::async::defaultScheduler().now(); }

// A text cut to its first `limit` UTF-16 units, never inside a character.
QString clip(const QString& text, qsizetype limit) {
  return core::cutAtCodePoint(text, limit, core::TextUnit::utf16Units);
}

Value timestamp(const QDateTime& when) { return Value(Timestamp::fromDateTime(when)); }

// The kinds the older single `contact` field knew; it is still written for the first of them.
bool singleContactKind(const QString& kind) {
  static const QStringList kinds = {QStringLiteral("instagram"), QStringLiteral("telegram"), QStringLiteral("facebook"),
                                    QStringLiteral("phone"), QStringLiteral("website")};
  return kinds.contains(kind);
}

// A document that does not parse is left out of the list instead of failing all of it. For
// freeSlot this means that its slot counts as free.
QList<Invite> parseAll(const QuerySnapshot& snapshot) {
  QList<Invite> invites;
  for (const DocumentSnapshot& doc : snapshot.docs())
    if (std::optional<Invite> invite = Invite::tryParse(doc)) invites.append(std::move(*invite));
  return invites;
}

// Made to run detached: the path is taken by value, so it lives in the coroutine's own frame after
// the caller has gone. Errors are swallowed because this only cleans up, and the caller already
// has the failure that matters.
Task<void> deleteQuietly(platform::storage::Storage* storage, QString path) {
  if (!storage) co_return;
  try {
    Task<void> removing = storage->ref(path).deleteObject();
    co_await removing;
  } catch (...) {
  }
}

// An exception_ptr does not reveal its type, so it is thrown again here and sorted by the
// handlers.
bool permissionDenied(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const docdb::DocdbError& e) {
    return e.code() == docdb::ErrorCode::PermissionDenied;
  } catch (...) {
    return false;
  }
}

// The field an update deletes when the save did not produce it, so that a cleared value goes.
const QStringList& clearableFields() {
  // Has to stay in step with the fields that fieldsOf leaves out when they are empty. An optional
  // field absent from this list would keep its old value when an update clears it.
  static const QStringList fields = {QStringLiteral("ownerPhotoUrl"), QStringLiteral("text"),
                                     QStringLiteral("time"),          QStringLiteral("contact"),
                                     QStringLiteral("contacts"),      QStringLiteral("photoUrl"),
                                     QStringLiteral("photoPath"),     QStringLiteral("wallId")};
  return fields;
}

// The slots a create tries in its transaction: the one it was offered first, then the others.
QList<int> slotsToTry(int first) {
  // With five slots, a first slot of 2 gives 2, 0, 1, 3, 4.
  QList<int> order{first};
  for (int slot = 0; slot < kInviteSlots; ++slot)
    if (slot != first) order.append(slot);
  return order;
}

}  // namespace

// Builds the fields that creating and updating have in common. The creation time is left out on
// purpose: save adds it for a new meetup, and an update must not touch it or the backend refuses
// the write. Optional values that are empty are omitted, not stored as blanks.
Map InvitesRepositoryImpl::fieldsOf(const InviteSave& save, const std::optional<QString>& photoUrl,
                                    const std::optional<QString>& photoPath) {
  const InviteDraft& draft = save.draft;
  Map fields;
  fields.insert(QStringLiteral("ownerId"), save.ownerId);
  fields.insert(QStringLiteral("ownerName"), clip(save.ownerName, kMaxOwnerName));
  if (save.ownerPhotoUrl) fields.insert(QStringLiteral("ownerPhotoUrl"), *save.ownerPhotoUrl);
  fields.insert(QStringLiteral("category"), inviteCategoryName(draft.category));
  fields.insert(QStringLiteral("place"), clip(draft.place.trimmed(), kMaxPlace));
  const QString text = draft.text.trimmed();
  // The backend wants at least one character here, so a text of nothing but spaces is dropped.
  if (!text.isEmpty()) fields.insert(QStringLiteral("text"), clip(text, kMaxText));
  fields.insert(QStringLiteral("date"), Invite::dayKey(draft.day));
  if (draft.time) fields.insert(QStringLiteral("time"), Invite::timeKey(*draft.time));
  fields.insert(QStringLiteral("startsAt"), timestamp(draft.startsAt()));
  fields.insert(QStringLiteral("expiresAt"), timestamp(draft.expiresAt()));
  fields.insert(QStringLiteral("visibility"), inviteVisibilityName(draft.visibility));
  // Written for public meetups too, as an empty array, because the backend demands the field.
  // Friends beyond the maximum are cut off, so they do not get to see the meetup.
  Array audience;
  if (draft.visibility == InviteVisibility::friends)
    for (const QString& id : save.friendIds.mid(0, kMaxAudience)) audience.append(id);
  fields.insert(QStringLiteral("audience"), Value(audience));
  if (!draft.contacts.isEmpty() || draft.messageContact) {
    Map contacts;
    for (const InviteContact& contact : draft.contacts)
      contacts.insert(contact.kind, clip(contact.value, kMaxContactValue));
    // The value is a mere marker; the backend's table allows exactly one character for it.
    if (draft.messageContact) contacts.insert(QStringLiteral("message"), QStringLiteral("x"));
    fields.insert(QStringLiteral("contacts"), Value(contacts));
  }
  // Takes the first contact of a kind the single field knows: with whatsapp before phone, the
  // phone contact is written. If none fits, the field stays out.
  for (const InviteContact& contact : draft.contacts) {
    if (!singleContactKind(contact.kind)) continue;
    fields.insert(QStringLiteral("contact"), Value(contact.toMap()));
    break;
  }
  // The backend accepts the two photo fields only as a pair.
  if (photoUrl && photoPath) {
    fields.insert(QStringLiteral("photoUrl"), *photoUrl);
    fields.insert(QStringLiteral("photoPath"), *photoPath);
  }
  if (draft.wallId) fields.insert(QStringLiteral("wallId"), *draft.wallId);
  // Filled in by the server at commit; a device time would not equal the commit's time, which the
  // rule compares it with.
  fields.insert(QStringLiteral("updatedAt"), Value::serverTimestamp());
  fields.insert(QStringLiteral("v"), qint64(1));
  return fields;
}

// Gives the lowest slot without an active meetup, or nothing when all are taken. Expired meetups
// do not hold a slot. The answer is only an offer, since another device may take the slot before
// the write, so save checks again in its transaction.
Task<std::optional<int>> InvitesRepositoryImpl::freeSlot(QString ownerId) {
  Task<QuerySnapshot> reading = db_.collection(kInvites).where("ownerId", "==", ownerId).get();
  const QuerySnapshot snapshot = co_await reading;
  const QDateTime now = deviceNow();
  QSet<int> taken;
  for (const Invite& invite : parseAll(snapshot))
    if (invite.isActive(now)) taken.insert(Invite::slotOf(invite.id));
  for (int slot = 0; slot < kInviteSlots; ++slot)
    if (!taken.contains(slot)) co_return slot;
  co_return std::nullopt;
}

Task<bool> InvitesRepositoryImpl::isBanned(QString uid) {
  try {
    Task<DocumentSnapshot> reading = db_.doc(QStringLiteral("inviteBans/") + uid).get();
    const DocumentSnapshot ban = co_await reading;
    co_return ban.exists();
  } catch (...) {
    // An unreadable ban counts as no ban, so the caller reports the original failure and not a
    // guess.
    co_return false;
  }
}

// Creates or updates a meetup in three steps. The upload comes before the write, so a stored
// meetup does not point to a file that failed to arrive; the price is that a failed write has to
// remove the file again.
Task<void> InvitesRepositoryImpl::save(InviteSave save) {
  // 1. Which document, and whether the save creates it.
  std::optional<int> offered;
  bool creates = true;
  if (!save.editing) {
    Task<std::optional<int>> finding = freeSlot(save.ownerId);
    offered = co_await finding;
    if (!offered) throw InviteLimitReached();
  } else {
    // An expired meetup saved again is written anew in its slot, with a new creation time.
    creates = !save.editing->isActive(deviceNow());
    // Its own slot is tried first, so the new meetup normally replaces the expired one instead of
    // using up another slot.
    if (creates) offered = Invite::slotOf(save.editing->id);
  }

  // 2. The photo, before anything is written.
  std::optional<QString> uploadedPath;
  // Both stay empty when there is no photo or it is to be removed. An update then deletes the
  // stored photo fields, and the backend's trigger takes care of the file.
  std::optional<QString> photoUrl;
  std::optional<QString> photoPath;
  if (save.photoFile) {
    if (!storage_) throw std::runtime_error("file storage is not available");
    // The path is built from the owner and the current millisecond, so a replacement gets a new
    // path instead of overwriting the old file. The folder has to be the owner's own, or the
    // backend refuses the meetup.
    const QString path = QStringLiteral("invites/%1/%2.jpg").arg(save.ownerId).arg(deviceNow().toMSecsSinceEpoch());
    platform::storage::SettableMetadata metadata;
    metadata.contentType = QStringLiteral("image/jpeg");
    // 31536000 seconds are 365 days. Caches may keep the file that long without asking again,
    // which works because a changed photo comes under a new address.
    metadata.cacheControl = QStringLiteral("public, max-age=31536000, immutable");
    const platform::storage::Reference ref = storage_->ref(path);
    Task<platform::storage::UploadTask> starting = core::StorageUpload::putPicked(ref, *save.photoFile, metadata);
    const platform::storage::UploadTask upload = co_await starting;
    // Set only for a file uploaded by this call. The clean-up after a failed write goes by it, so
    // a photo carried over from the edited meetup is not deleted.
    uploadedPath = path;
    try {
      Task<platform::storage::TaskSnapshot> uploading = upload.result();
      co_await uploading;
      Task<QString> addressing = ref.getDownloadURL();
      photoUrl = co_await addressing;
    } catch (...) {
      // A handler cannot co_await, so the removal runs detached while the error travels on at
      // once.
      platform::async::detach(deleteQuietly(storage_, path));
      throw;
    }
    photoPath = path;
  } else if (!save.removePhoto && save.editing) {
    // An edit that leaves the photo alone has to pass it on, since an update deletes photo fields
    // that are not supplied.
    photoUrl = save.editing->photoUrl;
    photoPath = save.editing->photoPath;
  }

  // 3. One atomic write.
  const Map fields = fieldsOf(save, photoUrl, photoPath);
  // Kept for after the handler, because the ban check has to be awaited and co_await is not
  // allowed inside a catch block.
  std::exception_ptr failure;
  try {
    if (creates) {
      Map created = fields;
      // The server's time here is what marks the write as a creation for the backend, also when an
      // expired document is replaced.
      created.insert(QStringLiteral("createdAt"), Value::serverTimestamp());
      const QString ownerId = save.ownerId;
      const docdb::Database& db = db_;
      const int first = offered.value_or(0);
      // The slot is read again inside the transaction, so two creates at once never replace one
      // another: a slot another save took meanwhile is passed over for the next free one.
      Task<void> writing =
          db_.runTransaction([&db, ownerId, created, first](docdb::ClientTransaction& t) -> Task<void> {
            // Taken inside the body, so a repeated run of the transaction would judge expiry by
            // the current time.
            const QDateTime now = deviceNow();
            for (int slot : slotsToTry(first)) {
              const DocumentReference ref = db.collection(kInvites).doc(Invite::idFor(ownerId, slot));
              Task<DocumentSnapshot> reading = t.get(ref);
              const DocumentSnapshot current = co_await reading;
              if (current.exists()) {
                // A document that does not parse does not hold its slot and is overwritten like an
                // expired one.
                const std::optional<Invite> held = Invite::tryParse(current);
                if (held && held->isActive(now)) continue;
              }
              // Sets the whole document, so nothing of the expired meetup remains and no fields
              // have to be deleted one by one.
              t.set(ref, created);
              // The stamp has to be part of this commit, because the backend compares it with the
              // commit's time. Merging keeps the user's stamps for other actions.
              t.set(db.doc(QStringLiteral("rateLimits/") + ownerId),
                    {{core::rateLimitedActionName(RateLimitedAction::invite), Value::serverTimestamp()}},
                    docdb::SetOptions::mergeAll());
              co_return;
            }
            // Thrown before anything is set, so nothing is written. It ends up in the handler
            // below like other failures, and the uploaded photo is removed.
            throw InviteLimitReached();
          });
      co_await writing;
    } else {
      Map update = fields;
      // An update leaves unnamed fields as they are, so a value the user cleared has to be deleted
      // by name.
      for (const QString& field : clearableFields())
        if (!update.contains(field)) update.insert(field, Value::deleteField());
      docdb::WriteBatch batch = db_.batch();
      batch.update(db_.collection(kInvites).doc(save.editing->id), update);
      Task<void> committing = batch.commit();
      co_await committing;
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    if (uploadedPath) platform::async::detach(deleteQuietly(storage_, *uploadedPath));
    // A refusal does not say its reason. Only then is the ban looked up, which spares successful
    // saves a read; without a ban the original error goes on to the caller.
    if (permissionDenied(failure)) {
      Task<bool> checking = isBanned(save.ownerId);
      if (co_await checking) throw InvitesBanned();
    }
    std::rethrow_exception(failure);
  }
  // Noted only after the commit, so a failed attempt does not start the waiting time. Editing an
  // upcoming meetup does not count as a creation.
  if (creates) {
    RateLimits::markPerformed(RateLimitedAction::invite);
    core::Analytics::instance().track(QStringLiteral("invite_create"));
  }
}

// A document that does not parse arrives as an empty value, not as an error.
Stream<std::optional<Invite>> InvitesRepositoryImpl::watch(QString id) {
  return db_.collection(kInvites).doc(id).snapshots().map(
      [](const DocumentSnapshot& doc) { return Invite::tryParse(doc); });
}

// There is no bound on the expiry, so the owner's past meetups are in the list as well.
Stream<QList<Invite>> InvitesRepositoryImpl::watchOwn(QString uid) {
  return db_.collection(kInvites).where("ownerId", "==", uid).snapshots().map(&parseAll);
}

// The expiry bound is fixed when the stream is made. A meetup that expires while someone listens
// still matches the query, so whoever shows the list has to check for that. Ordering by expiry
// decides which meetups the limit keeps.
Stream<QList<Invite>> InvitesRepositoryImpl::watchPublicUpcoming() {
  return db_.collection(kInvites)
      .where("visibility", "==", QStringLiteral("public"))
      .where("expiresAt", ">", timestamp(deviceNow()))
      .orderBy("expiresAt")
      .limit(kUpcomingLimit)
      .snapshots()
      .map(&parseAll);
}

// Finds meetups by their audience. Public ones are stored with an empty audience, so they do not
// turn up here as well. The expiry bound is fixed at the call, as in the public stream.
Stream<QList<Invite>> InvitesRepositoryImpl::watchFriendsUpcoming(QString uid) {
  return db_.collection(kInvites)
      .where("audience", "array-contains", uid)
      .where("expiresAt", ">", timestamp(deviceNow()))
      .orderBy("expiresAt")
      .limit(kUpcomingLimit)
      .snapshots()
      .map(&parseAll);
}

// Another user's meetups need two queries, one for public ones and one for those addressed to the
// viewer, each naming the condition under which the viewer may read them. Owners see all of their
// own through a single query.
Stream<QList<Invite>> InvitesRepositoryImpl::watchVisibleOf(QString ownerId, QString viewerId) {
  if (ownerId == viewerId) return watchOwn(ownerId);
  const docdb::QueryReference mine = db_.collection(kInvites).where("ownerId", "==", ownerId);
  return mergeInviteLists(mine.where("visibility", "==", QStringLiteral("public")).snapshots().map(&parseAll),
                          mine.where("audience", "array-contains", viewerId).snapshots().map(&parseAll));
}

// Only the document is removed here; the photo file follows through the backend's trigger once no
// meetup uses it.
Task<void> InvitesRepositoryImpl::deleteInvite(QString id) {
  Task<void> removing = db_.collection(kInvites).doc(id).remove();
  co_await removing;
}

// Best effort: the caller gets no sign of whether the click was recorded. Clicks on one's own
// meetup are skipped, as the backend would refuse them.
Task<void> InvitesRepositoryImpl::logContactClick(QString clickerName, QString clickerId, Invite invite, QString kind) {
  if (clickerId == invite.ownerId) co_return;
  // During the waiting time the click is dropped, not queued for later.
  if (RateLimits::remaining(RateLimitedAction::contactClick).count() > 0) co_return;
  try {
    docdb::WriteBatch batch = db_.batch();
    // The backend counts the fields, so all nine have to be present even when a name or place is
    // empty.
    batch.set(db_.collection(QStringLiteral("contactClicks")).doc(),
              {{QStringLiteral("inviteId"), invite.id},
               {QStringLiteral("ownerId"), invite.ownerId},
               {QStringLiteral("clickerId"), clickerId},
               {QStringLiteral("clickerName"), clip(clickerName, kMaxOwnerName)},
               {QStringLiteral("kind"), kind},
               {QStringLiteral("place"), clip(invite.place, kMaxPlace)},
               {QStringLiteral("category"), inviteCategoryName(invite.category)},
               {QStringLiteral("date"), Invite::dayKey(invite.day)},
               {QStringLiteral("createdAt"), Value::serverTimestamp()}});
    // Goes into the same batch as the click, because the backend accepts the record only together
    // with its stamp.
    RateLimits::stamp(batch, db_, clickerId, RateLimitedAction::contactClick);
    Task<void> committing = batch.commit();
    co_await committing;
    RateLimits::markPerformed(RateLimitedAction::contactClick);
  } catch (...) {
    // A lost click record costs nothing the user sees.
  }
}

// Bans a user, deletes the meetups found for them and records the act, all in one batch, so there
// is no ban without its audit entry and no half-finished removal.
Task<void> InvitesRepositoryImpl::setBan(QString adminId, QString displayName, QString targetId) {
  docdb::WriteBatch batch = db_.batch();
  Map ban{{QStringLiteral("bannedBy"), adminId}, {QStringLiteral("createdAt"), Value::serverTimestamp()}};
  // An empty name is left out, since the backend wants at least one character if the field is
  // there. The audit details below may be empty and are written regardless.
  if (!displayName.isEmpty()) ban.insert(QStringLiteral("displayName"), clip(displayName, kMaxOwnerName));
  batch.set(db_.doc(QStringLiteral("inviteBans/") + targetId), ban);
  // Deletions need ids, so the meetups are read before the batch is committed. Nothing has been
  // changed if this read fails.
  Task<QuerySnapshot> reading = db_.collection(kInvites).where("ownerId", "==", targetId).get();
  const QuerySnapshot theirs = co_await reading;
  for (const DocumentSnapshot& doc : theirs.docs()) batch.remove(db_.collection(kInvites).doc(doc.id()));
  batch.set(db_.collection(QStringLiteral("adminAudit")).doc(),
            {{QStringLiteral("action"), QStringLiteral("invite.ban")},
             {QStringLiteral("actorUid"), adminId},
             {QStringLiteral("targetUid"), targetId},
             {QStringLiteral("details"), clip(displayName, kMaxAuditDetails)},
             {QStringLiteral("createdAt"), Value::serverTimestamp()}});
  Task<void> committing = batch.commit();
  co_await committing;
}

// Deletes one meetup and records it in the same batch, so neither happens without the other. The
// details keep its place and day, which could not be looked up once the document is gone.
Task<void> InvitesRepositoryImpl::adminCancel(QString adminId, Invite invite) {
  docdb::WriteBatch batch = db_.batch();
  batch.remove(db_.collection(kInvites).doc(invite.id));
  batch.set(db_.collection(QStringLiteral("adminAudit")).doc(),
            {{QStringLiteral("action"), QStringLiteral("invite.cancel")},
             {QStringLiteral("actorUid"), adminId},
             {QStringLiteral("targetUid"), invite.ownerId},
             {QStringLiteral("details"),
              clip(invite.place + QStringLiteral(" \u00B7 ") + Invite::dayKey(invite.day), kMaxAuditDetails)},
             {QStringLiteral("createdAt"), Value::serverTimestamp()}});
  Task<void> committing = batch.commit();
  co_await committing;
}

// Joins two live lists into one without duplicates. Whenever either side changes, the whole list
// is built again from the latest state of both.
Stream<QList<Invite>> mergeInviteLists(Stream<QList<Invite>> a, Stream<QList<Invite>> b) {
  return Stream<QList<Invite>>::create([a, b](Sink<QList<Invite>> sink) -> std::function<void()> {
    struct Latest {
      std::optional<QList<Invite>> a;
      std::optional<QList<Invite>> b;
    };
    // Made anew for each listener and shared by both callbacks, which outlive this function.
    auto latest = std::make_shared<Latest>();
    auto publish = [latest, sink] {
      // Waits for a first list from both sides, so listeners do not briefly see half the meetups.
      // An empty list counts as an answer.
      if (!latest->a || !latest->b) return;
      QList<Invite> joined;
      QHash<QString, qsizetype> at;
      for (const QList<Invite>* side : {&*latest->a, &*latest->b}) {
        for (const Invite& invite : *side) {
          const auto seen = at.constFind(invite.id);
          if (seen != at.cend()) {
            // A meetup can be in both lists for a moment, such as when its visibility changes. The
            // second list's version wins but keeps the first one's place: [m1, m2] and [m2, m3]
            // give m1, m2, m3, with m2 from the second.
            joined[*seen] = invite;
          } else {
            at.insert(invite.id, joined.size());
            joined.append(invite);
          }
        }
      }
      sink.add(joined);
    };
    // An error from either side goes to the listener, and the other side's subscription is left
    // running.
    auto onError = [sink](std::exception_ptr e) { sink.addError(std::move(e)); };
    auto first = std::make_shared<Subscription>(a.listen(
        [latest, publish](const QList<Invite>& list) {
          latest->a = list;
          publish();
        },
        onError, [] {}));
    auto second = std::make_shared<Subscription>(b.listen(
        [latest, publish](const QList<Invite>& list) {
          latest->b = list;
          publish();
        },
        onError, [] {}));
    // Run when the listener goes. Both subscriptions have to be cancelled, or the forgotten one
    // would keep its query alive.
    return [first, second] {
      first->cancel();
      second->cancel();
    };
  });
}

}  // namespace dorv::invites
