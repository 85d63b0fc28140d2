#include "features/routes/domain/attempts_counter.h"

#include <algorithm>

namespace dorv::routes {

qint64 AttemptsCounter::target(qint64 change, qint64 base) const {
  const qint64 wanted = base + change;
  // Clamping to 0..kMax would turn a plus at 1500 into a drop to 999; a tap moves the count by
  // its own step in its own direction or not at all.
  if (change > 0) return wanted > kMax ? base : wanted;
  if (change < 0) return wanted < 0 ? base : wanted;
  return base;
}

bool AttemptsCounter::canTap(qint64 change, qint64 stored) const {
  const qint64 base = shown(stored);
  return target(change, base) != base;
}

bool AttemptsCounter::tap(qint64 change, qint64 stored) {
  const qint64 base = shown(stored);
  const qint64 next = target(change, base);
  if (next == base) return false;
  local_ = next;
  queued_ += next - base;
  return true;
}

bool AttemptsCounter::beginFlush() {
  if (flushing_) return false;
  flushing_ = true;
  return true;
}

qint64 AttemptsCounter::takeQueued() {
  inFlight_ = queued_;
  queued_ = 0;
  return inFlight_;
}

void AttemptsCounter::failed() {
  // After a cancel the stored count is shown again; there is nothing to take back.
  if (local_) local_ = std::max<qint64>(0, *local_ - inFlight_ - queued_);
  inFlight_ = 0;
  queued_ = 0;
}

void AttemptsCounter::reset() {
  local_.reset();
  queued_ = 0;
}

}  // namespace dorv::routes
