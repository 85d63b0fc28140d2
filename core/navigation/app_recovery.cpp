/*
 * Keeps one process-wide object that counts restarts and sends the router home after navigation
 * errors. An error is reduced to its text, matched against known words, dropped if a return home
 * was queued shortly before, and otherwise queued until the frame is over. The move itself is done
 * by a hook set from outside; without one, nothing is queued and no time is recorded.
 */
#include "core/navigation/app_recovery.h"

#include "platform/async/frame_hooks.h"
#include "platform/async/scheduler.h"
#include "platform/async/task.h"

namespace dorv::core {

AppRecovery& AppRecovery::instance() {
  static AppRecovery recovery;
  return recovery;
}

void AppRecovery::restart() {
  AppRecovery& self = instance();
  ++self.restarts_;
  emit self.restartsChanged(self.restarts_);
}

bool AppRecovery::isNavigationErrorText(const QString& text) {
  // The words of the navigator's and the router's own error messages, case as they write them.
  static const char* const kWords[] = {"Navigator", "_history", "GlobalKey", "Duplicate", "Router", "platform::router"};
  for (const char* word : kWords) {
    if (text.contains(QLatin1String(word), Qt::CaseSensitive)) return true;
  }
  return false;
}

void AppRecovery::recoverFromNavigationError(std::exception_ptr error) {
  if (!error) return;
  recoverFromNavigationErrorText(platform::async::describeError(error));
}

void AppRecovery::recoverFromNavigationErrorText(const QString& text) {
  if (!isNavigationErrorText(text)) return;
  AppRecovery& self = instance();
  if (!self.resetHook_) return;
  const QDateTime now = platform::async::defaultScheduler().now().toLocalTime();
  // secsTo counts whole seconds, so a gap of 4.9 seconds gives 4 and is refused, while 5.0 gives 5
  // and passes.
  if (self.lastRecovery_ && self.lastRecovery_->secsTo(now) <= 4) return;
  // Recorded when the return is queued, so further errors in the same frame do not queue another.
  self.lastRecovery_ = now;
  // Never inside the failing build or navigation: after the frame in which it was reported.
  platform::async::frameHooks().addPostFrameCallback([] {
    // The hook is checked again because its owner may have cleared it since the callback was
    // queued.
    if (instance().resetHook_) instance().resetHook_();
  });
}

void AppRecovery::setResetHook(std::function<void()> hook, const void* owner) {
  instance().resetHook_ = std::move(hook);
  instance().resetOwner_ = owner;
}

void AppRecovery::clearResetHook(const void* owner) {
  AppRecovery& self = instance();
  if (self.resetOwner_ != owner) return;
  self.resetHook_ = nullptr;
  self.resetOwner_ = nullptr;
}

bool AppRecovery::hasResetHook() { return static_cast<bool>(instance().resetHook_); }

void AppRecovery::resetForTests() { instance().lastRecovery_.reset(); }

}  // namespace dorv::core
