/*
 * Checks what the loading, empty and skeleton views compute or contain, without comparing pixels.
 * ClimberPose::at turns a phase into coordinates, so its tests need no widget, while the running
 * ClimberLoader is stepped by a manual clock. The reduced-animation setting and the language are
 * shared state that living widgets follow, so the tests change them after the widgets are built.
 */
#include "core/localization/app_strings.h"
#include "core/localization/language_change.h"
#include "core/theme/app_colors.h"
#include "core/widgets/climber_loader.h"
#include "core/widgets/progress_indicator.h"
#include "tests/support/scoped_language.h"
#include "platform/ui/animation_driver.h"
#include "platform/ui/ui_settings.h"

#include <QPushButton>

#include <gtest/gtest.h>

using namespace dorv::core;
namespace ui = dorv::platform::ui;

namespace {

TEST(ClimberLoaderTest, LeadChangesAtHalfCycle) {
  // Just short of half a cycle both hands are at 34, with a looser tolerance because the phase has
  // not quite arrived. At 0.5 the lead changes sign and the hands stand at 12 and 56, 22 units
  // either side of 34.
  const ClimberPose before = ClimberPose::at(0.4999999);
  const ClimberPose after = ClimberPose::at(0.5);
  EXPECT_EQ(before.lead, 1);
  EXPECT_EQ(after.lead, -1);
  EXPECT_NEAR(before.handA.y(), 34, 1e-3);
  EXPECT_NEAR(before.handB.y(), 34, 1e-3);
  EXPECT_NEAR(after.handA.y(), 12, 1e-9);
  EXPECT_NEAR(after.handB.y(), 56, 1e-9);
  EXPECT_NEAR(after.footA.y(), 56, 1e-9);
  EXPECT_NEAR(after.footB.y(), 104, 1e-9);
}

TEST(ClimberLoaderTest, HoldsFadeAtTheEndsOfTheWall) {
  // phase 0: holds at 0, 30, 60, 90, 120 -> 30, 60, 90 drawn; 90 is 8 units from the end.
  const ClimberPose start = ClimberPose::at(0);
  QList<double> ys;
  for (const auto& h : start.holds) ys.append(h.centre.y());
  EXPECT_EQ(ys, (QList<double>{30, 60, 90}));
  // Opacity falls from 0.5 to 0 over the last 12 units, so 8 units left give about 0.33.
  EXPECT_NEAR(start.holds.last().opacity, 0.5 * 8 / 12, 1e-9);
  // phase 2/30: a hold at y = 2 is drawn with opacity 0.
  const ClimberPose edge = ClimberPose::at(1.0 / 30);
  ASSERT_FALSE(edge.holds.isEmpty());
  EXPECT_NEAR(edge.holds.first().centre.y(), 2, 1e-9);
  EXPECT_NEAR(edge.holds.first().opacity, 0, 1e-9);
  // Holds move 60 units per cycle, so 8/60 of one takes the hold at 90 to 98, the lower end of the
  // fade, just as 2 is the upper end.
  const ClimberPose bottom = ClimberPose::at(8.0 / 60);
  EXPECT_NEAR(bottom.holds.last().centre.y(), 98, 1e-9);
  EXPECT_NEAR(bottom.holds.last().opacity, 0, 1e-9);
}

TEST(ClimberLoaderTest, ReducedAnimationsHalveTheSpeedAndDefaultColourIsBrandBlue) {
  ui::ManualAnimationClock clock;
  ClimberLoader loader;
  EXPECT_EQ(loader.cycleMs(), 1600);
  EXPECT_EQ(loader.colour().rgba(), kBrandBlue);
  ui::UiSettings::instance().setReduceAnimations(true);
  EXPECT_EQ(loader.cycleMs(), 3200);
  // The setting is shared by the whole process, so it must be put back for later tests. The same
  // loader follows both changes without being rebuilt.
  ui::UiSettings::instance().setReduceAnimations(false);
  EXPECT_EQ(loader.cycleMs(), 1600);
  loader.show();
  clock.advance(800);
  EXPECT_NEAR(loader.value(), 0.5, 0.02);
  // That makes 1700 ms in all, 100 ms into the second cycle of 1600, so the value is near 0.06.
  clock.advance(900);
  EXPECT_LT(loader.value(), 0.2);  // repeated from the start
}

// A screen reader names both loading indicators in the language in use, and again after a change.
TEST(LoadingIndicatorTest, TheAccessibleNameIsInTheLanguageInUse) {
  const struct {
    const char* code;
    const char* name;
  } cases[] = {{"sk", "Načítava sa"}, {"cs", "Načítá se"}, {"en", "Loading"},  {"es", "Cargando"},
               {"fr", "Chargement"},  {"pl", "Ładowanie"}, {"ru", "Загрузка"}, {"uk", "Завантаження"}};
  const dorv::test::ScopedLanguage first("sk");
  QWidget window;
  auto* spinner = new CircularProgressIndicator(24, 2, QColor(), &window);
  auto* climber = new ClimberLoader(48, &window);
  for (const auto& c : cases) {
    // The strings change before the announcement, because a widget that is told takes its new name
    // from them.
    AppStrings::update(dorv::l10n::Locale::fromSubtags(QString::fromLatin1(c.code)));
    announceLanguageChange();
    EXPECT_EQ(spinner->accessibleName(), QString::fromUtf8(c.name)) << c.code;
    EXPECT_EQ(climber->accessibleName(), QString::fromUtf8(c.name)) << c.code;
    // Built in that language, not only told of the change.
    EXPECT_EQ(CircularProgressIndicator(24, 2, QColor()).accessibleName(), QString::fromUtf8(c.name)) << c.code;
  }
}

TEST(EmptyStateTest, ButtonNeedsLabelAndAction) {
  EXPECT_TRUE(DorvEmptyState(QStringLiteral("search_off"), QStringLiteral("Nothing"), QStringLiteral("Add"), [] {
              }).hasButton());
  EXPECT_FALSE(
      DorvEmptyState(QStringLiteral("search_off"), QStringLiteral("Nothing"), QStringLiteral("Add")).hasButton());
  EXPECT_FALSE(DorvEmptyState(QStringLiteral("search_off"), QStringLiteral("Nothing"), QString(), [] {}).hasButton());
}

TEST(SkeletonTest, AlwaysThreeCards) {
  // findChildren searches the whole tree, so cards nested in inner widgets are counted too.
  SkeletonWallList list;
  list.resize(400, 2000);
  EXPECT_EQ(list.findChildren<SkeletonWallCard*>().size(), 3);
}

}  // namespace
