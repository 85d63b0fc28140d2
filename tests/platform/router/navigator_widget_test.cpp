/*
 * Tests the navigator as a real, shown widget: which page is visible, who has the focus, what is
 * painted and when pages are deleted. Tests push and pop through the router and then look at the
 * root navigator or the top page. Transitions follow the harness's control: in manual mode time
 * moves only when a test advances it, so single frames can be checked, while instant mode skips
 * them and animated mode uses the real timer. Popped pages and barriers are deleted later, so
 * tests that check for this send the deferred deletes themselves.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

#include "platform/router/shared_element.h"
#include "tests/platform/router/router_fixture.h"
#include "tests/support/render.h"

namespace dorv::platform::router {
namespace {

using test::RouterHarness;
using test::TestPage;

// The see-through kind of page: a black barrier at alpha 0x8A; fades in linearly while it grows
// from 0.94 along an ease-out cubic, 300 ms each way.
PageTransition seeThrough() {
  PageTransition transition;
  transition.forwardMs = transition.reverseMs = 300;
  // The default curve is linear, so opacity equals the share of time passed: 150 of 300 ms gives
  // 0.5.
  transition.fade = TransitionCurve{};
  transition.scale =
      PageTransition::Scale{0.94, {QEasingCurve(QEasingCurve::OutCubic), QEasingCurve(QEasingCurve::OutCubic)}};
  transition.opaque = false;
  transition.barrierColor = QColor(0, 0, 0, 0x8A);
  return transition;
}

// A plain coloured page, optionally with a tagged child at a fixed place.
class ColourPage : public QWidget {
 public:
  ColourPage(QColor colour, QRect elementPlace = {}, QString tag = {}) {
    // A plain child widget does not paint its own background unless told to, and the pixel checks
    // need solid colours.
    setAutoFillBackground(true);
    auto palette = this->palette();
    palette.setColor(QPalette::Window, colour);
    setPalette(palette);
    if (!tag.isEmpty()) {
      element = new QWidget(this);
      element->setAutoFillBackground(true);
      auto red = element->palette();
      red.setColor(QPalette::Window, Qt::red);
      element->setPalette(red);
      element->setGeometry(elementPlace);
      setSharedElementTag(element, tag);
    }
  }
  // Stays null for a page built without a tag; otherwise the page owns it as its child.
  QWidget* element = nullptr;
};

// /list and /wall share the tag "wall-w1" at different places, while /other has the same rectangle
// as /wall under another tag. Whether an element flies can therefore depend only on the tag.
RouterConfig widgetRoutes() {
  RouterConfig config;
  config.initialLocation = "/list";
  config.routes.push_back(Route{.path = "/list", .builder = [](const RouteState&) -> QWidget* {
                                  return new ColourPage(Qt::white, QRect(10, 10, 50, 50), "wall-w1");
                                }});
  config.routes.push_back(Route{.path = "/wall", .builder = [](const RouteState&) -> QWidget* {
                                  return new ColourPage(Qt::white, QRect(0, 0, 400, 160), "wall-w1");
                                }});
  config.routes.push_back(Route{.path = "/other", .builder = [](const RouteState&) -> QWidget* {
                                  return new ColourPage(Qt::white, QRect(0, 0, 400, 160), "wall-w2");
                                }});
  config.routes.push_back(
      Route{.path = "/fade", .builder = test::testPage(), .transition = PageTransition::fadeIn(300, 300)});
  config.routes.push_back(Route{.path = "/friend", .builder = test::testPage(), .transition = seeThrough()});
  return config;
}

// Visibility, focus and grabbed images mean little for a window that was never shown, so the
// navigator is shown and made active before a test starts.
struct ShownHarness : RouterHarness {
  explicit ShownHarness(RouterConfig config = {}) : RouterHarness(std::move(config)) {
    router->rootNavigator()->show();
    QApplication::setActiveWindow(router->rootNavigator());
    QApplication::processEvents();
  }
};

TEST(NavigatorWidget, PushShowsThePageOverThePreviousOne) {
  ShownHarness h;
  auto* navigator = h.router->rootNavigator();
  auto* shellPage = navigator->topPage();
  h.router->push("/users/u1");
  auto* page = h.top();
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(page->isVisible());
  EXPECT_EQ(page->geometry(), navigator->rect());
  EXPECT_FALSE(shellPage->isVisible()) << "an opaque page hides the page below it";
  // The hit may be the page or any widget inside it; either way the click does not reach the page
  // below.
  auto* hit = navigator->childAt(200, 300);
  EXPECT_TRUE(hit == page || page->isAncestorOf(hit)) << "the pushed page takes the clicks";
}

TEST(NavigatorWidget, PageBelowATabCoversTheShell) {
  ShownHarness h;
  h.router->shell()->goBranch(1);
  // The shell is itself a page of the root navigator and holds the tabs, whereas top() gives the
  // page inside the current tab. The push covers the first and has to leave the second as it was.
  auto* shellPage = h.router->rootNavigator()->topPage();
  auto* wallsTab = h.top();
  wallsTab->field->setText("scrolled here");
  h.router->push("/walls/w1");
  EXPECT_FALSE(shellPage->isVisible()) << "the shell and its bar are covered";
  EXPECT_TRUE(h.top()->isVisible());
  EXPECT_EQ(h.router->currentNavigator(), h.router->rootNavigator());
  h.router->pop();
  EXPECT_TRUE(shellPage->isVisible());
  EXPECT_EQ(h.top(), wallsTab);
  EXPECT_EQ(wallsTab->field->text(), "scrolled here");
}

TEST(NavigatorWidget, PopReturnsToThePreviousPageWithItsState) {
  ShownHarness h;
  h.router->push("/users/u1");
  auto* first = h.top();
  auto* second = new QLineEdit(first);
  // With three fields the focused one is in the middle, so a navigator that simply focused the
  // first or last field would not pass.
  auto* third = new QLineEdit(first);
  first->layout()->addWidget(second);
  first->layout()->addWidget(third);
  second->show();
  third->show();
  first->field->setText("half-typed name");
  second->setFocus();
  QTest::keyClicks(second, "where the cursor was");
  h.router->push("/users/u1/followers");
  EXPECT_FALSE(first->isVisible());
  // Moves the focus away on the upper page, so that finding it on `second` later means it was
  // given back.
  h.top()->field->setFocus();
  h.router->pop();
  EXPECT_EQ(h.top(), first);
  EXPECT_TRUE(first->isVisible());
  EXPECT_EQ(first->field->text(), "half-typed name");
  EXPECT_EQ(second->text(), "where the cursor was");
  EXPECT_EQ(QApplication::focusWidget(), second) << "the field that had the focus gets it back";
}

TEST(NavigatorWidget, SeeThroughPageLeavesThePreviousPageVisibleBehindItsBarrier) {
  ShownHarness h(widgetRoutes());
  auto* navigator = h.router->rootNavigator();
  auto* below = navigator->topPage();
  h.router->push("/friend");
  auto* page = navigator->topPage();
  EXPECT_TRUE(below->isVisible());
  EXPECT_TRUE(page->isVisible());
  auto* barrier = navigator->findChild<QWidget*>("navigatorBarrier");
  ASSERT_NE(barrier, nullptr);
  EXPECT_TRUE(barrier->isVisible());
  // Qt keeps sibling widgets in stacking order with the topmost last, so index order tells that
  // the barrier lies between the two pages.
  const auto order = navigator->children();
  EXPECT_LT(order.indexOf(below), order.indexOf(barrier));
  EXPECT_LT(order.indexOf(barrier), order.indexOf(page));
  h.router->pop();
  EXPECT_FALSE(below->isHidden());
  // The barrier goes with its page, once the pop's own event is over.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(navigator->findChild<QWidget*>("navigatorBarrier"), nullptr);
}

// Each row pushes a page, stops part of the way in, lets it finish and then pops it with the same
// step. Time moves only by the given steps, so opacity, scale and barrier can be compared with
// computed values.
TEST(NavigatorWidget, TransitionsStepByHand) {
  struct Case {
    const char* name;
    QString location;
    int stepMs;
    qreal opacity;  // after one step in
    qreal scale;
    qreal barrier;
  };
  // Ease-out cubic is 1 - (1 - t)^3. At half time that is 0.875, so the scale is 0.94 + 0.06 *
  // 0.875 = 0.9925; at a quarter it is 0.578125, which gives about 0.9747. Fade and barrier are
  // linear and stay at 0.5 and 0.25.
  const Case cases[] = {
      {"fade, halfway", "/fade", 150, 0.5, 1.0, 0.5},
      {"see-through, halfway", "/friend", 150, 0.5,
       0.94 + 0.06 * QEasingCurve(QEasingCurve::OutCubic).valueForProgress(0.5), 0.5},
      {"see-through, a quarter", "/friend", 75, 0.25,
       0.94 + 0.06 * QEasingCurve(QEasingCurve::OutCubic).valueForProgress(0.25), 0.25},
  };
  for (const auto& c : cases) {
    ShownHarness h(widgetRoutes());
    h.transitions->setMode(TransitionControl::Mode::Manual);
    auto* navigator = h.router->rootNavigator();
    h.router->push(c.location);
    ASSERT_TRUE(navigator->isTransitioning()) << c.name;
    EXPECT_DOUBLE_EQ(navigator->currentFrame().opacity, 0.0) << c.name;
    h.transitions->advance(c.stepMs);
    const auto frame = navigator->currentFrame();
    EXPECT_NEAR(frame.opacity, c.opacity, 1e-6) << c.name;
    EXPECT_NEAR(frame.scale, c.scale, 1e-6) << c.name;
    EXPECT_NEAR(frame.barrier, c.barrier, 1e-6) << c.name;
    // More than the time left (75 + 300 is past 300), so this also covers a step that overshoots
    // the end.
    h.transitions->advance(300);
    EXPECT_FALSE(navigator->isTransitioning()) << c.name;

    // Going back runs the other way and ends with the page gone.
    h.router->pop();
    ASSERT_TRUE(navigator->isTransitioning()) << c.name;
    EXPECT_DOUBLE_EQ(navigator->currentFrame().opacity, 1.0) << c.name;
    h.transitions->advance(c.stepMs);
    // The way out starts fully opaque and loses what the way in had gained: after 75 ms the
    // opacity is 1 - 0.25 = 0.75.
    EXPECT_NEAR(navigator->currentFrame().opacity, 1.0 - c.opacity, 1e-6) << c.name;
    h.transitions->finishAll();
    EXPECT_FALSE(navigator->isTransitioning()) << c.name;
    EXPECT_EQ(h.router->location(), "/list") << c.name;
  }
}

TEST(NavigatorWidget, TabRootsAndInstantModeDoNotAnimate) {
  ShownHarness h;
  // Manual mode makes the check meaningful: a transition that had started would still be running,
  // since nothing advances it.
  h.transitions->setMode(TransitionControl::Mode::Manual);
  h.router->shell()->goBranch(1);
  EXPECT_FALSE(h.router->currentNavigator()->isTransitioning());
  h.transitions->setMode(TransitionControl::Mode::Instant);
  h.router->push("/users/u1");
  EXPECT_FALSE(h.router->rootNavigator()->isTransitioning());
}

// Flights are checked by tag and by pixel. The list card is 50 x 50 at (10, 10) and the wall's
// element 400 x 160 at (0, 0), so points inside only one of them tell where the red element is
// painted.
TEST(NavigatorWidget, SharedElementFliesBetweenTaggedWidgets) {
  ShownHarness h(widgetRoutes());
  h.transitions->setMode(TransitionControl::Mode::Manual);
  auto* navigator = h.router->rootNavigator();

  h.router->push("/other");
  EXPECT_TRUE(navigator->flyingTags().isEmpty()) << "different tags do not fly";
  h.transitions->finishAll();
  h.router->pop();
  // The way back is ended as well, so that the next push starts from a list page at rest.
  h.transitions->finishAll();

  h.router->push("/wall");
  EXPECT_EQ(navigator->flyingTags(), QStringList({"wall-w1"}));
  // At the start the element is where the list card had it, and nowhere else.
  auto image = navigator->grab().toImage();
  // Grabbed images are in device pixels, so each widget position is multiplied by the ratio before
  // it is looked up.
  const auto dpr = image.devicePixelRatio();
  // (35, 35) is the centre of the list card; (300, 100) belongs only to the final place and must
  // not be red yet.
  EXPECT_EQ(image.pixelColor(QPoint(35, 35) * dpr), QColor(Qt::red));
  EXPECT_NE(image.pixelColor(QPoint(300, 100) * dpr), QColor(Qt::red));
  dorv::test::renderToPng(navigator, "router-flight-start");

  // Halfway (InOutCubic: 0.5) it covers the middle of both places.
  h.transitions->advance(100);
  image = navigator->grab().toImage();
  // The mean of both rectangles is 225 x 105 at (5, 5). (150, 50) is inside it but outside the
  // list card, and (380, 150) is inside the final place only, so neither end position would pass.
  EXPECT_EQ(image.pixelColor(QPoint(150, 50) * dpr), QColor(Qt::red));
  EXPECT_NE(image.pixelColor(QPoint(380, 150) * dpr), QColor(Qt::red));

  h.transitions->finishAll();
  EXPECT_TRUE(navigator->flyingTags().isEmpty());
  image = navigator->grab().toImage();
  EXPECT_EQ(image.pixelColor(QPoint(300, 100) * dpr), QColor(Qt::red));
  // The element ends at a height of 160, so (300, 300) shows the page's white background.
  EXPECT_NE(image.pixelColor(QPoint(300, 300) * dpr), QColor(Qt::red));

  // And back again on pop.
  h.router->pop();
  EXPECT_EQ(navigator->flyingTags(), QStringList({"wall-w1"}));
  h.transitions->finishAll();
}

TEST(NavigatorWidget, AnimatedTransitionsRunOnTheAnimationTimerAndStopWithTheirNavigator) {
  ShownHarness h(widgetRoutes());
  h.transitions->setMode(TransitionControl::Mode::Animated);
  auto* navigator = h.router->rootNavigator();
  h.router->push("/fade");
  EXPECT_TRUE(navigator->isTransitioning());
  EXPECT_EQ(h.transitions->runningCount(), 1);
  // Switching animations off ends what runs.
  h.transitions->setMode(TransitionControl::Mode::Instant);
  EXPECT_FALSE(navigator->isTransitioning());

  h.transitions->setMode(TransitionControl::Mode::Animated);
  h.router->pop();
  EXPECT_TRUE(navigator->isTransitioning());
  // The control belongs to the harness and outlives the router, so it can still be asked whether
  // an animation was left behind for the deleted navigator.
  h.router.reset();  // the router and its navigator go while the page is still going out
  EXPECT_EQ(h.transitions->runningCount(), 0);
}

// A page that goes back on Escape from its own key handler.
class EscapePage : public TestPage {
 public:
  // Takes the address of a router pointer because the routes are set up before the router exists;
  // the pointer is read only when a key arrives.
  EscapePage(const RouteState& state, Router** router) : TestPage(state), router_(router) {
    setFocusPolicy(Qt::StrongFocus);
  }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Escape && (*router_)->canPop()) {
      (*router_)->pop();
      // The page has just been popped from inside its own handler, so it leaves without touching
      // itself again.
      return;
    }
    TestPage::keyPressEvent(event);
  }

 private:
  Router** router_;
};

TEST(NavigatorWidget, PopFromAKeyHandlerOfThePageItself) {
  // Declared before the harness so that it outlives the pages holding its address. It is set
  // before /b is pushed, and the first page, /a, does not use it.
  Router* router = nullptr;
  RouterConfig config;
  config.initialLocation = "/a";
  config.routes.push_back(Route{.path = "/a", .builder = test::testPage()});
  config.routes.push_back(Route{.path = "/b", .builder = [&router](const RouteState& state) -> QWidget* {
                                  return new EscapePage(state, &router);
                                }});
  ShownHarness h(std::move(config));
  router = h.router.get();
  h.router->push("/b");
  // A QPointer turns null when its widget is destroyed, which lets the last check see the deletion
  // without touching freed memory.
  QPointer<QWidget> page = h.top();
  QTest::keyClick(page, Qt::Key_Escape);
  EXPECT_EQ(h.router->location(), "/a");
  QApplication::processEvents();
  // No event loop is running in the test, so the deferred deletion is delivered explicitly.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(page.isNull()) << "the popped page is deleted once its handler returned";
}

}  // namespace
}  // namespace dorv::platform::router
