// The transitional screens, the tap breadcrumbs of the application root, the sign-out screen and
// the start-up error screen; the screens are also rendered to PNG to be looked at.
#include <gtest/gtest.h>
#include "dorv/test_paths.h"

#include <QLabel>
#include <QMouseEvent>
#include <QEasingCurve>
#include <QPushButton>
#include <QTest>

#include "core/app/dorv_app.h"
#include "core/app/startup_error_screen.h"
#include "core/navigation/safe_navigation.h"
#include "core/assets/assets.h"
#include "core/widgets/logo_view.h"
#include "core/widgets/transitional_screens.h"
#include "platform/async/completer.h"
#include "tests/core/app/shell_fixture.h"
#include "tests/support/fake_time.h"
#include "tests/support/render.h"

namespace dorv::core::test {
namespace {

// Points the process-wide asset directory at the source tree for the length of a scope and puts
// the former one back at its end, also when a failed ASSERT leaves the scope early.
class AssetsFromSource {
 public:
  // The initialiser reads the old directory before the body replaces it; the other way round there
  // would be nothing to restore.
  AssetsFromSource() : previous_(assetDirectory()) { setAssetDirectory(QStringLiteral(DORV_SOURCE_DIR "/assets")); }
  ~AssetsFromSource() { setAssetDirectory(previous_); }

