/*
 * Plays the hint that nudges a page view aside and back, on two fake clocks: the scheduler times
 * the wait before it and the animation clock moves it. Fixture builds the pages and the hint, then
 * ends one frame by hand, and the tests read the controller's offset at chosen moments.
 */
#include "core/widgets/page_peek_hint.h"

#include "platform/async/fake_scheduler.h"
#include "platform/async/frame_hooks.h"
#include "platform/ui/animation_driver.h"
#include "platform/ui/page_view.h"
#include "platform/ui/ui_settings.h"

#include <QLabel>

#include <gtest/gtest.h>

using namespace dorv::core;
using namespace std::chrono_literals;
namespace async = dorv::platform::async;
namespace ui = dorv::platform::ui;

namespace {

struct Fixture {
  async::FakeScheduler fake;
  async::ScopedDefaultScheduler use{fake};
  async::ManualFrameHooks frames;
  async::FrameHooks* previous = async::setFrameHooks(&frames);
  ui::ManualAnimationClock clock;
  QWidget window;
  ui::PageController* controller = new ui::PageController(&window);
  ui::PageView* view = new ui::PageView;
  PagePeekHint* hint = nullptr;

  explicit Fixture(int pages) {
    window.resize(400, 300);
    view->setBuilder([](int i) { return new QLabel(QString::number(i)); });
    view->setPageCount(pages);
    controller->attach(view);
    hint = new PagePeekHint(controller, view, &window);
    hint->setGeometry(0, 0, 400, 200);
    window.show();
    frames.endFrame();
  }
  // Runs before the members are destroyed, so the global hook no longer points at `frames` when
  // that goes.
  ~Fixture() { async::setFrameHooks(previous); }
  // Moves both clocks together, as the screen would.
  void run(int ms) {
    // Small steps let a nudge begin partway. In run(900) it starts near 750 and gets about 150 ms
    // of animation; moving one clock by 900 and then the other would give it the full 900.
    for (int t = 0; t < ms; t += 10) {
      fake.advance(10ms);
      clock.advance(10);
    }
  }
};

TEST(PagePeekHintTest, NudgesTheFirstPageOnceAndComesBack) {
  Fixture f(3);
  f.run(740);
  EXPECT_FALSE(f.hint->isPlaying());
  f.run(20);
  EXPECT_TRUE(f.hint->isPlaying());
  f.run(280);
  // About 290 ms into the nudge the page is a fifth of its 400 px aside, at 80.
  EXPECT_NEAR(f.controller->offset(), 0.2 * 400, 2);
  f.run(600);
  EXPECT_FALSE(f.hint->isPlaying());
  EXPECT_NEAR(f.controller->offset(), 0, 0.5);
  EXPECT_FALSE(f.hint->isArmed());
  f.hint->schedule();
  f.run(2000);
  EXPECT_NEAR(f.controller->offset(), 0, 0.5);  // once per arming
}

TEST(PagePeekHintTest, OnePageOrReducedAnimationsNeverPlay) {
  {
    Fixture f(1);
    f.run(2000);
    // Still armed: a hint that could not play has not used up its one turn.
    EXPECT_FALSE(f.hint->isArmed() == false);
    EXPECT_NEAR(f.controller->offset(), 0, 1e-9);
  }
  ui::UiSettings::instance().setReduceAnimations(true);
  {
    Fixture f(3);
    f.run(2000);
    EXPECT_TRUE(f.hint->isArmed());
    EXPECT_NEAR(f.controller->offset(), 0, 1e-9);
  }
  ui::UiSettings::instance().setReduceAnimations(false);
}

TEST(PagePeekHintTest, TouchingDuringTheNudgeStopsIt) {
  Fixture f(3);
  f.run(900);
  ASSERT_TRUE(f.hint->isPlaying());
  emit f.controller->userInteracted();
  EXPECT_FALSE(f.hint->isPlaying());
  // Taken partway through the nudge: the page stays where it was touched, going neither on nor
  // back.
  const double stoppedAt = f.controller->offset();
  f.run(500);
  EXPECT_NEAR(f.controller->offset(), stoppedAt, 0.5);
}

}  // namespace
