/*
 * Drives a pager with its dots, a zoomable view and a collapsing header through synthetic mouse,
 * wheel, gesture and touch events, then compares positions, scales and geometry with numbers
 * worked out by hand. Where a test waits for a snap or an animation, it holds a manual clock and
 * has to advance it before reading the settled state; the zoom tests have none. The clock also
 * gives drags their speed, by which the pager tells a slow drag from a flick.
 */
#include "platform/ui/animation_driver.h"
#include "platform/ui/collapsing_header.h"
#include "platform/ui/lazy_list.h"
#include "platform/ui/page_view.h"
#include "platform/ui/zoom_pan_view.h"
#include "tests/support/render.h"

#include <QLabel>
#include <QNativeGestureEvent>
#include <QTest>
#include <QPainter>
#include <QSignalSpy>
#include <QVBoxLayout>

#include <vector>

#include <gtest/gtest.h>

using namespace dorv::platform::ui;

namespace {

// The clock is advanced before each move, which sets the speed: 50 px in 5 steps of 5 ms is 2 px
// per ms, the same 50 px in 10 steps of 200 ms only 0.025. Without a clock or with 0 ms, the
// manual time stands still during the drag.
void drag(QWidget* w, QPointF from, QPointF to, int steps = 10, ManualAnimationClock* clock = nullptr,
          int msPerStep = 0, bool release = true) {
  const QPointF origin = w->mapToGlobal(QPointF(0, 0));
  QMouseEvent press(QEvent::MouseButtonPress, from, origin + from, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &press);
  for (int i = 1; i <= steps; ++i) {
    if (clock && msPerStep) clock->advance(msPerStep);
    const QPointF local = from + (to - from) * i / steps;
    QMouseEvent move(QEvent::MouseMove, local, origin + local, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &move);
  }
  // Leaves the button held, so the caller can look at the widget in the middle of a drag and then
  // has to send the release itself.
  if (!release) return;
  QMouseEvent up(QEvent::MouseButtonRelease, to, origin + to, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(w, &up);
}

QWidget* page(int i) {
  auto* l = new QLabel(QStringLiteral("Page %1").arg(i + 1));
  l->setAlignment(Qt::AlignCenter);
  l->setAutoFillBackground(true);
  QPalette pal = l->palette();
  pal.setColor(QPalette::Window, QColor::fromHsv((i * 60) % 360, 40, 250));
  l->setPalette(pal);
  return l;
}

}  // namespace

TEST(PageViewTest, SnapsKeepsNeighboursAndControllerStopsWhenUserTakesOver) {
  ManualAnimationClock clock;
  PageView view;
  view.resize(300, 200);
  view.setBuilder(page);
  view.setPageCount(5);
  PageController controller;
  controller.attach(&view);
  PageIndicator dots;
  dots.attach(&controller);
  view.show();
  EXPECT_EQ(view.builtCount(), 2) << "the first page and its neighbour";
  EXPECT_EQ(dots.count(), 5);

  // A slow drag past half a page snaps forward; a short one snaps back.
  drag(&view, {250, 100}, {60, 100}, 10, &clock, 200);
  // 190 of 300 px is past half a page, so the snap goes on to page 1; the next drag covers 50 px,
  // a sixth of a page, and goes back. The snap is animated and needs this time to finish.
  clock.advance(300);
  EXPECT_DOUBLE_EQ(view.page(), 1.0);
  EXPECT_EQ(view.builtCount(), 3);
  drag(&view, {150, 100}, {100, 100}, 10, &clock, 200);
  clock.advance(300);
  EXPECT_DOUBLE_EQ(view.page(), 1.0);
  // A quick flick moves one page even when short.
  drag(&view, {150, 100}, {100, 100}, 5, &clock, 5);
  clock.advance(300);
  EXPECT_DOUBLE_EQ(view.page(), 2.0);
  EXPECT_DOUBLE_EQ(dots.page(), 2.0);

  // The swipe-hint pattern: animate to an offset, the user presses, it stops where it is.
  controller.animateTo(controller.offset() + 0.2 * controller.viewportExtent(), 280, QEasingCurve::OutCubic);
  clock.advance(100);
  // The goal was 600 + 0.2 * 300 = 660; after 100 of 280 ms the offset is still short of it, and
  // the press has to freeze it there.
  const double stoppedAt = controller.offset();
  QSignalSpy interacted(&controller, &PageController::userInteracted);
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 10), view.mapToGlobal(QPointF(10, 10)), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&view, &press);
  EXPECT_EQ(interacted.count(), 1);
  EXPECT_FALSE(controller.isAnimating());
  clock.advance(300);
  EXPECT_DOUBLE_EQ(controller.offset(), stoppedAt);
  // Released without a drag between two pages: it snaps to the nearest.
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(10, 10), view.mapToGlobal(QPointF(10, 10)), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(&view, &release);
  clock.advance(200);
  EXPECT_DOUBLE_EQ(view.page(), 2.0);

  // Clicking a dot asks the controller for that page.
  dots.resize(dots.sizeHint());
  QTest::mouseClick(&dots, Qt::LeftButton, {}, dots.dotRect(4).center());
  clock.advance(400);
  EXPECT_EQ(view.currentPage(), 4);

  // Moved only by code: drags do nothing.
  view.setUserScrollable(false);
  // Goes back from the last page by 200 of 300 px, a drag with room to move that would reach page
  // 3 if it were heeded.
  drag(&view, {50, 100}, {250, 100});
  clock.advance(300);
  EXPECT_EQ(view.currentPage(), 4);
  dorv::test::renderToPng(&dots, "ui_page_dots");
}

