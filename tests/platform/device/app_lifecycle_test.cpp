/*
 * Checks how Qt's application state, window visibility and quitting combine into one lifecycle
 * state, and how changes to it reach listeners. The mapping is tested as a pure function, then
 * through a real widget and the event loop, and last on the fake, which is driven by hand.
 */
#include "platform/device/app_lifecycle.h"

#include <QCoreApplication>
#include <QWidget>

#include <gtest/gtest.h>

namespace dorv::platform::device {
namespace {

using S = AppLifecycleState;

TEST(AppLifecycle, MapsQtStatesOnce) {
  struct Case {
    Qt::ApplicationState qt;
    bool windowShown;
    bool quitting;
    S expected;
  };
  // Quitting outranks an active, shown window (detached), and an active application without a
  // shown window still counts as hidden.
  const Case cases[] = {
      {Qt::ApplicationActive, true, false, S::resumed},   {Qt::ApplicationInactive, true, false, S::inactive},
      {Qt::ApplicationInactive, false, false, S::hidden}, {Qt::ApplicationActive, false, false, S::hidden},
      {Qt::ApplicationHidden, true, false, S::hidden},    {Qt::ApplicationSuspended, false, false, S::paused},
      {Qt::ApplicationActive, true, true, S::detached},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(mapLifecycleState(c.qt, c.windowShown, c.quitting), c.expected)
        << "Qt state " << c.qt << ", window shown " << c.windowShown << ", quitting " << c.quitting;
  }
}

TEST(AppLifecycle, StateNames) {
  EXPECT_EQ(appLifecycleStateName(S::resumed), "resumed");
  EXPECT_EQ(appLifecycleStateName(S::hidden), "hidden");
  EXPECT_EQ(appLifecycleStateName(S::detached), "detached");
}

TEST(AppLifecycle, FollowsTheWindowsOfTheApplication) {
  QtAppLifecycle lifecycle;
  QList<S> seen;
  auto sub = lifecycle.changes().listen([&](const S& s) { seen.append(s); });
  QWidget window;
  window.show();
  QCoreApplication::processEvents();
  // Whether the window also gets focus depends on the platform, so resumed and inactive both pass.
  EXPECT_NE(lifecycle.current(), S::hidden) << "a window is shown";
  window.hide();
  QCoreApplication::processEvents();
  EXPECT_EQ(lifecycle.current(), S::hidden);
  // Stops the test here, because last() must not be called on an empty list.
  ASSERT_FALSE(seen.isEmpty());
  EXPECT_EQ(seen.last(), S::hidden);
  for (int i = 1; i < seen.size(); ++i) EXPECT_NE(seen[i], seen[i - 1]) << "no repeats";
}

TEST(AppLifecycle, TheFakeReportsChangesOnly) {
  FakeAppLifecycle lifecycle;
  QList<S> seen;
  auto sub = lifecycle.changes().listen([&](const S& s) { seen.append(s); });
  // Expected to go unreported, as the fake already starts resumed: four calls give two entries.
  lifecycle.set(S::resumed);
  lifecycle.set(S::paused);
  lifecycle.set(S::paused);
  lifecycle.set(S::resumed);
  EXPECT_EQ(seen, (QList<S>{S::paused, S::resumed}));
}

}  // namespace
}  // namespace dorv::platform::device
