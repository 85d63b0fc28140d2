// The first screens as a user meets them, on the shell's real router: the language picker is a page
// that can be left, back requests outside the main shell, a start location that is not a path, the
// splash's progress circle, the empty state's spacing and side padding that follows the window.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include "core/localization/language_picker_screen.h"
#include "core/localization/locale_notifier.h"
#include "core/theme/app_colors.h"
#include "core/widgets/adaptive.h"
#include "core/widgets/climber_loader.h"
#include "core/widgets/interaction.h"
#include "core/widgets/progress_indicator.h"
#include "core/widgets/transitional_screens.h"
#include "platform/ui/animation_driver.h"
#include "tests/core/app/shell_fixture.h"
#include "tests/support/render.h"

namespace dorv::core::test {
namespace {

// Presses and releases a mouse button on the widget's centre, as a user's click does.
void clickWith(QWidget* widget, Qt::MouseButton button) {
  // rect() is in the widget's own coordinates, which mouseClick expects; geometry() is relative to
  // the parent and would move the click.
  QTest::mouseClick(widget, button, {}, widget->rect().center());
}

// Events are processed before returning, so the caller finds the page already on the router.
// Callers keep the result in a QPointer, because leaving the page or picking a language may delete
// it.
LanguagePickerScreen* openPicker(ShellFixture& f) {
  auto* picker = LanguagePickerScreen::open(f.topPage());
  processEvents();
  return picker;
}

TEST(LanguagePickerPageTest, IsAPageWithABackArrowThatEveryBackRequestLeaves) {
  ShellFixture f;
  f.scope->show();
  // The Escape case depends on this object, which has to stay alive through the loop.
  EscapeBack escape(&f.router());
  // All cases share one fixture, so each has to bring the router back to this screen before the
  // next one opens its picker.
  const QString below = f.topScreen();
  struct Case {
    const char* name;
    std::function<void(LanguagePickerScreen*)> leave;
  } cases[] = {
      {"the bar's back arrow", [](LanguagePickerScreen* p) { p->findChild<QAbstractButton*>("appBarBack")->click(); }},
      {"Escape", [](LanguagePickerScreen* p) { QTest::keyClick(p, Qt::Key_Escape); }},
      {"the mouse's back button",
       [](LanguagePickerScreen* p) { clickWith(p->findChild<LanguageCard*>("languageCard_es"), Qt::BackButton); }},
  };
  for (const Case& c : cases) {
    // If leaving deletes the page, the pointer turns null and the comparisons after it do not
    // touch freed memory.
    QPointer<LanguagePickerScreen> picker = openPicker(f);
    ASSERT_TRUE(picker) << c.name;
    ASSERT_EQ(f.router().rootNavigator()->topPage(), picker.data()) << c.name;
    ASSERT_NE(picker->findChild<QAbstractButton*>("appBarBack"), nullptr) << c.name;
    // isVisibleTo asks whether the arrow would show once the picker does, so the answer does not
    // depend on the windows around it.
    EXPECT_TRUE(picker->findChild<QAbstractButton*>("appBarBack")->isVisibleTo(picker)) << c.name;
    c.leave(picker);
    processEvents();
    EXPECT_NE(f.router().rootNavigator()->topPage(), picker.data()) << c.name;
    EXPECT_EQ(f.topScreen(), below) << c.name;
    EXPECT_FALSE(f.store.containsKey("app_locale")) << c.name << ": leaving picks no language";
  }
}

TEST(LanguagePickerPageTest, OnlyThePrimaryButtonPicksAndThePickClosesThePage) {
  ShellFixture f;
  f.scope->show();
  QPointer<LanguagePickerScreen> picker = openPicker(f);
  ASSERT_TRUE(picker);
  auto* english = picker->findChild<LanguageCard*>("languageCard_en");
  // The buttons that must do nothing come first, while the page and the card are still there; the
  // left click closes the page and so has to be last.
  for (Qt::MouseButton other : {Qt::RightButton, Qt::MiddleButton}) {
    clickWith(english, other);
    processEvents();
    EXPECT_FALSE(f.store.containsKey("app_locale")) << "button " << int(other);
    EXPECT_EQ(f.router().rootNavigator()->topPage(), picker.data());
  }
  clickWith(english, Qt::LeftButton);
  processEvents();
  EXPECT_EQ(f.store.getString("app_locale"), QStringLiteral("en"));
  EXPECT_NE(f.router().rootNavigator()->topPage(), picker.data()) << "a pick closes the page";
}

// A location without a leading slash and one with two are both refused. No location at all is a
// normal start and must not lead to the error page.
TEST(StartLocationTest, ALocationThatIsNotAPathShowsTheRouteErrorPage) {
  struct Case {
    std::optional<QString> start;
    bool error;
  } cases[] = {{QStringLiteral("walls"), true},
               {QStringLiteral("//walls"), true},
               {QStringLiteral("/walls"), false},
               {std::nullopt, false}};
  for (const Case& c : cases) {
    // The location is set before the fixture is built, because the shell chooses its first page
    // while starting.
    setPlatformStartLocation(c.start);
    ShellFixture f;
    // The setting outlives the fixture. It is cleared before any check, since a failing ASSERT
    // returns at once and would leave it for the tests that follow.
    setPlatformStartLocation(std::nullopt);
    const std::string name = c.start.value_or("<none>").toStdString();
    ASSERT_NE(f.topPage(), nullptr) << name << ": the window is never empty";
    EXPECT_EQ(dynamic_cast<RouteErrorScreen*>(f.topPage()) != nullptr, c.error)
        << name << " shows " << f.topScreen().toStdString();
  }
}

TEST(ProgressAndEmptyStatesTest, TheSplashShowsASmallProgressCircleNotTheClimber) {
  SplashScreen splash;
  splash.resize(800, 600);
  auto* progress = splash.findChild<CircularProgressIndicator*>("splashProgress");
  // The checks below dereference the pointer, so a missing circle has to end the test here.
  ASSERT_NE(progress, nullptr);
  EXPECT_EQ(progress->size(), QSize(22, 22));
  EXPECT_DOUBLE_EQ(progress->strokeWidth(), 2.4);
  EXPECT_EQ(progress->colour(), QColor::fromRgba(kBrandBlue));
  EXPECT_EQ(splash.findChild<ClimberLoader*>(), nullptr);
}

TEST(ProgressAndEmptyStatesTest, TheEmptyStateMessageStands16BelowTheCircleAtEverySize) {
  const QSize sizes[] = {{800, 600}, {1360, 860}, {800, 1400}, {420, 300}};
  for (const QSize size : sizes) {
    QWidget page;
    auto* l = new QVBoxLayout(&page);
    l->setContentsMargins(0, 0, 0, 0);
    auto* empty = new DorvEmptyState(QStringLiteral("block"), QStringLiteral("Nobody is blocked."), {}, {}, &page);
    l->addWidget(empty, 1);
    page.resize(size);
    page.show();
    // The outer layout goes first because it gives the empty state its size; only then can the
    // inner layout place the circle and the message for that size.
    l->activate();
    empty->layout()->activate();
    const QWidget* circle = empty->findChild<QWidget*>("emptyCircle");
    const auto* message = empty->findChild<QLabel*>("emptyMessage");
    ASSERT_TRUE(circle && message);
    const std::string name = std::to_string(size.width()) + "x" + std::to_string(size.height());
    EXPECT_EQ(circle->size(), QSize(88, 88)) << name;
    // QRect::bottom() is top + height - 1, hence the extra 1. A circle from 100 with height 88 has
    // its bottom at 187, and a message starting at 204 gives 204 - 187 - 1 = 16.
    EXPECT_EQ(message->geometry().top() - circle->geometry().bottom() - 1, 16) << name;
    // A label stretched by its layout would be taller than its wrapped text needs and would push
    // the visible gap off 16; one pixel is allowed for rounding.
    EXPECT_LE(message->height(), message->heightForWidth(message->width()) + 1)
        << name << ": no empty room around the text";
    // The group is centred on the page.
    const int above = circle->geometry().top();
    // The same inclusive bottom edge needs the 1 here too. The tolerance of 2 covers an odd
    // remainder that cannot be split evenly.
    const int below = empty->height() - message->geometry().bottom() - 1;
    EXPECT_NEAR(above, below, 2) << name;
  }
}

TEST(SidePaddingTest, FollowsTheWidthOnEveryResize) {
  QWidget page;
  auto* column = new QVBoxLayout(&page);
  // Only the sides may change: the 12 above and the 100 below have to come through each resize as
  // set here.
  column->setContentsMargins(16, 12, 16, 100);
  new SidePadding(&page, column);
  page.show();
  struct Case {
    // The sides follow half of what is left beyond 1100, but never less than 16: 1400 gives 300 /
    // 2 = 150 and 1360 gives 130, while 1116 would give 8 and so stays at 16. The widths go up and
    // down, so a padding once widened has to shrink again.
    int width;
    int side;
  } cases[] = {{1400, 150}, {800, 16}, {1360, 130}, {1116, 16}, {1300, 100}};
  for (const Case& c : cases) {
    page.resize(c.width, 600);
    QCoreApplication::processEvents();
    EXPECT_EQ(column->contentsMargins(), QMargins(c.side, 12, c.side, 100)) << c.width;
  }
}

}  // namespace
}  // namespace dorv::core::test
