/*
 * Exercises the fullscreen photo viewer through its real widgets: which photo it starts on, its
 * buttons and counter, zoom and pan, the tap and hold gestures, and the index it hands back on
 * closing. ViewerTest puts a navigator with one root page into the fixture's 800 x 600 scope, and
 * open() pushes a viewer on top of it. A test then acts on child widgets found by object name,
 * calls settle() to let pending work finish, and reads the state back from the viewer, the zoom
 * view or the look provider. Closing a viewer adds an entry to results_. One test goes through a
 * whole router instead, and so uses the base fixture directly.
 */
#include "features/routes/presentation/widgets/route_fullscreen_photo_viewer.h"

#include "features/routes/presentation/widgets/fs_overlay_button.h"
#include "features/routes/presentation/widgets/route_photo_with_overlay.h"
#include "core/widgets/interaction.h"
#include "platform/router/navigator.h"
#include "platform/router/router.h"
#include "platform/router/transition_control.h"
#include "platform/ui/zoom_pan_view.h"
#include "tests/features/routes/route_photo_fixture.h"
#include "tests/support/render.h"

#include <QLabel>
#include <QTest>

#include <chrono>

namespace dorv::routes {
namespace {

using namespace std::chrono_literals;
using detail::FsOverlayBtn;
using test::RoutePhotoTest;

const QStringList kUrls{QStringLiteral("https://files/p0.jpg"), QStringLiteral("https://files/p1.jpg"),
                        QStringLiteral("https://files/p2.jpg")};

RoutePoint holdOn(int photo, double x = 0.5, double y = 0.5) {
  RoutePoint p;
  p.x = x;
  p.y = y;
  p.photoIndex = photo;
  return p;
}

class ViewerTest : public RoutePhotoTest {
 protected:
  // The root page gives the navigator something to return to, so its depth is 1 again once a
  // viewer closes. The expected offsets and rectangles below are worked out for the 800 x 600
  // size.
  ViewerTest() {
    navigator_ = new platform::router::Navigator(QStringLiteral("root"), &transitions_);
    navigator_->pushPage(new QWidget, platform::router::PageTransition{});
    scope_->setChild(navigator_);
    scope_->resize(800, 600);
    scope_->show();
    settle();
  }

  // Replaces viewer_, so find(), shown() and detector() look at the viewer opened last and must
  // not be called before the first open().
  RouteFullscreenPhotoViewer* open(QStringList urls, QList<RoutePoint> points, int initial) {
    viewer_ = RouteFullscreenPhotoViewer::openOn(navigator_, std::move(urls), std::move(points), initial,
                                                 [this](std::optional<int> index) { results_.append(index); });
    settle();
    return viewer_;
  }
  // Gives null when no child has both this name and the type W, and callers use the result
  // unchecked.
  template <class W = FsOverlayBtn>
  W* find(const char* name) {
    return viewer_->findChild<W*>(QString::fromLatin1(name));
  }
  // An absent widget and a hidden one both count as not shown. Visibility is judged relative to
  // the viewer, so a hidden parent in between also counts.
  bool shown(const char* name) {
    QWidget* w = viewer_->findChild<QWidget*>(QString::fromLatin1(name));
    return w && w->isVisibleTo(viewer_);
  }
  QWidget* detector() { return find<QWidget>("fsPeekDetector"); }

