// InvitesRepository over the document database and the file storage. Only the providers and the
// tests build it.
#pragma once

#include "features/invites/domain/invites_repository.h"

namespace dorv::platform::docdb {
class Database;
}
namespace dorv::platform::storage {
class Storage;
}

namespace dorv::invites {

class InvitesRepositoryImpl final : public InvitesRepository {
 public:
  // Without a storage a save with a photo fails before anything is written.
  InvitesRepositoryImpl(platform::docdb::Database& db, platform::storage::Storage* storage)
      : db_(db), storage_(storage) {}

  platform::async::Task<std::optional<int>> freeSlot(QString ownerId) override;
  platform::async::Task<bool> isBanned(QString uid) override;
  platform::async::Task<void> save(InviteSave save) override;
  platform::async::Stream<std::optional<Invite>> watch(QString id) override;
  platform::async::Stream<QList<Invite>> watchOwn(QString uid) override;
  platform::async::Stream<QList<Invite>> watchPublicUpcoming() override;
  platform::async::Stream<QList<Invite>> watchFriendsUpcoming(QString uid) override;
  platform::async::Stream<QList<Invite>> watchVisibleOf(QString ownerId, QString viewerId) override;
  platform::async::Task<void> deleteInvite(QString id) override;
  platform::async::Task<void> logContactClick(QString clickerName, QString clickerId, Invite invite,
                                              QString kind) override;
  platform::async::Task<void> setBan(QString adminId, QString displayName, QString targetId) override;
  platform::async::Task<void> adminCancel(QString adminId, Invite invite) override;

  // The fields a save writes for a draft (without `createdAt` and without the deletions of an
  // update), in the document's layout; public for the tests of the layout.
  static platform::docdb::Map fieldsOf(const InviteSave& save, const std::optional<QString>& photoUrl,
                                       const std::optional<QString>& photoPath);

 private:
  platform::docdb::Database& db_;
  platform::storage::Storage* storage_;
};

// Two invite lists as one: nothing until both sides delivered a list, then A's items and B's, one
// per id (a repeated id keeps its first place and takes the later item); errors of either side are
// passed on while both keep running; cancelling cancels A, then B.
platform::async::Stream<QList<Invite>> mergeInviteLists(platform::async::Stream<QList<Invite>> a,
                                                        platform::async::Stream<QList<Invite>> b);

}  // namespace dorv::invites
