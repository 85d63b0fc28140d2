/*
 * Carries the end of a frame, and its duration, to the code that asked for them. Post-frame
 * callbacks go to the object frameHooks() returns; timings reach the listeners through
 * reportFrame, which FrameTimingMonitor and ManualFrameHooks::endFrame call. Exceptions from
 * callbacks run here go to reportUncaughtError, so one failure does not stop the rest. Listeners
 * belong to one hooks object and do not move when another is installed.
 */
#include "platform/async/frame_hooks.h"

#include "platform/async/task.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QWidget>

namespace dorv::platform::async {

int FrameHooks::addTimingsListener(TimingsListener listener) {
  const int id = nextListenerId_++;
  listeners_.emplace(id, std::move(listener));
  return id;
}

void FrameHooks::removeTimingsListener(int id) { listeners_.erase(id); }

void FrameHooks::reportFrame(const FrameTiming& timing) {
  // A listener may remove itself (or another) while being called.
  std::vector<int> ids;
  // Only the ids are collected, and each is looked up again before its call: a listener removed
  // meanwhile is skipped, and one added meanwhile waits for the next report.
  ids.reserve(listeners_.size());
  for (const auto& [id, fn] : listeners_) ids.push_back(id);
  for (int id : ids) {
    auto it = listeners_.find(id);
    if (it == listeners_.end()) continue;
    // Copied because a listener that removes itself would otherwise destroy the function while it
    // runs.
    const TimingsListener fn = it->second;
    try {
      fn(timing);
    } catch (...) {
      reportUncaughtError(std::current_exception());
    }
  }
}

void ManualFrameHooks::endFrame(std::chrono::microseconds duration) {
  // Emptied first, since a callback that adds another would otherwise grow the vector being
  // walked.
  const auto callbacks = std::exchange(pending_, {});
  for (const auto& fn : callbacks) {
    try {
      fn();
    } catch (...) {
      reportUncaughtError(std::current_exception());
    }
  }
  reportFrame(FrameTiming{std::chrono::steady_clock::now() - duration, duration});
}

// The window is the parent and deletes the monitor with itself; the hooks are held by reference
// and must outlive it.
FrameTimingMonitor::FrameTimingMonitor(QWidget* window, FrameHooks& hooks)
    : QObject(window), window_(window), hooks_(hooks) {
  window_->installEventFilter(this);
}

FrameTimingMonitor::~FrameTimingMonitor() = default;

bool FrameTimingMonitor::eventFilter(QObject* watched, QEvent* event) {
  // An update request that arrives while another is being measured takes the normal path and
  // counts towards the outer frame.
  if (watched != window_ || event->type() != QEvent::UpdateRequest || measuring_) return false;
  // The update is handled here, inside the measurement, instead of after the filter returns.
  measuring_ = true;
  const auto start = std::chrono::steady_clock::now();
  // Calling event() directly bypasses the event filters, so this filter is not entered again for
  // the same event.
  static_cast<QObject*>(window_)->event(event);  // public in QObject, dispatches to the widget
  const auto end = std::chrono::steady_clock::now();
  measuring_ = false;
  hooks_.reportFrame(FrameTiming{start, std::chrono::duration_cast<std::chrono::microseconds>(end - start)});
  // Stops Qt from delivering the event again, which would handle the update twice.
  return true;
}

namespace {

// Post-frame callbacks on the next turn: the updates already posted are drawn by then.
class NextTurnFrameHooks final : public FrameHooks {
 public:
  // Posts to the application object, so a QCoreApplication has to exist and fn runs in its thread.
  // Exceptions are caught inside because they must not pass through Qt's event loop.
  void addPostFrameCallback(std::function<void()> fn) override {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [fn = std::move(fn)] {
          try {
            fn();
          } catch (...) {
            reportUncaughtError(std::current_exception());
          }
        },
        Qt::QueuedConnection);
  }
  void scheduleFrame() override {}
};

FrameHooks*& installedHooks() {
  static FrameHooks* hooks = nullptr;
  return hooks;
}

}  // namespace

FrameHooks& frameHooks() {
  if (FrameHooks* hooks = installedHooks()) return *hooks;
  static NextTurnFrameHooks fallback;
  return fallback;
}

// Only the pointer is kept, so the caller must keep the hooks alive while they are installed; the
// returned pointer lets it put the earlier ones back.
FrameHooks* setFrameHooks(FrameHooks* hooks) { return std::exchange(installedHooks(), hooks); }

}  // namespace dorv::platform::async
