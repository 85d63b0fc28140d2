// The attempts counter of the route page without its view: the count the climber sees, the taps
// not yet handed to the repository and whether a write of them is under way. Taps never wait for
// a write; those made while one runs are gathered and written in the next round.
//
//   if (counter.tap(+1, stored)) flush();                 // shown at once
//   while (const qint64 change = counter.takeQueued()) { write(change) ... counter.written(); }
#pragma once

#include <QtGlobal>

#include <optional>

namespace dorv::routes {

class AttemptsCounter {
 public:
  // The counter's own range; a stored count above it (another device, an import) is shown as it
  // is and only ever lowered by a tap.
  static constexpr qint64 kMax = 999;

  // What the counter shows over the stored count.
  qint64 shown(qint64 stored) const { return local_.value_or(stored); }
  std::optional<qint64> local() const { return local_; }
  qint64 queued() const { return queued_; }
  qint64 inFlight() const { return inFlight_; }
  bool flushing() const { return flushing_; }

  // A tap of +1 or -1: false when it changes nothing (minus at 0, plus at or above the top).
  bool tap(qint64 change, qint64 stored);
  // Whether a tap of that sign would change the count (the buttons' enabled state).
  bool canTap(qint64 change, qint64 stored) const;

  // Starts a flush; false when one already runs.
  bool beginFlush();
  // The gathered change, now in flight (0: nothing left to write).
  qint64 takeQueued();
  // The change in flight was written.
  void written() { inFlight_ = 0; }
  // The write in flight failed: the shown count drops that change and the taps gathered since,
  // none of which reaches the repository.
  void failed();
  void endFlush() { flushing_ = false; }
  // Back to the stored count (a send was cancelled).
  void reset();

 private:
  qint64 target(qint64 change, qint64 base) const;

  std::optional<qint64> local_;
  qint64 queued_ = 0;
  qint64 inFlight_ = 0;
  bool flushing_ = false;
};

}  // namespace dorv::routes