 private:
  QString previous_;
};

TEST(ShellWidgetsTest, SplashShowsTheLogoOrAnEmptySquare) {
  {
    // Declared before the splash, so the splash is destroyed first and has the real assets for its
    // whole life.
    AssetsFromSource assets;
    SplashScreen splash;
    auto* logo = splash.findChild<LogoView*>("splashLogo");
    ASSERT_NE(logo, nullptr);
    EXPECT_TRUE(logo->hasImage());
    EXPECT_EQ(logo->size(), QSize(96, 96));
    EXPECT_FALSE(dorv::test::renderToPng(&splash, "splash_screen", 400, 700).isEmpty());
  }
  // Without an image the logo view keeps its 96 by 96 square, so the rest of the splash stands
  // where it would with the logo.
  setAssetDirectory(QStringLiteral("/nonexistent"));
  SplashScreen missing;
  EXPECT_FALSE(missing.findChild<LogoView*>("splashLogo")->hasImage());
  EXPECT_EQ(missing.findChild<LogoView*>("splashLogo")->size(), QSize(96, 96));
  // The setting is shared by the process, so the nonexistent directory must not stay behind for
  // later tests.
  setAssetDirectory({});
}

TEST(ShellWidgetsTest, RouteErrorScreenGoesHome) {
  ShellFixture f;
  f.router().go("/nowhere");
  auto* home = f.topPage()->findChild<QPushButton*>("routeErrorHome");
  ASSERT_NE(home, nullptr);
  // Rendered before the click, since the click leaves this page.
  EXPECT_FALSE(dorv::test::renderToPng(f.scope.get(), "route_error_screen", 400, 700).isEmpty());
  home->click();
  EXPECT_EQ(f.router().location(), "/home");
}

TEST(ShellWidgetsTest, GoneScreenShowsTheSecondaryButtonOnlyWithLabelAndAction) {
  int primary = 0;
  // A label without an action and an action without a label both give no button; only the two
  // together do.
  const struct {
    std::optional<QString> label;
    bool withAction;
    bool shown;
  } cases[] = {
      {std::nullopt, true, false}, {QStringLiteral("Home"), false, false}, {QStringLiteral("Home"), true, true}};
  for (const auto& c : cases) {
    GoneScreen::Options options{
        "Route removed", "The author deleted it.", "Back", [&primary] { ++primary; }, c.label, {}};
    // The action has to be set before the options are moved into the screen on the next step.
    if (c.withAction) options.onSecondary = [] {};
    GoneScreen gone(std::move(options));
    EXPECT_EQ(gone.findChild<QPushButton*>("goneSecondary") != nullptr, c.shown);
    if (c.shown) {
      EXPECT_FALSE(dorv::test::renderToPng(&gone, "gone_screen", 400, 700).isEmpty());
    }
    gone.findChild<QPushButton*>("gonePrimary")->click();
  }
  // The counter is shared by the three cases, so each screen's primary button ran its action
  // exactly once, with or without a secondary one.
  EXPECT_EQ(primary, 3);
}

// The entrance runs on the animation driver: its manual clock steps it, its switch skips it.
TEST(ShellWidgetsTest, GoneScreenEntersOnTheAnimationDriversClock) {
  struct Case {
    const char* name;
    bool animationsEnabled;
    int stepMs;  // a whole number of 16 ms frames
    qreal afterShow;
    qreal afterStep;
  };
  // OutBack runs past its end value and returns. At 160 of 650 ms it gives about 0.81, at 320 ms
  // about 1.085, so entrance() must not be clamped to 1; after 800 ms the animation is over and
  // rests at 1.
  const QEasingCurve curve(QEasingCurve::OutBack);
  const Case cases[] = {
      {"a quarter in", true, 160, 0.0, curve.valueForProgress(160.0 / 650)},
      {"half way (overshooting)", true, 320, 0.0, curve.valueForProgress(320.0 / 650)},
      {"past the end", true, 800, 0.0, 1.0},
      {"animations off", false, 0, 1.0, 1.0},
  };
  for (const Case& c : cases) {
    // The fake clock is in place before the screen exists and is destroyed after it, so the
    // entrance never runs on real time.
    dorv::test::FakeTime time(c.animationsEnabled);
    GoneScreen gone(GoneScreen::Options{"Route removed", "The author deleted it.", "Back", [] {}, {}, {}});
    gone.resize(400, 700);
    gone.show();
    // With animations on nothing has moved until the clock does; with them off the screen is in
    // its final state as soon as it is shown.
    EXPECT_DOUBLE_EQ(gone.entrance(), c.afterShow) << c.name;
    time.advance(std::chrono::milliseconds(c.stepMs));
    EXPECT_NEAR(gone.entrance(), c.afterStep, 1e-9) << c.name;
  }
}

TEST(ShellWidgetsTest, ATapLeavesABreadcrumbInWholePixels) {
  // Halves round away from zero: 10.5 becomes 11, 2.5 becomes 3 and -1.5 becomes -2, while 0.49
  // falls to 0.
  const struct {
    QPointF at;
    const char* text;
  } cases[] = {{{10.5, 20.4}, "11,20"}, {{0.49, 2.5}, "0,3"}, {{-1.5, 7.6}, "-2,8"}};
  for (const auto& c : cases) EXPECT_EQ(TapBreadcrumbs::textFor(c.at), c.text);

  QWidget area;
  area.resize(200, 200);
  // It is built on the area while the events below go to the button inside it, so a press sent to
  // a child has to be noticed too.
  new TapBreadcrumbs(&area);
  auto* button = new QPushButton("x", &area);
  button->setGeometry(0, 0, 100, 100);
  int clicks = 0;
  QObject::connect(button, &QPushButton::clicked, [&clicks] { ++clicks; });
  area.show();
  // The reporter is one instance for the process and may already hold crumbs from other tests, so
  // only the growth is checked.
  const qsizetype crumbsBefore = CrashReporter::instance().breadcrumbs().size();
  // The button sits at 0,0 of the area, so this point is the same in the coordinates of both.
  const QPointF at(10.5, 20.4);
  QMouseEvent press(QEvent::MouseButtonPress, at, button->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  // A release names the button let go but reports no button as still held, as a real mouse event
  // does.
  QMouseEvent release(QEvent::MouseButtonRelease, at, button->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(button, &press);
  QApplication::sendEvent(button, &release);
  const QStringList& crumbs = CrashReporter::instance().breadcrumbs();
  // The list has an upper limit: once it is full, a new crumb leaves the size unchanged.
  ASSERT_EQ(crumbs.size(), std::min<qsizetype>(crumbsBefore + 1, CrashReporter::kMaxBreadcrumbs));
  EXPECT_TRUE(crumbs.last().endsWith(" tap: 11,20")) << crumbs.last().toStdString();
  EXPECT_EQ(clicks, 1) << "the tap still reaches the control";
}

TEST(ShellWidgetsTest, SignOutScreenStaysWhileTheSignOutRuns) {
  ShellFixture f;
  f.router().go("/users/u1");
  // The sign-out hangs on this completer, so the test decides when it ends and how.
  platform::async::Completer<void> done;
  bool failed = false;
  // The coroutine reads its captures through the lambda object, which therefore needs a name and
  // has to outlive the coroutine; a temporary would be gone at the first suspension.
  auto run = [&]() -> platform::async::Task<void> {
    try {
      co_await signOutWithScreen(f.topPage(), [&]() -> platform::async::Task<void> { co_await done.future(); });
    } catch (const std::exception&) {
      // The error of the sign-out has to pass through signOutWithScreen to its caller.
      failed = true;
    }
  };
  platform::async::detach(run());
  processEvents();
  EXPECT_EQ(f.router().rootNavigator()->topPage()->objectName(), "signingOutScreen");
  EXPECT_FALSE(f.router().maybePop()) << "the back action cannot leave it";
  {
    AssetsFromSource assets;
    // A separate screen is used for the picture, so the one on the router is not resized or
    // disturbed.
    SigningOutScreen look;
    EXPECT_FALSE(dorv::test::renderToPng(&look, "signing_out_screen", 400, 700).isEmpty());
  }
  // A failed sign-out removes the screen and shows the page from which it began.
  done.completeError(std::runtime_error("offline"));
  processEvents();
  EXPECT_TRUE(failed);
  EXPECT_EQ(f.topScreen(), "UserProfileScreen");
}

TEST(ShellWidgetsTest, StartupErrorScreenSaysWhy) {
  StartupErrorScreen screen("cannot read /data/preferences.json: permission denied");
  auto* reason = screen.findChild<QLabel*>("startupErrorReason");
  ASSERT_NE(reason, nullptr);
  EXPECT_TRUE(reason->text().contains("permission denied"));
  EXPECT_NE(screen.findChild<QPushButton*>("startupErrorQuit"), nullptr);
  EXPECT_FALSE(dorv::test::renderToPng(&screen, "startup_error_screen", 400, 600).isEmpty());
}

}  // namespace
}  // namespace dorv::core::test