  platform::router::TransitionControl transitions_{platform::router::TransitionControl::Mode::Instant};
  platform::router::Navigator* navigator_;
  RouteFullscreenPhotoViewer* viewer_ = nullptr;
  // One entry for each closed viewer, nullopt when it closed without an answer. The size thus
  // shows that the callback ran exactly once.
  QList<std::optional<int>> results_;
};

TEST_F(ViewerTest, StartsOnTheClampedPhotoWithItsCounterAndChevrons) {
  struct Case {
    int initial;
    int shown;
    QString counter;
    bool previous, next;
  };
  // With three photos the valid indices are 0 to 2, so 7 is clamped to 2 ("3/3", nothing next) and
  // -2 to 0 ("1/3", nothing previous).
  const Case cases[] = {
      {0, 0, "1/3", false, true}, {1, 1, "2/3", true, true}, {7, 2, "3/3", true, false}, {-2, 0, "1/3", false, true}};
  for (const Case& c : cases) {
    open(kUrls, {holdOn(0), holdOn(1)}, c.initial);
    EXPECT_EQ(viewer_->photoIndex(), c.shown) << c.initial;
    EXPECT_EQ(find<QLabel>("fsPhotoCounter")->text(), c.counter) << c.initial;
    EXPECT_EQ(find("fsPreviousPhoto")->hasAction(), c.previous) << c.initial;
    EXPECT_EQ(find("fsNextPhoto")->hasAction(), c.next) << c.initial;
    EXPECT_TRUE(shown("fsBottomBar"));
    // Back to the root page, so that the rounds don't stack viewers on each other.
    navigator_->pop();
    settle();
  }
}

TEST_F(ViewerTest, TheViewButtonOnlyForPhotosWithHoldsAndNoBarForOnePhoto) {
  open(kUrls, {holdOn(1)}, 0);
  EXPECT_FALSE(shown("fsOverlayButton")) << "photo 0 has no holds";
  EXPECT_TRUE(shown("photoLookButton"));
  find("fsNextPhoto")->activate();
  EXPECT_EQ(viewer_->photoIndex(), 1);
  EXPECT_TRUE(shown("fsOverlayButton"));
  EXPECT_EQ(viewer_->photo()->inputs().holds.size(), 1) << "only the holds of the shown photo";
  navigator_->pop();
  settle();
  open({kUrls[0]}, {holdOn(0)}, 0);
  EXPECT_FALSE(shown("fsBottomBar"));
}

TEST_F(ViewerTest, ChangingThePhotoResetsTheZoomAndBadIndicesAreIgnored) {
  open(kUrls, {}, 0);
  platform::ui::ZoomPanView* zoom = viewer_->zoomView();
  EXPECT_EQ(zoom->minScale(), 1);
  EXPECT_EQ(zoom->maxScale(), 8);
  zoom->setTransform(4, QPointF(-900, -700));
  EXPECT_EQ(zoom->scale(), 4);
  // The overlay is drawn through the view's transform.
  EXPECT_EQ(viewer_->photo()->contentTransform(), zoom->transform());
  // -1 and 3 lie just outside the range. 0 is valid but already shown, so it must not count as a
  // change and lose the zoom.
  for (int bad : {-1, 3, 0}) {
    viewer_->setPhoto(bad);
    EXPECT_EQ(viewer_->photoIndex(), 0) << bad;
    EXPECT_EQ(zoom->scale(), 4) << bad;
  }
  viewer_->setPhoto(2);
  EXPECT_EQ(viewer_->photoIndex(), 2);
  EXPECT_EQ(zoom->scale(), 1);
  EXPECT_EQ(viewer_->photo()->contentTransform(), QTransform());
  // Zooming out past 1 or in past 8 stops at the limits; the photo drags at most 260 px past its edge.
  zoom->setTransform(20, QPointF(0, 0));
  EXPECT_EQ(zoom->scale(), 8);
  zoom->setTransform(1, QPointF(1000, 0));
  EXPECT_EQ(zoom->translation().x(), 260);
}

TEST_F(ViewerTest, ATapCyclesTheViewAndAHoldPeeksUnderEverything) {
  open(kUrls, {holdOn(0)}, 0);
  EXPECT_TRUE(viewer_->photo()->inputs().showOverlay);
  EXPECT_EQ(viewer_->photo()->inputs().dim, 0);
  EXPECT_EQ(find("fsOverlayButton")->icon(), "visibility");
  // The default cycle is route -> dim50 -> plain.
  QTest::mouseClick(detector(), Qt::LeftButton, {}, QPoint(400, 300));
  settle();
  EXPECT_EQ(scope_->container().read(core::photoLookProvider).view, core::PhotoView::dim50);
  EXPECT_EQ(viewer_->photo()->inputs().dim, 0.5);
  EXPECT_EQ(find("fsOverlayButton")->icon(), "brightness_6");
  find("fsOverlayButton")->activate();
  settle();
  EXPECT_FALSE(viewer_->photo()->inputs().showOverlay) << "plain hides the holds";
  EXPECT_TRUE(shown("fsOverlayButton")) << "and keeps the view button";
  EXPECT_EQ(find("fsOverlayButton")->icon(), "visibility_off");
  // Two steps, plain -> route -> dim50, so that the peek below has both holds and dimming to hide
  // and bring back.
  find("fsOverlayButton")->activate();
  find("fsOverlayButton")->activate();
  settle();
  ASSERT_EQ(viewer_->photo()->inputs().dim, 0.5);

  // Holding for 250 ms hides the buttons, the holds and the dimming until the release.
  QTest::mousePress(detector(), Qt::LeftButton, {}, QPoint(400, 300));
  // The clock is advanced by hand: still no peek at 249 ms, and one more millisecond reaches the
  // 250 exactly.
  fake_.advance(249ms);
  settle();
  EXPECT_FALSE(viewer_->isPeeking());
  fake_.advance(1ms);
  settle();
  EXPECT_TRUE(viewer_->isPeeking());
  for (const char* name : {"fsBackButton", "fsOverlayButton", "photoLookButton", "fsBottomBar"})
    EXPECT_FALSE(shown(name)) << name;
  EXPECT_FALSE(viewer_->photo()->inputs().showOverlay);
  EXPECT_EQ(viewer_->photo()->inputs().dim, 0);
  QTest::mouseRelease(detector(), Qt::LeftButton, {}, QPoint(400, 300));
  settle();
  EXPECT_FALSE(viewer_->isPeeking());
  EXPECT_TRUE(shown("fsBackButton"));
  EXPECT_EQ(viewer_->photo()->inputs().dim, 0.5);
  // Had the release counted as a tap, the cycle would have moved on from dim50 to plain.
  EXPECT_EQ(scope_->container().read(core::photoLookProvider).view, core::PhotoView::dim50) << "a peek is no tap";
}

TEST_F(ViewerTest, DraggingThePhotoPansWithoutATap) {
  open(kUrls, {holdOn(0)}, 0);
  platform::ui::ZoomPanView* zoom = viewer_->zoomView();
  // At scale 2 the photo measures 1600 x 1200, and this offset centres it. That leaves 400 px to
  // either side, so a drag of 100 px meets no limit.
  zoom->setTransform(2, QPointF(-400, -300));
  QTest::mousePress(detector(), Qt::LeftButton, {}, QPoint(400, 300));
  for (int x = 400; x >= 300; x -= 20) {
    // A move names no button of its own but lists the left one as held, which makes it part of a
    // drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(x, 300), detector()->mapToGlobal(QPointF(x, 300)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(detector(), &move);
  }
  QTest::mouseRelease(detector(), Qt::LeftButton, {}, QPoint(300, 300));
  settle();
  // The pointer went from x = 400 to 300, so -400 becomes -500. The full distance counts, with
  // nothing lost to recognising the drag.
  EXPECT_EQ(zoom->translation(), QPointF(-500, -300));
  EXPECT_EQ(scope_->container().read(core::photoLookProvider).view, core::PhotoView::route);
}

TEST_F(ViewerTest, TheBackButtonAnswersThePhotoAndASystemBackNothing) {
  open(kUrls, {}, 0);
  find("fsNextPhoto")->activate();
  find("fsNextPhoto")->activate();
  find("fsBackButton")->activate();
  settle();
  ASSERT_EQ(results_.size(), 1);
  // The answer is the photo shown at closing, 2 after two steps, not the one it was opened with.
  EXPECT_EQ(results_[0], std::optional<int>(2));
  EXPECT_EQ(navigator_->depth(), 1);

  open(kUrls, {}, 1);
  navigator_->pop();
  settle();
  ASSERT_EQ(results_.size(), 2);
  EXPECT_EQ(results_[1], std::nullopt);
}

TEST_F(RoutePhotoTest, ThroughARouterEscapeClosesWithoutAnswerAndTheBackButtonWithThePhoto) {
  // The config keeps a pointer to this, so it has to outlive the router's use of it.
  platform::router::TransitionControl transitions(platform::router::TransitionControl::Mode::Instant);
  platform::router::RouterConfig config;
  config.transitions = &transitions;
  // Filled in by the builder when the router shows "/", hence checked only after settle().
  QWidget* routePage = nullptr;
  config.routes.push_back({.path = QStringLiteral("/"), .builder = [&](const platform::router::RouteState&) {
                             routePage = new QWidget;
                             return routePage;
                           }});
  auto* router = new platform::router::Router(std::move(config));
  scope_->setChild(router->rootNavigator());
  scope_->resize(600, 500);
  scope_->show();
  core::EscapeBack escape(router);
  settle();
  ASSERT_NE(routePage, nullptr);
  QList<std::optional<int>> results;
  // Takes a widget inside the page rather than a navigator, unlike openOn(). The viewer still
  // lands on the root navigator.
  auto* viewer = RouteFullscreenPhotoViewer::open(routePage, kUrls, {}, 1,
                                                  [&](std::optional<int> index) { results.append(index); });
  ASSERT_NE(viewer, nullptr);
  settle();
  EXPECT_EQ(router->rootNavigator()->topPage(), viewer);
  EXPECT_EQ(router->location(), "/") << "the viewer has no location of its own";
  QTest::keyClick(viewer, Qt::Key_Escape);
  settle();
  ASSERT_EQ(results.size(), 1);
  EXPECT_EQ(results[0], std::nullopt) << "a system back answers nothing";
  EXPECT_EQ(router->rootNavigator()->topPage(), routePage);

  viewer = RouteFullscreenPhotoViewer::open(routePage, kUrls, {}, 1,
                                            [&](std::optional<int> index) { results.append(index); });
  settle();
  // Moves from photo 1 to 2, so the answer can be told apart from the initial index.
  viewer->findChild<FsOverlayBtn*>(QStringLiteral("fsNextPhoto"))->activate();
  // A click on the button's tap target, as a pointer gets there.
  QTest::mouseClick(
      viewer->findChild<FsOverlayBtn*>(QStringLiteral("fsBackButton"))->findChild<core::KeyTapDetector*>(),
      Qt::LeftButton, {}, QPoint(18, 18));
  settle();
  ASSERT_EQ(results.size(), 2);
  EXPECT_EQ(results[1], std::optional<int>(2));
  // scope_ belongs to the fixture and outlives this function's locals, so the router's navigator
  // is taken out of it while transitions still exists.
  scope_->setChild(new QWidget);
  settle();
}

TEST_F(ViewerTest, ThePhotosShapeIsResolvedOnceAndUsed) {
  open(kUrls, {holdOn(0)}, 0);
  EXPECT_DOUBLE_EQ(viewer_->aspectRatioFor(kUrls[0]), 4.0 / 3) << "4/3 until known";
  EXPECT_DOUBLE_EQ(viewer_->photo()->inputs().aspectRatio, 4.0 / 3);
  // 300 / 400 gives 0.75. In an 800 x 600 view the height is the limit: 600 * 0.75 = 450 wide,
  // with (800 - 450) / 2 = 175 left on each side.
  loader_.answer(kUrls[0], QSize(300, 400));
  settle();
  EXPECT_DOUBLE_EQ(viewer_->aspectRatioFor(kUrls[0]), 0.75);
  EXPECT_DOUBLE_EQ(viewer_->photo()->inputs().aspectRatio, 0.75);
  // Contained in 800 x 600: 450 x 600, centred.
  EXPECT_EQ(viewer_->photo()->photoRect(), QRectF(175, 0, 450, 600));
  // Back on the photo, its known shape is used at once.
  viewer_->setPhoto(1);
  viewer_->setPhoto(0);
  // No settle() since the switch, so the shape must come from what the viewer already knows and
  // not from a new load.
  EXPECT_DOUBLE_EQ(viewer_->photo()->inputs().aspectRatio, 0.75);
  // A failed size stays 4/3 and is tried again.
  loader_.fail(kUrls[1]);
  settle();
  EXPECT_DOUBLE_EQ(viewer_->aspectRatioFor(kUrls[1]), 4.0 / 3);
  if (qEnvironmentVariableIsSet("DORV_ROUTE_PICTURES")) ::dorv::test::renderToPng(scope_.get(), "viewer_plain");
}

}  // namespace
}  // namespace dorv::routes
