/*
 * Feeds taps, touches, keys and back navigation to the interaction helpers under a hand-moved
 * clock, so time limits are checked to the millisecond without waiting. Clock installs the fake
 * scheduler and clears the state TapGuard shares between its wrappers, so it has to exist before a
 * tap or press is made. The Once tests hold a run open with a Completer, which lets a second press
 * or the owner's destruction fall in the middle of it. The Escape test steps page and dialog
 * animations before it reads the route.
 */
#include "core/widgets/interaction.h"

#include "platform/async/completer.h"
#include "platform/async/fake_scheduler.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

using namespace dorv::core;
using namespace std::chrono_literals;
namespace async = dorv::platform::async;

namespace {

// `use` refers to `fake`, so `fake` must be declared first: it is then built earlier and destroyed
// later. TapGuard's state outlives a single test, hence the reset at both ends; a leftover tap
// could otherwise block the first one here.
struct Clock {
  async::FakeScheduler fake;
  async::ScopedDefaultScheduler use{fake};
  Clock() { TapGuard::reset(); }
  ~Clock() { TapGuard::reset(); }
};

TEST(TapGuardTest, DropsQuickRepeatsAndWaitsForNavigation) {
  struct Case {
    const char* name;
    std::chrono::milliseconds gap;
    bool navigated;
    bool secondAccepted;
  };
  // The wait is 450 ms once a navigation was reported and 1800 ms without one. A tap exactly at
  // the limit runs, so 449 and 1799 are dropped while 450 and 1800 are accepted.
  const Case cases[] = {
      {"100 ms later", 100ms, true, false},
      {"449 ms after a navigation", 449ms, true, false},
      {"450 ms after a navigation", 450ms, true, true},
      {"500 ms without a navigation", 500ms, false, false},
      {"1799 ms without a navigation", 1799ms, false, false},
      {"1800 ms without a navigation", 1800ms, false, true},
  };
  for (const Case& c : cases) {
    Clock clock;
    int runs = 0;
    auto tap = TapGuard::wrap([&] { ++runs; });
    tap();
    if (c.navigated) TapGuardObserver().didPush({}, nullptr);
    clock.fake.advance(c.gap);
    tap();
    EXPECT_EQ(runs, c.secondAccepted ? 2 : 1) << c.name;
  }
}

TEST(TapGuardTest, TwoDifferentCardsCountAsOneDoubleTap) {
  Clock clock;
  int a = 0, b = 0;
  // Each wrapper is a separate temporary with its own action, yet the second is dropped after 200
  // ms: the wait belongs to TapGuard as a whole, not to one wrapper.
  TapGuard::wrap([&] { ++a; })();
  clock.fake.advance(200ms);
  TapGuard::wrap([&] { ++b; })();
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 0);
}

