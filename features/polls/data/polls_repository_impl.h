// The polls on the document database.
#pragma once

#include "features/polls/domain/polls_repository.h"

namespace dorv::platform::docdb {
// Declared alone, since a reference member needs no full type here.
class Database;
}

namespace dorv::polls {

// Holds no polls or votes of its own; what callers get comes from the database on each call.
class PollsRepositoryImpl final : public PollsRepository {
 public:
  explicit PollsRepositoryImpl(platform::docdb::Database& db) : db_(db) {}

  platform::async::Stream<QList<PollEntity>> watchActive() override;
  platform::async::Stream<VoteLookup> watchVote(const QString& pollId, const QString& uid) override;
  platform::async::Task<void> createVote(QString pollId, QString uid, platform::docdb::Map fields) override;
  platform::async::Task<QStringList> readDismissed(QString uid) override;
  platform::async::Task<void> addDismissed(QString uid, QStringList ids) override;

 private:
  // Borrowed, not owned: the database must outlive this object.
  platform::docdb::Database& db_;
};

}  // namespace dorv::polls
