#include "core/utils/minute_tick.h"

#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <vector>

#include "platform/async/scheduler.h"

namespace dorv::core {

namespace {

class MinuteHook;

// The shared timer and its listeners. The timer is made on the scheduler in force when the first
// listener comes, so a test's fake scheduler drives it.
struct MinuteTick {
  std::vector<MinuteHook*> hooks;
  platform::async::ScopedTimer timer;
  void fire();
  void add(MinuteHook* hook) {
    hooks.push_back(hook);
    if (!timer.isSet()) {
      platform::async::Scheduler& s = platform::async::defaultScheduler();
      timer = platform::async::ScopedTimer(s, s.every(kMinuteTick, [this] { fire(); }));
    }
  }
  void remove(MinuteHook* hook) {
    hooks.erase(std::remove(hooks.begin(), hooks.end(), hook), hooks.end());
    if (hooks.empty()) timer.cancel();
  }
};

MinuteTick& shared() {
  static MinuteTick tick;
  return tick;
}

class MinuteHook final : public QObject {
 public:
  MinuteHook(QWidget* owner, std::function<void()> apply) : QObject(owner), apply_(std::move(apply)) {
    shared().add(this);
  }
  ~MinuteHook() override { shared().remove(this); }
  void run() {
    if (apply_) apply_();
  }

 private:
  std::function<void()> apply_;
};

void MinuteTick::fire() {
  // A copy: an apply may close a page and with it other listeners.
  std::vector<QPointer<MinuteHook>> now;
  now.reserve(hooks.size());
  for (MinuteHook* hook : hooks) now.emplace_back(hook);
  for (const QPointer<MinuteHook>& hook : now)
    if (hook) hook->run();
}

}  // namespace

void onMinuteTick(QWidget* owner, std::function<void()> apply) {
  if (!owner || !apply) return;
  apply();
  new MinuteHook(owner, std::move(apply));
}

int minuteTickListeners() { return int(shared().hooks.size()); }

}  // namespace dorv::core
