// The training totals of users/{uid} as server-side increments, each a merge of its one field so
// that nothing else of the user document is touched.
#pragma once

#include <functional>

#include "features/training/domain/training_engine.h"

namespace dorv::platform::docdb {
class Database;
}

namespace dorv::training {

class UserTrainingTotals final : public TrainingTotalsWriter {
 public:
  // The database is asked for at each write, so that making the writer opens nothing.
  explicit UserTrainingTotals(std::function<platform::docdb::Database*()> db) : db_(std::move(db)) {}
  platform::async::Task<void> addCompletedTraining(QString uid) override;
  platform::async::Task<void> addTrainingSeconds(QString uid, qint64 seconds) override;

 private:
  std::function<platform::docdb::Database*()> db_;
};

}  // namespace dorv::training