// A page asked for before the view is laid out is the page shown once it is, whatever comes
// first: the page count, the width (a hidden view is resized without an old size), the showing.
TEST(PageViewTest, APageAskedForBeforeLayoutIsShownOnceLaidOut) {
  enum Step { count, jump, show, resize };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  // Two cases jump while the page count is still 0, so the wanted page has to be remembered and
  // not clamped away. Another gets its width only after the jump and the showing, so the position
  // must be worked out anew.
  const Case cases[] = {
      {"jump, count, show", {jump, count, resize, show}},
      {"count, jump, show", {count, jump, resize, show}},
      {"count, jump at the default size, show", {count, jump, show, resize}},
      {"jump, show, count", {jump, resize, show, count}},
      {"shown first", {resize, show, count, jump}},
  };
  for (const Case& c : cases) {
    QWidget host;
    auto* view = new PageView(Qt::Horizontal, &host);
    view->setBuilder(page);
    for (const Step step : c.steps) {
      switch (step) {
        case count:
          view->setPageCount(5);
          break;
        case jump:
          view->jumpToPage(2);
          break;
        case show:
          host.show();
          break;
        case resize:
          host.resize(640, 200);
          view->setGeometry(0, 0, 640, 200);
          break;
      }
    }
    EXPECT_EQ(view->currentPage(), 2) << c.name;
    EXPECT_DOUBLE_EQ(view->position(), 2 * 640.0) << c.name;
    ASSERT_NE(view->pageWidget(2), nullptr) << c.name;
    EXPECT_EQ(view->pageWidget(2)->geometry(), QRect(0, 0, 640, 200)) << c.name << ": the page alone in view";
    // Later widths keep the page.
    view->setGeometry(0, 0, 500, 200);
    // The page is kept, not the pixels: 1280 px at a width of 500 would be page 2.56.
    EXPECT_DOUBLE_EQ(view->position(), 2 * 500.0) << c.name;
  }
}

