#include "platform/async/qt_scheduler.h"

#include <QCoreApplication>
#include <QTimer>

namespace dorv::platform::async {

QtScheduler::QtScheduler() { clock_.start(); }

QtScheduler::~QtScheduler() {
  // The process-wide instance goes after the application object; its timers died with the event
  // dispatcher then and must not be touched.
  if (!QCoreApplication::instance()) return;
  for (auto& [id, timer] : timers_) delete timer;
}

TimerId QtScheduler::after(std::chrono::milliseconds delay, std::function<void()> fn) {
  return start(std::max(delay, std::chrono::milliseconds(0)), false, std::move(fn));
}

TimerId QtScheduler::every(std::chrono::milliseconds interval, std::function<void()> fn) {
  return start(std::max(interval, std::chrono::milliseconds(1)), true, std::move(fn));
}

TimerId QtScheduler::start(std::chrono::milliseconds interval, bool repeat, std::function<void()> fn) {
  const TimerId id = nextId_++;
  auto* timer = new QTimer();
  timer->setSingleShot(!repeat);
  timer->setTimerType(Qt::PreciseTimer);
  timer->setInterval(interval);
  QObject::connect(timer, &QTimer::timeout, timer, [this, id, repeat, fn = std::move(fn)] {
    if (!repeat) {
      // The bookkeeping goes first: the callback may start or cancel timers.
      auto it = timers_.find(id);
      if (it != timers_.end()) {
        it->second->deleteLater();
        timers_.erase(it);
      }
      fn();
      return;
    }
    // fn may cancel this timer, which deletes the QTimer later; keep the callable alive by value.
    auto keep = fn;
    keep();
  });
  timers_.emplace(id, timer);
  timer->start();
  return id;
}

void QtScheduler::cancel(TimerId id) {
  auto it = timers_.find(id);
  if (it == timers_.end()) return;
  it->second->stop();
  // Deleted later: the timer may be cancelling itself from inside its own timeout.
  it->second->deleteLater();
  timers_.erase(it);
}

QDateTime QtScheduler::now() const { return QDateTime::currentDateTimeUtc(); }

std::chrono::milliseconds QtScheduler::monotonic() const { return std::chrono::milliseconds(clock_.elapsed()); }

}  // namespace dorv::platform::async
