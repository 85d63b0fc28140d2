// Exceptions thrown while Qt delivers events (a click, a paint, a queued slot, a timer) reach the
// crash reporter through the error hooks start-up installs, navigation recovery runs for the
// navigation errors among them, and the program goes on.
#include <gtest/gtest.h>

#include <QJsonObject>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include "core/app/app_main.h"
#include "core/app/toolkit_errors.h"
#include "core/diagnostics/crash_reporter.h"
#include "core/navigation/app_recovery.h"
#include "platform/async/fake_scheduler.h"
#include "platform/async/frame_hooks.h"
#include "platform/async/task.h"

namespace dorv::core {
namespace {

// Throws what it is told to from its click or its paint.
class ThrowingWidget : public QWidget {
 public:
  std::function<void()> onClick;
  std::function<void()> onPaint;
  int clicks = 0;

 protected:
  void mouseReleaseEvent(QMouseEvent*) override {
    // Counted before the callback can throw, so clicks shows that the event arrived even when the
    // handler fails.
    ++clicks;
    if (onClick) onClick();
  }
  void paintEvent(QPaintEvent*) override {
    // The painter is a local object, so unwinding from a throwing onPaint still ends the painting
    // on this widget.
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    if (onPaint) onPaint();
  }
};

class EventErrorsTest : public ::testing::Test {
 protected:
  // Puts the process-wide hooks in place before the window is shown, so its first events already
  // run under them. Whatever is set here is global state that the destructor has to take back.
  EventErrorsTest() : useScheduler(fake) {
    previousHooks = platform::async::setFrameHooks(&frames);
    AppRecovery::resetForTests();
    // Counts the returns to home instead of navigating; this serves as the key by which the
    // destructor removes the hook.
    AppRecovery::setResetHook([this] { ++homes; }, this);
    installErrorHooks();  // as start-up does
    window.resize(300, 200);
    auto* layout = new QVBoxLayout(&window);
    // The layout hands both widgets to the window as their parent, so the window deletes them and
    // the raw pointers own nothing.
    layout->addWidget(widget = new ThrowingWidget);
    widget->setObjectName("thrower");
    layout->addWidget(other = new QPushButton("other"));
    window.show();
    // The window has to be shown before a test clicks, since click() goes through its native
    // window handle.
    QCoreApplication::processEvents();
  }
  // Removes the error hooks while the window still exists, then the reset hook, which captures
  // this fixture. The previous frame hooks return last, because frames is a member and must not
  // stay registered after its end.
  ~EventErrorsTest() override {
    removeEventErrorGuard();
    platform::async::setUncaughtErrorHandler({});
    setToolkitErrorHandler({});
    AppRecovery::clearResetHook(this);
    AppRecovery::resetForTests();
    platform::async::setFrameHooks(previousHooks);
  }
  std::optional<QJsonObject> report() const { return CrashReporter::instance().lastReport(); }
  // A click as the window system delivers it (through the window, not straight to the widget).
  void click(QWidget* target) {
    // The centre of the target is converted to window coordinates, as the click is aimed at the
    // window and Qt finds the widget under it.
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, target->mapTo(&window, target->rect().center()));
  }

  platform::async::FakeScheduler fake;
  platform::async::ScopedDefaultScheduler useScheduler;
  platform::async::ManualFrameHooks frames;
  platform::async::FrameHooks* previousHooks = nullptr;
  int homes = 0;
  QWidget window;
  ThrowingWidget* widget = nullptr;
  QPushButton* other = nullptr;
};

TEST_F(EventErrorsTest, AClickThatThrowsIsReportedAndNavigationRecoveryRuns) {
  widget->onClick = [] { throw std::runtime_error("Navigator error (Router): the page is gone"); };
  click(widget);
  // The test ends the frame by hand, so work put off until then has run before the checks.
  frames.endFrame();
  EXPECT_EQ(widget->clicks, 1);
  const std::optional<QJsonObject> r = report();
  ASSERT_TRUE(r) << "the click's error reached the crash reporter";
  EXPECT_EQ(r->value("message").toString(), "Navigator error (Router): the page is gone");
  EXPECT_EQ(r->value("kind").toString(), "widget_error");
  EXPECT_FALSE(r->value("fatal").toBool());
  // The context names both the event type and the receiving object, which is why the fixture gives
  // the widget an object name.
  EXPECT_TRUE(r->value("context").toString().contains("MouseButtonRelease"))
      << r->value("context").toString().toStdString();
  EXPECT_TRUE(r->value("context").toString().contains("thrower"));
  EXPECT_EQ(homes, 1) << "a navigation error returns home";

  // The program goes on: other widgets still get their clicks, and so does this one.
  int pressed = 0;
  QObject::connect(other, &QPushButton::clicked, [&pressed] { ++pressed; });
  click(other);
  EXPECT_EQ(pressed, 1);
  // Without the callback the same widget takes a second click normally, so the earlier exception
  // has not cut it off from its events.
  widget->onClick = nullptr;
  click(widget);
  EXPECT_EQ(widget->clicks, 2);
}

TEST_F(EventErrorsTest, PaintsSlotsAndTimersThatThrowAreReportedToo) {
  struct Case {
    const char* name;
    std::function<void(ThrowingWidget*)> provoke;
    const char* message;
    const char* eventName;
  };
  // Each row throws another exception type with its own message. The reporter hands out the last
  // report, so the distinct text shows that it belongs to this case and not to the one before.
  const Case cases[] = {
      {"paint",
       [](ThrowingWidget* w) {
         w->onPaint = [] { throw std::logic_error("the paint failed"); };
         // repaint() paints at once, inside this call. The exception is caught during event
         // delivery, so control comes back here and the callback is cleared before a later paint
         // could throw again.
         w->repaint();
         w->onPaint = nullptr;
       },
       "the paint failed", "Paint"},
      {"queued slot",
       [](ThrowingWidget* w) {
         // A queued call runs only when events are processed; Qt delivers it to the widget as a
         // MetaCall event, the name expected in the context.
         QMetaObject::invokeMethod(
             w, [] { throw std::out_of_range("the slot failed"); }, Qt::QueuedConnection);
         QCoreApplication::processEvents();
       },
       "the slot failed", "MetaCall"},
      {"timer callback",
       [](ThrowingWidget* w) {
         QTimer::singleShot(0, w, [] { throw std::invalid_argument("the timer failed"); });
         QCoreApplication::processEvents();
       },
       "the timer failed", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.provoke(widget);
    frames.endFrame();
    const std::optional<QJsonObject> r = report();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->value("message").toString(), QString::fromLatin1(c.message));
    EXPECT_EQ(r->value("kind").toString(), "widget_error");
    EXPECT_TRUE(r->value("context").toString().contains(QString::fromLatin1(c.eventName)));
  }
  // Recovery depends on the message: the click test speaks of a navigator error and counts one
  // return home, these three messages do not and count none.
  EXPECT_EQ(homes, 0) << "errors without navigation words change nothing on screen";
  EXPECT_TRUE(window.isVisible());
}

}  // namespace
}  // namespace dorv::core