void press(QWidget* w, QPoint at, Qt::MouseButton button = Qt::LeftButton) { QTest::mousePress(w, button, {}, at); }
void release(QWidget* w, QPoint at, Qt::MouseButton button = Qt::LeftButton) { QTest::mouseRelease(w, button, {}, at); }
void moveTo(QWidget* w, QPoint at) {
  QMouseEvent move(QEvent::MouseMove, QPointF(at), w->mapToGlobal(QPointF(at)), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
  QApplication::sendEvent(w, &move);
}

TEST(HoldToPeekTest, TapPeekAndCancel) {
  struct Case {
    const char* name;
    std::chrono::milliseconds hold;
    int moveBy;
    Qt::MouseButton button;
    int taps;
    QList<bool> peeks;
  };
  // The two limits fall on different sides: exactly 250 ms already shows the preview, while
  // exactly 12 px still counts as a tap. In the 13 px case the pointer goes from x = 50 to 63, and
  // lifting it gives neither a tap nor a preview.
  const Case cases[] = {
      {"249 ms is a tap", 249ms, 0, Qt::LeftButton, 1, {}},
      {"250 ms shows the preview, lifting ends it", 250ms, 0, Qt::LeftButton, 0, {true, false}},
      {"moving 13 px within the hold", 100ms, 13, Qt::LeftButton, 0, {}},
      {"moving 12 px is still a tap", 100ms, 12, Qt::LeftButton, 1, {}},
      {"right button does nothing", 300ms, 0, Qt::RightButton, 0, {}},
  };
  for (const Case& c : cases) {
    Clock clock;
    QWidget window;
    auto* detector = new HoldToPeekDetector(new QLabel(QStringLiteral("card")), &window);
    detector->setGeometry(0, 0, 200, 100);
    int taps = 0;
    QList<bool> peeks;
    detector->setOnTap([&] { ++taps; });
    detector->setOnPeekChanged([&](bool p) { peeks.append(p); });
    window.show();
    press(detector, {50, 50}, c.button);
    if (c.moveBy) moveTo(detector, {50 + c.moveBy, 50});
    clock.fake.advance(c.hold);
    release(detector, {50 + c.moveBy, 50}, c.button);
    EXPECT_EQ(taps, c.taps) << c.name;
    EXPECT_EQ(peeks, c.peeks) << c.name;
  }
}

TEST(HoldToPeekTest, SecondFingerCancels) {
  Clock clock;
  QWidget window;
  auto* detector = new HoldToPeekDetector(new QLabel(QStringLiteral("card")), &window);
  detector->setGeometry(0, 0, 200, 100);
  int taps = 0;
  QList<bool> peeks;
  detector->setOnTap([&] { ++taps; });
  detector->setOnPeekChanged([&](bool p) { peeks.append(p); });
  window.show();
  QPointingDevice* device = QTest::createTouchDevice();
  // A touch sequence is sent when its temporary is destroyed at the end of the statement, so these
  // are three separate events with the clock moving between them. By the last one 400 ms have
  // passed, well over the 250 ms hold, and still no preview was shown.
  QTest::touchEvent(detector, device).press(0, {50, 50});
  clock.fake.advance(100ms);
  QTest::touchEvent(detector, device).stationary(0).press(1, {80, 50});
  clock.fake.advance(300ms);
  QTest::touchEvent(detector, device).release(0, {50, 50}).release(1, {80, 50});
  EXPECT_EQ(taps, 0);
  EXPECT_TRUE(peeks.isEmpty());
}

TEST(KeyTapDetectorTest, EnterAndSpaceOnlyWithAnAction) {
  QWidget window;
  auto* without = new KeyTapDetector(new QLabel(QStringLiteral("a")), {}, &window);
  int taps = 0;
  auto* with = new KeyTapDetector(
      new QLabel(QStringLiteral("b")), [&] { ++taps; }, &window);
  window.show();
  EXPECT_EQ(without->focusPolicy(), Qt::NoFocus);
  QTest::keyClick(without, Qt::Key_Return);
  EXPECT_FALSE(without->isRingShown());
  EXPECT_EQ(with->focusPolicy(), Qt::StrongFocus);
  for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) QTest::keyClick(with, key);
  QTest::keyClick(with, Qt::Key_A);
  EXPECT_EQ(taps, 3);
}

TEST(OnceTest, IgnoresPressesWhileTheFirstRunWaits) {
  Once once;
  int runs = 0, changes = 0;
  async::Completer<void> saving;
  // A coroutine lambda reaches its captures through the lambda object, so that object must live as
  // long as the run is suspended.
  auto action = once.wrapAsync(
      [&]() -> async::Task<void> {
        ++runs;
        co_await saving.future();
      },
      [&] { ++changes; });
  action();
  action();
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(once.busy());
  // Resumes the run inside this call, with no event loop turn, so busy() is false on the next
  // line. The hook has then run twice: when busy began and when it ended.
  saving.complete();
  EXPECT_FALSE(once.busy());
  EXPECT_EQ(changes, 2);
  action();
  EXPECT_EQ(runs, 2);

  int syncRuns = 0;
  auto sync = once.wrap([&] { ++syncRuns; });
  sync();
  sync();
  EXPECT_EQ(syncRuns, 2);
}

