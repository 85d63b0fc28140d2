// Returns home after navigation errors (at most once in five seconds), popOrGo, the error hooks
// and the friendly error view in place of a page that throws.
#include <gtest/gtest.h>

#include "core/app/app_main.h"
#include "core/app/toolkit_errors.h"
#include "core/navigation/safe_navigation.h"
#include "core/widgets/friendly_error_widget.h"
#include "core/widgets/transitional_screens.h"

#include <QPushButton>
#include <QToolButton>
#include "tests/core/app/shell_fixture.h"

namespace dorv::core::test {
namespace {

using namespace std::chrono_literals;

// AppRecovery and the frame hooks are process-wide, so the fixture installs its own and puts
// things back afterwards. Returns home are only counted in homes. Time comes from the fake
// scheduler, and the end of a frame comes when a test asks for it.
class AppRecoveryTest : public ::testing::Test {
 protected:
  AppRecoveryTest() : useScheduler(fake) {
    previousHooks = platform::async::setFrameHooks(&frames);
    AppRecovery::resetForTests();
    // The second argument identifies the owner, and the destructor clears the hook with the same
    // pointer.
    AppRecovery::setResetHook([this] { ++homes; }, this);
  }
  ~AppRecoveryTest() override {
    // The hook captures this and the frame hooks point at a member, so both must be gone before
    // the fixture's members are destroyed.
    AppRecovery::clearResetHook(this);
    AppRecovery::resetForTests();
    platform::async::setFrameHooks(previousHooks);
  }
  // Ends the frame as well, because the return home waits for that; homes can be checked right
  // after the call.
  void error(const char* text) {
    AppRecovery::recoverFromNavigationError(std::make_exception_ptr(std::runtime_error(text)));
    frames.endFrame();
  }

