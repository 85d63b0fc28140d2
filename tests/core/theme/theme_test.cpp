/*
 * Checks the theme from the stored preference to the colours a widget sees. A notifier reads and
 * writes the mode through a preferences store, a transition blends a host widget's colours from
 * one mode to the other, and the theme tables supply the fixed values. The mode tests use an
 * in-memory store, and the transition test moves time by hand. The current theme is shared state,
 * so the test that changes it puts light back.
 */
#include "core/providers/shared_preferences_provider.h"
#include "core/providers/theme_provider.h"
#include "core/theme/app_theme.h"
#include "core/theme/theme_transition.h"
#include "platform/router/page_transition.h"
#include "platform/ui/note_host.h"
#include "platform/state/provider_container.h"
#include "platform/state/scope.h"
#include "platform/ui/animation_driver.h"

#include <QWidget>

#include <gtest/gtest.h>

using namespace dorv::core;
namespace state = dorv::platform::state;

namespace {

TEST(ThemeModeTest, StoredWordsAndToggling) {
  struct Case {
    std::optional<QString> stored;
    ThemeMode mode;
  };
  // Matching is exact and case-sensitive: "Dark" falls back to light, as do a null string and a
  // missing key.
  const Case cases[] = {{QStringLiteral("dark"), ThemeMode::dark},
                        {QStringLiteral("light"), ThemeMode::light},
                        {QStringLiteral("Dark"), ThemeMode::light},
                        {QString(), ThemeMode::light},
                        {std::nullopt, ThemeMode::light}};
  for (const Case& c : cases) {
    dorv::platform::device::MemoryPreferencesStore prefs;
    // With nullopt the key is not written at all, which differs from the row that stores a null
    // string. The write has to be done before the container below first reads the mode.
    if (c.stored) dorv::platform::async::detach(prefs.setString(QStringLiteral("dorv_theme_mode"), *c.stored));
    state::ProviderContainer container(
        {sharedPreferencesProvider.overrideWithValue(static_cast<PreferencesStore*>(&prefs))});
    EXPECT_EQ(container.read(themeModeProvider), c.mode) << c.stored.value_or("none").toStdString();
    EXPECT_TRUE(container.notifier(themeModeProvider).isLoaded());
  }
  dorv::platform::device::MemoryPreferencesStore store;
  PreferencesStore* prefs = &store;
  state::ProviderContainer container({sharedPreferencesProvider.overrideWithValue(prefs)});
  auto& notifier = container.notifier(themeModeProvider);
  // Nothing is stored yet, so the mode starts as light and the first toggle gives dark.
  dorv::platform::async::detach(notifier.toggle());
  EXPECT_EQ(container.read(themeModeProvider), ThemeMode::dark);
  EXPECT_EQ(prefs->getString(QStringLiteral("dorv_theme_mode")), QStringLiteral("dark"));
  EXPECT_TRUE(notifier.appliedSystemUi().lightStatusIcons);
  dorv::platform::async::detach(notifier.toggle());
  EXPECT_EQ(container.read(themeModeProvider), ThemeMode::light);
  EXPECT_EQ(prefs->getString(QStringLiteral("dorv_theme_mode")), QStringLiteral("light"));

  // A failed write surfaces to the caller; the mode has changed all the same.
  store.setFailWrites(true);
  bool failed = false;
  // The notifier and the flag are passed as parameters, not captured: a coroutine keeps its
  // parameters in its own frame, while captures live in the temporary lambda, which is gone after
  // this statement. Catching inside keeps the exception from leaving the detached task.
  dorv::platform::async::detach([](ThemeModeNotifier& n, bool& f) -> dorv::platform::async::Task<void> {
    try {
      co_await n.setMode(ThemeMode::dark);
    } catch (const std::exception&) {
      f = true;
    }
  }(notifier, failed));
  EXPECT_TRUE(failed);
  EXPECT_EQ(container.read(themeModeProvider), ThemeMode::dark);
}

TEST(ThemeModeTest, UnreadableStoreKeepsLightAndStillLoads) {
  state::ProviderContainer container;  // the store provider is not overridden: reading it fails
  EXPECT_EQ(container.read(themeModeProvider), ThemeMode::light);
  EXPECT_TRUE(container.notifier(themeModeProvider).isLoaded());
}

TEST(ThemeTransitionTest, BlendsAllColoursOver200Ms) {
  // Declared before the host and the transition, so it is destroyed after them.
  dorv::platform::ui::ManualAnimationClock clock;
  QWidget host;
  ThemeTransition transition(&host);
  transition.setMode(ThemeMode::light);
  EXPECT_EQ(AppColorsX::col(&host), AppColors::light());
  transition.setMode(ThemeMode::dark);
  // Half of the 200 ms. The blend is compared with the end colours and not with an exact value, so
  // the easing curve may change without breaking this.
  clock.advance(100);
  const AppColors mid = AppColorsX::col(&host);
  EXPECT_NE(mid.background, AppColors::light().background);
  EXPECT_NE(mid.background, AppColors::dark().background);
  EXPECT_NE(mid.accent, AppColors::dark().accent);
  // 100 + 150 = 250 ms, past the end of the blend, so the colours must equal the dark set exactly.
  clock.advance(150);
  EXPECT_EQ(AppColorsX::col(&host), AppColors::dark());
  EXPECT_TRUE(AppTheme::at(&host).dark);
  // The current theme outlives this test, and ThemeTest below expects light colours for a bare
  // widget.
  AppTheme::setCurrent(AppTheme::lightTheme());
}

TEST(ThemeTest, ColoursAndRules) {
  EXPECT_EQ(AppColors::light().lerp(AppColors::dark(), 1.0), AppColors::dark());
  EXPECT_EQ(AppColors::light().lerp(AppColors::dark(), 0.0), AppColors::light());
  // Alpha comes first in this value: 0xD1 is 209 of 255, about 82 percent opaque.
  EXPECT_EQ(AppColors::dark().glass.rgba(), 0xD1151828u);
  EXPECT_EQ(AppTheme::darkTheme().noteStyle().background.rgba(), kSnackDarkFill);
  EXPECT_EQ(AppTheme::lightTheme().noteStyle().action.rgba(), kBrandBlue);
  EXPECT_EQ(AppTheme::cardShadow().size(), 1);
  // With true there is no slide, so the optional must not be dereferenced; the lines below read it
  // for false.
  EXPECT_EQ(dorvPageTransition(true).slide.has_value(), false);
  EXPECT_EQ(dorvPageTransition(false).slide->from, QPointF(0.06, 0));
  EXPECT_EQ(dorvPageTransition(false).forwardMs, 200);
  EXPECT_EQ(dorvPageTransition(false).reverseMs, 160);
  // A widget that no transition has touched still gets a full set of colours.
  QWidget bare;
  EXPECT_EQ(AppColorsX::col(&bare), AppColors::light());
}

}  // namespace
