// Running a test's program until it has nothing left to do now, instead of a guessed number of
// event-loop rounds:
//
//   settleUntilIdle({.scheduler = &fake_});                      // events and due fake timers
//   settleUntilIdle({.scheduler = &fake_, .frames = &frames_});  // and post-frame callbacks
//
// Idle means: no posted event waiting, no timer of the fake scheduler due at the current time, no
// callback waiting for the manual frame hooks' next frame, no task running on Qt's worker pool
// (runOnWorker, QtConcurrent). Time stands still: timers due later stay pending until the test
// advances the fake clock. Work that never settles (a callback that always posts another one) or a
// worker that does not finish within the safety cap fails the test instead of hanging it.
#pragma once

namespace dorv::platform::async {
class FakeScheduler;
class ManualFrameHooks;
}  // namespace dorv::platform::async

namespace dorv::test {

struct Settle {
  platform::async::FakeScheduler* scheduler = nullptr;
  platform::async::ManualFrameHooks* frames = nullptr;
  // Also deletes the objects whose deleteLater() is pending, as a running event loop would; a test
  // outside QEventLoop::exec() gets them deleted only when it asks.
  bool deferredDeletes = false;
};

// Returns false (after failing the test) when the program did not settle.
bool settleUntilIdle(const Settle& what);

}  // namespace dorv::test