TEST(ZoomPanViewTest, WheelZoomsAroundPointerWithinLimitsAndDragPans) {
  ZoomPanView view;
  view.resize(400, 300);
  view.setContentSize({400, 300});
  view.setScaleLimits(1.0, 3.0);
  QImage photo(400, 300, QImage::Format_RGB32);
  photo.fill(QColor(0x1769CC));
  {
    QPainter p(&photo);
    p.fillRect(100, 100, 50, 50, Qt::white);
  }
  view.setImage(photo);
  auto* hold = new QLabel("o");
  hold->resize(10, 10);
  view.placeChild(hold, {125, 125});
  view.show();
  QSignalSpy changed(&view, &ZoomPanView::transformChanged);

  const QPointF pointer(125, 125);
  const QPointF under = view.toContent(pointer);
  QWheelEvent wheel(pointer, view.mapToGlobal(pointer), QPoint(), QPoint(0, 240), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(&view, &wheel);
  EXPECT_NEAR(view.scale(), std::pow(1.0015, 240), 1e-9);
  EXPECT_LT((view.toContent(pointer) - under).manhattanLength(), 0.01) << "the point under the pointer stays";
  EXPECT_EQ(changed.count(), 1);
  // The label's middle is at the pointer, the point that does not move. QRect::center rounds down:
  // 10 px around 125 run from 120 to 129, and the centre of those is 124.
  EXPECT_EQ(hold->geometry().center(), QPoint(124, 124)) << "children follow the transform";

  // One turn multiplies the scale by 1.0015 to the power of 240, about 1.433. Four turns would
  // make about 4.2, so the limit of 3 is reached early in this loop.
  for (int i = 0; i < 20; ++i) QApplication::sendEvent(&view, &wheel);
  EXPECT_DOUBLE_EQ(view.scale(), 3.0);

  // Pan: content cannot be dragged past its edges without a margin.
  const QPointF before = view.translation();
  // Scale 3 around 125 gives a translation of 125 - 3 * 125 = -250 on both axes. The content, now
  // 1200 by 900, may move between -800 and 0 across and -600 and 0 down. So -20, -10 applies in
  // full, while the next drag would reach 120 and 30 and stops at 0.
  drag(&view, {200, 150}, {180, 140});
  EXPECT_EQ(view.translation(), before + QPointF(-20, -10));
  drag(&view, {0, 0}, {390, 290});
  EXPECT_EQ(view.translation(), QPointF(0, 0));
  // The margin is in content units and grows with the scale: 50 * 3 = 150 px of room past the
  // edge.
  view.setBoundaryMargin(50);
  drag(&view, {0, 0}, {390, 290});
  EXPECT_EQ(view.translation(), QPointF(150, 150));

  // A hit on a child maps back to content coordinates through the same transform.
  EXPECT_EQ(view.toContent(view.transform().map(QPointF(10, 20))), QPointF(10, 20));

  view.setPanEnabled(false);
  drag(&view, {100, 100}, {200, 200});
  EXPECT_EQ(view.translation(), QPointF(150, 150));
  view.setZoomEnabled(false);
  QApplication::sendEvent(&view, &wheel);
  EXPECT_DOUBLE_EQ(view.scale(), 3.0);
  view.reset();
  EXPECT_DOUBLE_EQ(view.scale(), 1.0);
  EXPECT_EQ(view.translation(), QPointF(0, 0));
  // The offset is in view pixels and is not scaled: content point (10, 20) lands on 2 * 10 - 100 =
  // -80 and 2 * 20 - 50 = -10.
  view.setTransform(2.0, QPointF(-100, -50));
  EXPECT_EQ(view.transform(), QTransform(2, 0, 0, 2, -100, -50));
  dorv::test::renderToPng(&view, "ui_zoom_pan");
}

// Every way of zooming ends as an interaction, once, so that callers can read the scale it left:
// a wheel turn, a touchpad scroll at its end, a native zoom gesture at its end, a pinch when its
// fingers lift.
TEST(ZoomPanViewTest, WheelGestureAndPinchEachEndAnInteractionOnce) {
  ZoomPanView view;
  view.resize(400, 300);
  view.setContentSize({400, 300});
  // The upper limit must leave room for every step, or the exact ratios below would be clamped:
  // the first wheel turn, the gesture and the pinch alone multiply to about 1.43 * 1.44 * 2 = 4.1.
  view.setScaleLimits(1.0, 6.0);
  view.show();
  QSignalSpy started(&view, &ZoomPanView::interactionStarted);
  QSignalSpy ended(&view, &ZoomPanView::interactionEnded);
  const QPointF at(200, 150);
  auto wheel = [&](Qt::ScrollPhase phase, int angle) {
    QWheelEvent e(at, view.mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton, Qt::NoModifier, phase, false);
    QApplication::sendEvent(&view, &e);
  };
  wheel(Qt::NoScrollPhase, 240);
  EXPECT_EQ(started.count(), 1);
  EXPECT_EQ(ended.count(), 1) << "a mouse wheel's turn";
  wheel(Qt::ScrollBegin, 0);
  wheel(Qt::ScrollUpdate, 60);
  wheel(Qt::ScrollUpdate, 60);
  EXPECT_EQ(ended.count(), 1) << "a touchpad scroll is still going";
  wheel(Qt::ScrollEnd, 0);
  EXPECT_EQ(started.count(), 2);
  EXPECT_EQ(ended.count(), 2);

  auto gesture = [&](Qt::NativeGestureType type, double value) {
    QNativeGestureEvent e(type, QPointingDevice::primaryPointingDevice(), 2, at, at, view.mapToGlobal(at), value,
                          QPointF());
    QApplication::sendEvent(&view, &e);
  };
  const double scale = view.scale();
  gesture(Qt::BeginNativeGesture, 0);
  // Each value is an increase relative to the current scale, so two of 0.2 multiply it: 1.2 * 1.2
  // = 1.44, not 1.4.
  gesture(Qt::ZoomNativeGesture, 0.2);
  gesture(Qt::ZoomNativeGesture, 0.2);
  EXPECT_NEAR(view.scale(), scale * 1.44, 1e-9);
  EXPECT_EQ(ended.count(), 2);
  gesture(Qt::EndNativeGesture, 0);
  EXPECT_EQ(started.count(), 3);
  EXPECT_EQ(ended.count(), 3);

  static QPointingDevice* screen = QTest::createTouchDevice(QInputDevice::DeviceType::TouchScreen);
  const double before = view.scale();
  // A touch event built this way is sent when the temporary dies at the end of the statement, so
  // both fingers go in one event. They start 100 px apart and end 200 apart around the same
  // middle.
  QTest::touchEvent(&view, screen).press(0, QPoint(150, 150)).press(1, QPoint(250, 150));
  QTest::touchEvent(&view, screen).move(0, QPoint(100, 150)).move(1, QPoint(300, 150));
  EXPECT_NEAR(view.scale(), before * 2, 1e-9) << "the fingers twice as far apart";
  QTest::touchEvent(&view, screen).release(0, QPoint(100, 150)).stationary(1);
  QTest::touchEvent(&view, screen).release(1, QPoint(300, 150));
  EXPECT_EQ(started.count(), 4);
  EXPECT_EQ(ended.count(), 4) << "the pinch ended when its last finger lifted";
}

TEST(CollapsingHeaderTest, CollapsesWithScrollAndStretchesOnOverPull) {
  ManualAnimationClock clock;
  CollapsingHeader header(200, 56);
  header.resize(320, 480);
  auto* title = new QLabel("Header");
  title->setAutoFillBackground(true);
  header.setHeader(title);
  auto* list = new LazyList;
  list->setBuilder([](int i) {
    auto* l = new QLabel(QString("Row %1").arg(i));
    l->setFixedHeight(40);
    return l;
  });
  list->setItemCount(100);
  header.setBody(list);
  header.show();
  struct Case {
    double position;
    int height;
    double progress;
  };
  // Each px of scroll takes one from the header, over a range of 200 - 56 = 144: at 72 the height
  // is 128 and the progress 72 / 144 = 0.5. Past 144 both stay at their ends.
  for (const Case c : {Case{0, 200, 0.0}, Case{72, 128, 0.5}, Case{144, 56, 1.0}, Case{1000, 56, 1.0}}) {
    list->jumpTo(c.position);
    EXPECT_EQ(header.headerHeight(), c.height) << c.position;
    EXPECT_DOUBLE_EQ(header.collapseProgress(), c.progress) << c.position;
    EXPECT_EQ(title->height(), c.height) << c.position;
  }
  list->jumpTo(0);
  EXPECT_EQ(list->itemWidget(0)->y(), 200) << "content starts below the expanded header";
  // Pulls down at position 0 and keeps the button held, because the stretch goes once the pull
  // ends: after the release the advanced clock brings the height back to 200.
  drag(list, {100, 300}, {100, 400}, 10, nullptr, 0, false);
  EXPECT_GT(header.headerHeight(), 200);
  EXPECT_GT(header.stretch(), 0);
  QMouseEvent up(QEvent::MouseButtonRelease, QPointF(100, 400), list->mapToGlobal(QPointF(100, 400)), Qt::LeftButton,
                 Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(list, &up);
  clock.advance(300);
  EXPECT_EQ(header.headerHeight(), 200);
  list->jumpTo(72);
  dorv::test::renderToPng(&header, "ui_collapsing_header");
}
