// "After the next frame" callbacks and the duration of each frame of the window.
//
//   frameHooks().addPostFrameCallback([this] { searchField_->setFocus(); });
//   int id = frameHooks().addTimingsListener([](const FrameTiming& t) {
//     if (t.duration > 1500ms) breadcrumb("jank", ...);
//   });
//
// The application shell installs hooks backed by the host engine (setFrameHooks with a
// DelegatingFrameHooks around EngineContext::addPostFrameCallback) and a FrameTimingMonitor on its
// window; tests install ManualFrameHooks and end frames by hand. Until something is installed,
// post-frame callbacks run on the next event-loop turn.
#pragma once

#include <QObject>

#include <chrono>
#include <functional>
#include <map>
#include <vector>

class QWidget;

namespace dorv::platform::async {

struct FrameTiming {
  // When the frame started, on the steady clock.
  std::chrono::steady_clock::time_point start;
  // From the start of the update to the end of its painting.
  std::chrono::microseconds duration{0};
  std::chrono::milliseconds wholeMilliseconds() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(duration);
  }
};

class FrameHooks {
 public:
  using TimingsListener = std::function<void(const FrameTiming&)>;
  virtual ~FrameHooks() = default;

  // Runs fn once, after the next frame has been drawn.
  virtual void addPostFrameCallback(std::function<void()> fn) = 0;
  // Asks for a frame even when nothing changed.
  virtual void scheduleFrame() = 0;

  int addTimingsListener(TimingsListener listener);
  void removeTimingsListener(int id);
  // Hands a measured frame to the timings listeners.
  void reportFrame(const FrameTiming& timing);

 private:
  int nextListenerId_ = 1;
  std::map<int, TimingsListener> listeners_;
};

// Frames end when the test (or a driver) says so.
class ManualFrameHooks final : public FrameHooks {
 public:
  void addPostFrameCallback(std::function<void()> fn) override { pending_.push_back(std::move(fn)); }
  void scheduleFrame() override { ++frameRequests_; }
  // Ends a frame: runs the callbacks added before this call (those they add wait for the next
  // frame) and reports the frame's timing.
  void endFrame(std::chrono::microseconds duration = std::chrono::microseconds(0));
  int pendingCallbacks() const { return static_cast<int>(pending_.size()); }
  int frameRequests() const { return frameRequests_; }

 private:
  std::vector<std::function<void()>> pending_;
  int frameRequests_ = 0;
};

// Hooks backed by functions of a host, e.g. the engine's addPostFrameCallback and scheduleFrame.
class DelegatingFrameHooks final : public FrameHooks {
 public:
  DelegatingFrameHooks(std::function<void(std::function<void()>)> addPostFrameCallback,
                       std::function<void()> scheduleFrame)
      : add_(std::move(addPostFrameCallback)), schedule_(std::move(scheduleFrame)) {}
  void addPostFrameCallback(std::function<void()> fn) override { add_(std::move(fn)); }
  void scheduleFrame() override {
    if (schedule_) schedule_();
  }

 private:
  std::function<void(std::function<void()>)> add_;
  std::function<void()> schedule_;
};

// Measures every update of a window (layout, painting and flushing of one UpdateRequest) and
// reports it to the hooks' timings listeners.
class FrameTimingMonitor final : public QObject {
 public:
  FrameTimingMonitor(QWidget* window, FrameHooks& hooks);
  ~FrameTimingMonitor() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* window_;
  FrameHooks& hooks_;
  bool measuring_ = false;
};

// The process-wide hooks: the installed ones, else hooks that run post-frame callbacks on the next
// event-loop turn.
FrameHooks& frameHooks();
// Installs hooks (nullptr restores the default) and returns the previously installed ones.
FrameHooks* setFrameHooks(FrameHooks* hooks);

}  // namespace dorv::platform::async
