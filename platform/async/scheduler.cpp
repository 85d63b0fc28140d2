/*
 * Holds the one pointer that decides which scheduler the process uses, and builds sleeping on top
 * of the virtual after().
 */
#include "platform/async/scheduler.h"

#include "platform/async/completer.h"
#include "platform/async/qt_scheduler.h"

namespace dorv::platform::async {
namespace {

Scheduler*& installed() {
  static Scheduler* scheduler = nullptr;
  return scheduler;
}

}  // namespace

Task<void> Scheduler::sleepFor(std::chrono::milliseconds delay) {
  Completer<void> done;
  after(delay, [done] { done.complete(); });
  co_await done.future();
}

Scheduler& defaultScheduler() {
  // Looked up on each call, so a swap affects later calls only; a reference returned earlier keeps
  // naming the old scheduler.
  if (Scheduler* s = installed()) return *s;
  static QtScheduler qtScheduler;
  return qtScheduler;
}

Scheduler* setDefaultScheduler(Scheduler* scheduler) { return std::exchange(installed(), scheduler); }

Task<void> sleepFor(std::chrono::milliseconds delay) { return defaultScheduler().sleepFor(delay); }

}  // namespace dorv::platform::async
