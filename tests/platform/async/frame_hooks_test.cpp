/*
 * Checks the hooks that run work after a frame and report how long frames took. With the manual
 * hooks a test ends each frame itself through endFrame, so order and durations are exact. The
 * monitor is tested with a real widget and the event loop, where only the arrival of reports can
 * be asserted. The last test covers the process-wide hooks and how they are swapped.
 */
#include "platform/async/frame_hooks.h"

#include <QCoreApplication>
#include <QWidget>

#include <gtest/gtest.h>

namespace dorv::platform::async {
namespace {

using namespace std::chrono_literals;

TEST(ManualFrameHooks, CallbacksRunAfterTheNextFrameOnly) {
  ManualFrameHooks hooks;
  std::vector<QString> log;
  hooks.addPostFrameCallback([&] {
    log.push_back("first");
    // Work added while a frame's callbacks run waits for the following frame, so a callback that
    // keeps re-adding itself cannot trap endFrame in a loop.
    hooks.addPostFrameCallback([&] { log.push_back("added during the frame"); });
  });
  hooks.addPostFrameCallback([&] { log.push_back("second"); });
  EXPECT_TRUE(log.empty());
  hooks.endFrame();
  EXPECT_EQ(log, (std::vector<QString>{"first", "second"}));
  hooks.endFrame();
  EXPECT_EQ(log.back(), "added during the frame");
  EXPECT_EQ(hooks.pendingCallbacks(), 0);
}

TEST(ManualFrameHooks, TimingsReachListenersUntilRemoved) {
  ManualFrameHooks hooks;
  std::vector<std::chrono::milliseconds> seen;
  const int id = hooks.addTimingsListener([&](const FrameTiming& t) { seen.push_back(t.wholeMilliseconds()); });
  hooks.endFrame(1600ms);
  hooks.endFrame(16ms);
  hooks.removeTimingsListener(id);
  hooks.endFrame(2000ms);
  EXPECT_EQ(seen, (std::vector<std::chrono::milliseconds>{1600ms, 16ms}));
}

TEST(FrameTimingMonitor, ReportsEachUpdateOfTheWindow) {
  ManualFrameHooks hooks;
  int frames = 0;
  hooks.addTimingsListener([&](const FrameTiming& t) {
    ++frames;
    EXPECT_GE(t.duration.count(), 0);
  });
  QWidget window;
  window.resize(200, 100);
  new FrameTimingMonitor(&window, hooks);
  window.show();
  // A fixed number of turns, because showing and painting may take more than one and processEvents
  // does not wait here.
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  const int afterShow = frames;
  EXPECT_GE(afterShow, 1);
  window.update();
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  EXPECT_GT(frames, afterShow);
}

TEST(FrameHooks, DefaultRunsCallbacksOnALaterTurnAndCanBeReplaced) {
  bool ran = false;
  frameHooks().addPostFrameCallback([&] { ran = true; });
  EXPECT_FALSE(ran);
  QCoreApplication::processEvents();
  EXPECT_TRUE(ran);

  ManualFrameHooks manual;
  FrameHooks* previous = setFrameHooks(&manual);
  frameHooks().addPostFrameCallback([] {});
  EXPECT_EQ(manual.pendingCallbacks(), 1);
  // The manual hooks are a local object, so the earlier ones must be back before it is destroyed.
  setFrameHooks(previous);
}

}  // namespace
}  // namespace dorv::platform::async
