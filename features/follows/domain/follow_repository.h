// Who follows whom: one document `follows/{followerId}_{followedId}` per ordered pair of users.
// Two users who follow each other are friends. Counts and lists are the sizes and contents of live
// query results; nothing is counted on the backend.
#pragma once

#include <QString>
#include <QStringList>

#include "platform/async/stream.h"
#include "platform/async/task.h"

namespace dorv::follows {

class FollowRepository {
 public:
  virtual ~FollowRepository() = default;

  // Writes the pair's document whole; completes when the database confirmed it or after 3 s,
  // whichever comes first (the write then completes in the background).
  virtual platform::async::Task<void> follow(QString followerId, QString followedId) = 0;
  // Deletes the pair's document, with the same wait.
  virtual platform::async::Task<void> unfollow(QString followerId, QString followedId) = 0;

  // false at once, then whether the pair's document exists, per snapshot.
  virtual platform::async::Stream<bool> watchIsFollowing(QString followerId, QString followedId) = 0;
  // An empty list at once, then the ids of those who follow `uid` (empty ids dropped).
  virtual platform::async::Stream<QStringList> watchFollowerIds(QString uid) = 0;
  // An empty list at once, then the ids of those `uid` follows (empty ids dropped).
  virtual platform::async::Stream<QStringList> watchFollowingIds(QString uid) = 0;
  // 0 at once, then the number of documents, empty ids included.
  virtual platform::async::Stream<int> watchFollowerCount(QString uid) = 0;
  virtual platform::async::Stream<int> watchFollowingCount(QString uid) = 0;

  // The id of the pair's document.
  static QString docId(const QString& followerId, const QString& followedId) {
    return followerId + QLatin1Char('_') + followedId;
  }
};

}  // namespace dorv::follows
