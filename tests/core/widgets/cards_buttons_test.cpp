/*
 * Checks cards, buttons and the sort bar. Colours and outlines depend on the AppTheme that Scope
 * provides on a host widget, so the hosts get their theme before their children are built. The
 * card drops a quick second tap, and the buttons drop clicks while busy. A fake scheduler and a
 * Completer take the place of time and slow work, so no test has to wait.
 */
#include "core/theme/app_theme.h"
#include "core/widgets/buttons.h"
#include "core/widgets/dorv_card.h"
#include "core/widgets/list_sort_bar.h"
#include "platform/async/completer.h"
#include "platform/async/fake_scheduler.h"
#include "platform/state/scope.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace dorv::core;
using namespace std::chrono_literals;
namespace async = dorv::platform::async;
using dorv::platform::state::Scope;

namespace {

TEST(DorvCardTest, GuardedTapIgnoresASecondTapSoonAfter) {
  async::FakeScheduler fake;
  async::ScopedDefaultScheduler use(fake);
  // The guard's state is static and outlives a card, so it is cleared before and after the test to
  // keep taps in one test from blocking those in another.
  TapGuard::reset();
  QWidget window;
  auto* card = new DorvCard(new QLabel(QStringLiteral("Wall")), &window);
  card->setGeometry(0, 0, 200, 100);
  int taps = 0;
  card->setOnTap([&] { ++taps; });
  window.show();
  QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(50, 50));
  fake.advance(100ms);
  QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(50, 50));
  EXPECT_EQ(taps, 1);
  card->setGuardedTap(false);
  // No time has passed since the ignored tap, so this one counts only because the guard is off.
  QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(50, 50));
  EXPECT_EQ(taps, 2);
  TapGuard::reset();
}

TEST(DorvCardTest, OutlineOnlyInTheLightTheme) {
  QWidget light, dark;
  Scope<AppTheme>::provide(&light, AppTheme::lightTheme());
  Scope<AppTheme>::provide(&dark, AppTheme::darkTheme());
  EXPECT_TRUE((new DorvCard(nullptr, &light))->hasOutline());
  EXPECT_FALSE((new DorvCard(nullptr, &dark))->hasOutline());
}

TEST(DorvSoftButtonTest, ContentColours) {
  struct Case {
    const char* name;
    bool dark;
    QRgb colour;
    bool filled;
    QRgb content;
  };
  // A filled button has white content whatever its colour. Otherwise the given colour is kept,
  // except that brand blue becomes a lighter accent in the dark theme.
  const Case cases[] = {
      {"brand blue in the dark theme takes the lighter accent", true, kBrandBlue, false, 0xFF6AA6F0},
      {"brand blue in the light theme", false, kBrandBlue, false, kBrandBlue},
      {"red keeps red", true, kErrorRed, false, kErrorRed},
      {"filled is white", true, kBrandBlue, true, 0xFFFFFFFF},
  };
  for (const Case& c : cases) {
    QWidget host;
    Scope<AppTheme>::provide(&host, c.dark ? AppTheme::darkTheme() : AppTheme::lightTheme());
    auto* b = new DorvSoftButton(QStringLiteral("Save"), QStringLiteral("save"), QColor::fromRgba(c.colour), &host);
    b->setFilled(c.filled);
    EXPECT_EQ(b->contentColour().rgba(), c.content) << c.name;
  }
}

TEST(DorvSoftButtonTest, PressingWhileSavingRunsOnce) {
  DorvSoftButton b(QStringLiteral("Save"), QStringLiteral("save"));
  int runs = 0;
  async::Completer<void> saving;
  b.setOnPressedAsync([&]() -> async::Task<void> {
    ++runs;
    // The first run waits here, so the second click meets a busy button. Calling complete()
    // resumes the coroutine at once, so isBusy is already false on the following line.
    co_await saving.future();
  });
  b.click();
  b.click();
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(b.isBusy());
  saving.complete();
  EXPECT_FALSE(b.isBusy());
  DorvSoftButton inert(QStringLiteral("x"), QStringLiteral("x"));
  EXPECT_FALSE(inert.hasAction());
}

TEST(GradientButtonTest, BusyAndIconOnly) {
  QWidget host;
  Scope<AppTheme>::provide(&host, AppTheme::lightTheme());
  auto* b = new GradientButton(QStringLiteral("Go"), &host);
  int presses = 0;
  b->setOnPressed([&] { ++presses; });
  b->setBusy(true);
  b->click();
  EXPECT_EQ(presses, 0);
  // A busy button keeps its brand fill although it ignores clicks. The grey fill below belongs to
  // a button that has no callback.
  EXPECT_EQ(b->fillColour().rgba(), kBrandBlue);
  b->setBusy(false);
  b->click();
  EXPECT_EQ(presses, 1);
  auto* disabled = new GradientButton(QStringLiteral("Go"), &host);
  EXPECT_EQ(disabled->fillColour().rgba(), 0xFFE0E0E0);
  auto* iconOnly = new GradientButton(QString(), &host);
  iconOnly->setIconName(QStringLiteral("add"));
  // The gap separates an icon from a label, so it is left out when either is missing.
  EXPECT_FALSE(iconOnly->showsGap());
  b->setIconName(QStringLiteral("add"));
  EXPECT_TRUE(b->showsGap());
}

TEST(ListSortBarTest, CurrentOptionAndClearButton) {
  QStringList searches;
  QList<QVariant> sorts;
  ListSortBar bar(
      {{1, QStringLiteral("Newest"), QStringLiteral("schedule")},
       {2, QStringLiteral("Grade"), QStringLiteral("trending_up")}},
      QVariant(9), [&](const QVariant& v) { sorts.append(v); }, [&](const QString& q) { searches.append(q); });
  // No option has the value 9, so the bar falls back to the first one.
  EXPECT_EQ(bar.currentOption().label, QStringLiteral("Newest"));
  // setCurrent takes an option's value and does not call the sort callback, which is why sorts
  // holds a single entry at the end.
  bar.setCurrent(2);
  EXPECT_EQ(bar.currentOption().label, QStringLiteral("Grade"));
  EXPECT_FALSE(bar.showsClearButton());
  bar.searchField()->setText(QStringLiteral("crimp"));
  EXPECT_TRUE(bar.showsClearButton());
  bar.searchField()->findChild<QAction*>(QStringLiteral("sortBarClear"))->trigger();
  EXPECT_FALSE(bar.showsClearButton());
  // Clearing is reported as a search for an empty text, so the list can drop its filter.
  EXPECT_EQ(searches, (QStringList{QStringLiteral("crimp"), QString()}));
  bar.choose(1);
  // choose takes an index, so 1 picks the second option and reports its value, 2.
  EXPECT_EQ(sorts, QList<QVariant>{2});
}

}  // namespace
