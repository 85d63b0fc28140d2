// The production scheduler: Qt timers on the thread that made it (the UI thread).
#pragma once

#include "platform/async/scheduler.h"

#include <QElapsedTimer>

#include <memory>
#include <unordered_map>

class QTimer;

namespace dorv::platform::async {

class QtScheduler final : public Scheduler {
 public:
  QtScheduler();
  ~QtScheduler() override;

  TimerId after(std::chrono::milliseconds delay, std::function<void()> fn) override;
  TimerId every(std::chrono::milliseconds interval, std::function<void()> fn) override;
  void cancel(TimerId id) override;
  QDateTime now() const override;
  std::chrono::milliseconds monotonic() const override;

 private:
  TimerId start(std::chrono::milliseconds interval, bool repeat, std::function<void()> fn);

  QElapsedTimer clock_;
  TimerId nextId_ = 1;
  std::unordered_map<TimerId, QTimer*> timers_;
};

}  // namespace dorv::platform::async