// The owner goes while its run still waits (a screen closed during a save): when the run ends,
// nothing of the owner is touched, neither its busy flag nor the redraw hook. Both outcomes of the
// run are covered, since an error takes the other path.
TEST(OnceTest, AnOwnerDestroyedWhileItsRunWaitsIsNotTouchedAfterwards) {
  struct Case {
    const char* name;
    bool fails;
  };
  const Case cases[] = {{"the run succeeds", false}, {"the run fails", true}};
  for (const Case& c : cases) {
    auto once = std::make_unique<Once>();
    int changes = 0;
    async::Completer<void> saving;
    // Tells a run that resumed from one left suspended; without it an unchanged `changes` would
    // prove little.
    bool ended = false;
    auto action = once->wrapAsync(
        [&]() -> async::Task<void> {
          try {
            co_await saving.future();
          } catch (...) {
            ended = true;
            // Passed on so that the run itself fails; swallowed here, both cases would end as a
            // success.
            throw;
          }
          ended = true;
        },
        [&] { ++changes; });
    action();
    ASSERT_EQ(changes, 1) << c.name << ": busy began";
    once.reset();
    // The failed run ends with nobody awaiting it; its error goes to the uncaught-error handler.
    const auto previous = async::setUncaughtErrorHandler([](std::exception_ptr) {});
    if (c.fails)
      saving.completeError(std::make_exception_ptr(std::runtime_error("offline")));
    else
      saving.complete();
    // The run has already resumed inside the completing call, so the handler can be put back
    // before the next case.
    async::setUncaughtErrorHandler(previous);
    EXPECT_TRUE(ended) << c.name;
    EXPECT_EQ(changes, 1) << c.name << ": the gone owner was not told that busy ended";
  }
}

}  // namespace

#include "platform/router/router.h"
#include "platform/ui/animation_driver.h"
#include "platform/ui/dialog_layer.h"
#include "platform/ui/overlay_layer.h"

namespace {

TEST(EscapeBackTest, ClosesTheDialogFirstThenPopsThenPassesOn) {
  dorv::platform::ui::ManualAnimationClock clock;
  namespace router = dorv::platform::router;
  router::RouterConfig config;
  config.routes = {router::Route{.path = QStringLiteral("/"),
                                 .builder = [](const router::RouteState&) -> QWidget* {
                                   return new QLabel(QStringLiteral("home"));
                                 }},
                   router::Route{.path = QStringLiteral("/a"), .builder = [](const router::RouteState&) -> QWidget* {
                                   return new QLabel(QStringLiteral("a"));
                                 }}};
  router::Router r(std::move(config));
  QWidget window;
  window.resize(400, 600);
  r.rootNavigator()->setParent(&window);
  r.rootNavigator()->setGeometry(0, 0, 400, 600);
  window.show();
  EscapeBack escape(&r);
  r.push(QStringLiteral("/a"));
  // The manual clock stands still until told, so the page transition has to be played out before
  // the next step, as do the dialog's opening and closing below.
  clock.advance(500);
  ASSERT_TRUE(r.canPop());

  dorv::platform::ui::showDialog(&window, new QLabel(QStringLiteral("dialog")));
  clock.advance(300);
  auto* layer = dorv::platform::ui::OverlayLayer::topmost(&window);
  ASSERT_NE(layer, nullptr);
  QTest::keyClick(layer, Qt::Key_Escape);
  clock.advance(300);
  EXPECT_EQ(r.location(), QStringLiteral("/a")) << "the dialog closes, the page stays";

  QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  EXPECT_TRUE(QApplication::sendEvent(r.rootNavigator(), &press) && press.isAccepted());
  clock.advance(500);
  EXPECT_EQ(r.location(), QStringLiteral("/"));
  // The filter is called directly because its result is what counts: false lets Qt deliver the key
  // further. The event's accepted flag is still set from the send above and could not show this.
  EXPECT_FALSE(escape.eventFilter(r.rootNavigator(), &press)) << "nothing to pop: the key passes on";
}

}  // namespace
