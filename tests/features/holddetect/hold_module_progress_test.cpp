// The module's progress bar without a known progress: a third of it sweeps across on the shared
// animation clock while it is shown, rests when hidden, when the progress becomes known, with
// animation off or turned down; and the card's bar of a download that has not reported yet.
#include "features/holddetect/data/hold_module_service.h"
#include "features/holddetect/presentation/hold_module_widgets.h"
#include "core/providers/shared_preferences_provider.h"
#include "features/auth/presentation/auth_providers.h"
#include "platform/async/fake_scheduler.h"
#include "platform/device/directories.h"
#include "platform/device/preferences_store.h"
#include "platform/state/provider_container.h"
#include "platform/state/provider_scope.h"
#include "platform/ui/animation_driver.h"
#include "platform/ui/ui_settings.h"
#include "tests/support/settle.h"

#include <QTemporaryDir>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace dorv::holddetect {
namespace {

using Span = std::pair<double, double>;

TEST(HoldModuleProgressBarTest, AnUnknownProgressSweepsWhileShownAndRestsOtherwise) {
  platform::ui::ManualAnimationClock clock;
  QWidget host;
  host.resize(300, 40);
  auto* bar = new HoldModuleProgressBar(10, &host);
  bar->setGeometry(0, 0, 300, 10);
  // A progress of 0 counts as unknown, so the bar sweeps instead of standing empty.
  bar->setProgress(0);
  host.show();
  ASSERT_TRUE(bar->isSweeping()) << "shown without a progress";
  const Span start = bar->filledSpan();
  // The segment starts outside the bar and the span is cut at the left edge, so both ends begin at
  // about 0.
  EXPECT_DOUBLE_EQ(start.first, 0);
  EXPECT_LE(start.second, 0.01) << "the third enters from the left";
  clock.advance(HoldModuleProgressBar::kSweepMs / 2);
  const Span middle = bar->filledSpan();
  // The clock ticks in 16 ms frames: the bar may stand one frame short of the half.
  const double oneFrame = (1 + HoldModuleProgressBar::kSegment) * 16.0 / HoldModuleProgressBar::kSweepMs;
  // The segment's left end travels from -kSegment to 1 in one sweep. Half way it stands at (1 -
  // kSegment) / 2, which is 0.335 for a segment of 0.33. A change of kSegment moves this expected
  // value too.
  EXPECT_NEAR(middle.first, 0.335, oneFrame) << "half way through a sweep";
  EXPECT_NEAR(middle.second - middle.first, HoldModuleProgressBar::kSegment, 1e-9);
  // The second half plus 50 ms carries the clock past the end of the first sweep and a little way
  // into the next, so the right end is back near the left edge.
  clock.advance(HoldModuleProgressBar::kSweepMs / 2 + 50);
  EXPECT_TRUE(bar->isSweeping()) << "one sweep follows the other";
  EXPECT_LT(bar->filledSpan().second, middle.second) << "and starts again at the left";

  struct Step {
    const char* name;
    std::function<void()> act;
    bool sweeping;
    Span span;  // checked when resting
  };
  // Without a sweep and without a known progress the bar shows a still middle piece, from one
  // segment width to two.
  const Span resting{HoldModuleProgressBar::kSegment, 2 * HoldModuleProgressBar::kSegment};
  // The steps build on one another: each starts from the state the one before it left, and the
  // resting steps alternate with steps that bring the sweep back. Reordering them changes what is
  // tested.
  const Step steps[] = {
      {"hidden", [&] { bar->hide(); }, false, resting},
      {"shown again", [&] { bar->show(); }, true, {}},
      {"a known progress", [&] { bar->setProgress(0.42); }, false, {0, 0.42}},
      {"unknown again", [&] { bar->setProgress(0); }, true, {}},
      {"animations turned down", [&] { platform::ui::UiSettings::instance().setReduceAnimations(true); }, false,
       resting},
      {"turned up again", [&] { platform::ui::UiSettings::instance().setReduceAnimations(false); }, true, {}},
      {"animation off",
       [&] {
         platform::ui::AnimationDriver::instance().setAnimationsEnabled(false);
         // A negative progress is unknown as well, so with animation off the bar must show the
         // resting piece and not an empty or reversed span.
         bar->setProgress(-1);
       },
       false, resting},
  };
  for (const Step& s : steps) {
    s.act();
    // Time passes before the check, so a sweep that should have stopped would have moved away from
    // the resting span by now.
    clock.advance(100);
    EXPECT_EQ(bar->isSweeping(), s.sweeping) << s.name;
    if (!s.sweeping) {
      EXPECT_DOUBLE_EQ(bar->filledSpan().first, s.span.first) << s.name;
      EXPECT_DOUBLE_EQ(bar->filledSpan().second, s.span.second) << s.name;
      // A resting bar does not move with the clock.
      clock.advance(700);
      EXPECT_DOUBLE_EQ(bar->filledSpan().first, s.span.first) << s.name << ", later";
    } else {
      // The right end is compared because the left one stays at 0 while the segment is still
      // entering.
      const double before = bar->filledSpan().second;
      clock.advance(300);
      EXPECT_NE(bar->filledSpan().second, before) << s.name << ": it moves with the clock";
    }
  }
  // The driver is one shared instance, so the switch must be turned back on or later tests in the
  // same process would run without animation. The reduced setting was already restored by its own
  // step.
  platform::ui::AnimationDriver::instance().setAnimationsEnabled(true);
}

TEST(HoldModuleProgressBarTest, TheCardsBarSweepsUntilTheDownloadReportsAndStopsWhenItEnds) {
  platform::ui::ManualAnimationClock clock;
  platform::async::FakeScheduler fake;
  platform::async::ScopedDefaultScheduler useFake{fake};
  // The folder and the preferences are declared before the scope, which holds a plain pointer to
  // the preferences, so they are destroyed after it.
  QTemporaryDir dir;
  platform::device::MemoryPreferencesStore prefs;
  auto directories = std::make_shared<platform::device::FolderDirectories>(dir.path());
  platform::state::ProviderScope scope(
      std::make_unique<platform::state::ProviderContainer>(std::vector<platform::state::Override>{
          core::sharedPreferencesProvider.overrideWithValue(static_cast<platform::device::PreferencesStore*>(&prefs)),
          auth::currentUserProvider.overrideWithValue(std::optional<auth::AppUser>()),
          holdModuleDirectoriesProvider.overrideWithValue(
              std::shared_ptr<const platform::device::Directories>(directories))}));
  scope.resize(420, 300);
  auto* card = new HoldModuleCard(&scope);
  card->setGeometry(0, 0, 420, 200);
  scope.show();
  const auto settle = [&] { ::dorv::test::settleUntilIdle({.scheduler = &fake, .deferredDeletes = true}); };
  settle();
  HoldModuleNotifier& module = scope.container().notifier(holdModuleProvider);
  HoldModuleState downloading;
  downloading.status = HoldModuleStatus::downloading;
  // The state is set on the notifier directly, so the card reacts as in a real download while
  // nothing is fetched.
  module.setState(downloading);
  settle();
  auto* bar = card->findChild<HoldModuleProgressBar*>(QStringLiteral("holdModuleProgress"));
  ASSERT_NE(bar, nullptr);
  ASSERT_TRUE(bar->isVisible());
  EXPECT_TRUE(bar->isSweeping()) << "no progress reported yet";
  const double before = bar->filledSpan().first;
  // The left end leaves 0 once the whole segment has entered, which takes kSegment / (1 +
  // kSegment) of a sweep, about a quarter for 0.33. A much slower sweep would need a longer step
  // here.
  clock.advance(400);
  EXPECT_GT(bar->filledSpan().first, before);

  downloading.progress = 0.3;
  module.setState(downloading);
  settle();
  EXPECT_FALSE(bar->isSweeping()) << "a reported progress is shown as it is";
  EXPECT_DOUBLE_EQ(bar->filledSpan().second, 0.3);

  // Falling back from 0.3 to 0 makes the progress unknown again, and the same bar must resume its
  // sweep.
  downloading.progress = 0;
  module.setState(downloading);
  settle();
  EXPECT_TRUE(bar->isSweeping());
  HoldModuleState ready;
  ready.status = HoldModuleStatus::ready;
  // No latest release is set, so the card has no update to offer in this state.
  ready.installedVersion = 3;
  module.setState(ready);
  settle();
  EXPECT_FALSE(bar->isSweeping()) << "the download ended: the bar is hidden and stops";
}

}  // namespace
}  // namespace dorv::holddetect
