// Spacing of the user actions that create documents other users see or that cost the backend
// work. The device remembers when each action was last performed; every such write also stamps
// the server's time into `rateLimits/{uid}` in the same batch, and the backend's access rules
// refuse a write that comes too soon after the previous stamp.
//
//   if (RateLimits::remaining(RateLimitedAction::comment) > 0ms) { showTooManyRequests(); return; }
//   auto batch = db.batch();
//   batch.set(commentRef, data);
//   RateLimits::stamp(batch, db, uid, RateLimitedAction::comment);
//   co_await batch.commit();
//   RateLimits::markPerformed(RateLimitedAction::comment);   // only after a successful commit
#pragma once

#include <QString>

#include <array>
#include <chrono>

#include "platform/docdb/write.h"

namespace dorv::platform::docdb {
class Database;
class WriteBatch;
}  // namespace dorv::platform::docdb

namespace dorv::core {

enum class RateLimitedAction { comment, route, wall, report, invite, contactClick, feedback };

inline constexpr std::array<RateLimitedAction, 7> kRateLimitedActions = {
    RateLimitedAction::comment, RateLimitedAction::route,        RateLimitedAction::wall,    RateLimitedAction::report,
    RateLimitedAction::invite,  RateLimitedAction::contactClick, RateLimitedAction::feedback};

// The shortest time between two performances of the action.
std::chrono::milliseconds minInterval(RateLimitedAction action);
// The action's name, which is also its field in `rateLimits/{uid}`: "comment", "contactClick", ...
QString rateLimitedActionName(RateLimitedAction action);

class RateLimits {
 public:
  RateLimits() = delete;

  // How long the action must still wait: zero when it was not performed in this run or its
  // interval has passed. Never more than the interval, also when the clock was set back: the
  // action is then allowed one interval after the set-back was first noticed, even while the clock
  // still lies before the recorded performance.
  static std::chrono::milliseconds remaining(RateLimitedAction action);
  // Records now (the application clock) as the action's last performance.
  static void markPerformed(RateLimitedAction action);
  // The merge-set of `rateLimits/{uid}` whose one field, named after the action, is the server's
  // time; the caller adds it to the batch of the action's own documents.
  static platform::docdb::Write stampWrite(const QString& uid, RateLimitedAction action);
  // Adds stampWrite to the caller's batch; writes nothing by itself.
  static void stamp(platform::docdb::WriteBatch& batch, const platform::docdb::Database& db, const QString& uid,
                    RateLimitedAction action);
  // Forgets every record, for tests.
  static void resetForTest();
};

}  // namespace dorv::core
