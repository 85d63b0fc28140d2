/*
 * Adds to a user's training totals: both public writes get the database from the stored function
 * and pass it to one helper, which sends an increment for a single field, so the current total is
 * never read first.
 */
#include "features/training/data/user_training_totals.h"

#include "platform/docdb/client/database.h"
#include "platform/docdb/client/references.h"

#include <stdexcept>

namespace dorv::training {

namespace {

// The texts are taken by value because the coroutine may go on after the caller's own strings are
// gone.
platform::async::Task<void> increment(platform::docdb::Database* db, QString uid, QString field, qint64 by) {
  if (!db) throw std::runtime_error("the document database is not available");
  // Built before the await: a braced map inside a co_await expression trips the compiler.
  platform::docdb::Map data;
  data.insert(field, platform::docdb::Value::increment(by));
  // The merge has to name the same field that the data holds.
  const platform::docdb::SetOptions merge = platform::docdb::SetOptions::mergeOnly(QStringList{field});
  const platform::docdb::DocumentReference user = db->doc(QStringLiteral("users/") + uid);
  co_await user.set(data, merge);
}

}  // namespace

platform::async::Task<void> UserTrainingTotals::addCompletedTraining(QString uid) {
  // An unset function is passed on as null, so it ends in the helper's error about the database
  // and not in a failed call of an empty function.
  co_await increment(db_ ? db_() : nullptr, std::move(uid), QStringLiteral("completedTrainings"), 1);
}

platform::async::Task<void> UserTrainingTotals::addTrainingSeconds(QString uid, qint64 seconds) {
  // Adds to the stored total: 600 seconds stored and 90 passed make 690.
  co_await increment(db_ ? db_() : nullptr, std::move(uid), QStringLiteral("trainingDurationSeconds"), seconds);
}

}  // namespace dorv::training
