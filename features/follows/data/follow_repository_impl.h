// FollowRepository over the document database. Only the providers and the tests build it.
#pragma once

#include "features/follows/domain/follow_repository.h"

namespace dorv::platform::docdb {
class Database;
}

namespace dorv::follows {

// Keeps no state between calls: each method builds its document reference or query anew from db_.
class FollowRepositoryImpl final : public FollowRepository {
 public:
  explicit FollowRepositoryImpl(platform::docdb::Database& db) : db_(db) {}

  platform::async::Task<void> follow(QString followerId, QString followedId) override;
  platform::async::Task<void> unfollow(QString followerId, QString followedId) override;
  platform::async::Stream<bool> watchIsFollowing(QString followerId, QString followedId) override;
  platform::async::Stream<QStringList> watchFollowerIds(QString uid) override;
  platform::async::Stream<QStringList> watchFollowingIds(QString uid) override;
  platform::async::Stream<int> watchFollowerCount(QString uid) override;
  platform::async::Stream<int> watchFollowingCount(QString uid) override;

 private:
  // Borrowed, not owned: the database must outlive this object. The callbacks of the streams
  // capture copies of their reference or query, not `this`.
  platform::docdb::Database& db_;
};

}  // namespace dorv::follows