  platform::async::FakeScheduler fake;
  platform::async::ScopedDefaultScheduler useScheduler;
  platform::async::ManualFrameHooks frames;
  platform::async::FrameHooks* previousHooks = nullptr;
  int homes = 0;
};

TEST_F(AppRecoveryTest, ReturnsHomeAtMostOnceInFiveSeconds) {
  error("Duplicate page key");
  EXPECT_EQ(homes, 1);
  fake.advance(4900ms);
  error("Duplicate page key");
  EXPECT_EQ(homes, 1) << "4.9 s after the first";
  // 4900 + 100 ms makes five seconds since the first return. The report ignored at 4.9 s must not
  // restart the wait, or this one would come only 0.1 s later and be ignored too.
  fake.advance(100ms);
  error("Duplicate page key");
  EXPECT_EQ(homes, 2) << "5 s after the first";
}

TEST_F(AppRecoveryTest, OnlyNavigationWordsCount) {
  // Matching is by case-sensitive words: "Navigator error" counts, "a navigator" does not.
  const struct {
    const char* text;
    bool navigation;
  } cases[] = {
      {"Navigator error (Router): nothing to pop", true},
      {"a navigator in lower case", false},
      {"_history is empty", true},
      {"GlobalKey used twice", true},
      {"duplicate in lower case", false},
      {"timed out after 4000 ms", false},
  };
  for (const auto& c : cases) EXPECT_EQ(AppRecovery::isNavigationErrorText(c.text), c.navigation) << c.text;
  error("a navigator in lower case");
  EXPECT_EQ(homes, 0);
}

TEST_F(AppRecoveryTest, TheReturnHomeWaitsForTheEndOfTheFrame) {
  // Calls the function directly, because error() would end the frame and hide the waiting step.
  AppRecovery::recoverFromNavigationError(std::make_exception_ptr(std::runtime_error("Navigator error")));
  EXPECT_EQ(homes, 0);
  frames.endFrame();
  EXPECT_EQ(homes, 1);
}

TEST_F(AppRecoveryTest, UncaughtErrorsAreRecordedAsFatalAndChangeNothingElse) {
  installErrorHooks();
  platform::async::reportUncaughtError(std::make_exception_ptr(std::runtime_error("disk full")));
  frames.endFrame();
  const std::optional<QJsonObject> report = CrashReporter::instance().lastReport();
  ASSERT_TRUE(report);
  EXPECT_EQ(report->value("message").toString(), "disk full");
  EXPECT_EQ(report->value("kind").toString(), "uncaught_error");
  EXPECT_TRUE(report->value("fatal").toBool());
  EXPECT_EQ(homes, 0);
  // The same hook also sends navigation errors home: this text contains "Navigator", "disk full"
  // has no such word.
  platform::async::reportUncaughtError(std::make_exception_ptr(std::runtime_error("Navigator error (Router): gone")));
  frames.endFrame();
  EXPECT_EQ(homes, 1);
  // The handlers are global and would otherwise stay installed for later tests.
  platform::async::setUncaughtErrorHandler({});
  setToolkitErrorHandler({});
}

TEST(SafeNavigationTest, PopOrGoGoesBackOrToTheFallback) {
  ShellFixture f;
  // go() leaves no page underneath, so popOrGo takes the fallback, which is "/home" unless another
  // is passed. After push() there is a page to return to, and the last case pops back to "/walls".
  f.router().go("/users/u1");
  SafeNavigation::popOrGo(f.topPage());
  EXPECT_EQ(f.router().location(), "/home");
  f.router().go("/users/u1");
  SafeNavigation::popOrGo(f.topPage(), "/walls");
  EXPECT_EQ(f.router().location(), "/walls");
  f.router().push("/walls/w1");
  SafeNavigation::popOrGo(f.topPage());
  EXPECT_EQ(f.router().location(), "/walls");
}

TEST(SafeNavigationTest, BackOnTheNotAvailablePageOpenedByUrlGoesHome) {
  // A join link that does not parse shows the not-available page.
  ScreenRegistry::add("CompJoinLinkScreen",
                      [](const ScreenArguments&) -> QWidget* { return new NotAvailableScaffold; });
  {
    // The inner block destroys the shell before the screen is removed from the static registry.
    ShellFixture f;
    f.router().go("/comp/not-a-token");
    auto* back = f.topPage()->findChild<QToolButton*>("notAvailableBack");
    ASSERT_NE(back, nullptr);
    back->click();
    EXPECT_EQ(f.router().location(), "/home");
  }
  ScreenRegistry::remove("CompJoinLinkScreen");
}

TEST(ToolkitErrorsTest, APageThatThrowsIsReplacedByTheFriendlyErrorView) {
  QStringList reported;
  // The handler holds a reference to the local list, so it has to be cleared before the test
  // returns.
  setToolkitErrorHandler([&reported](std::exception_ptr, const QString& details) { reported << details; });
  ScreenRegistry::add("UsersScreen",
                      [](const ScreenArguments&) -> QWidget* { throw std::runtime_error("broken list"); });
  {
    ShellFixture f;
    f.router().go("/users");
    // The error view is the page itself, not a child of it; the cast gives null for another kind
    // of page.
    auto* view = dynamic_cast<FriendlyErrorWidget*>(f.topPage());
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->details().contains("broken list"));
    ASSERT_EQ(reported.size(), 1);
    f.router().go("/feedback");
    EXPECT_EQ(f.topScreen(), "FeedbackScreen") << "the rest of the application stays usable";
    // The counter belongs to a shared instance, so only the difference is checked.
    const int before = AppRecovery::instance().restarts();
    // The old view belonged to the page left by going to "/feedback". Opening "/users" throws
    // again and builds a new view, so the retry button is looked up afresh.
    view = nullptr;
    f.router().go("/users");
    f.topPage()->findChild<QPushButton*>("friendlyErrorRetry")->click();
    EXPECT_EQ(AppRecovery::instance().restarts(), before + 1);
  }
  ScreenRegistry::remove("UsersScreen");
  setToolkitErrorHandler({});
}

}  // namespace
}  // namespace dorv::core::test
