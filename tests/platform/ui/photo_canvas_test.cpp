// The photo canvas's gestures reach its owner in content and view coordinates at any zoom, drags
// handed to the owner do not pan, long presses follow a still press, and handles keep their size.
#include "platform/ui/photo_canvas.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

namespace dorv::platform::ui {
namespace {

// A move of the mouse with the primary button held, sent straight to the widget.
void dragTo(QWidget* widget, QPointF at) {
  // The first button argument is the one that caused the event, none for a move; the held button
  // belongs in the second, the state mask.
  QMouseEvent move(QEvent::MouseMove, at, widget->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(widget, &move);
}

// Logs every callback in order with both coordinates, so a test can compare the whole sequence by
// kind and then look into single events by index.
struct Recorder final : PhotoCanvasOwner {
  struct Event {
    QString kind;
    QPointF view, content;
  };
  QList<Event> events;
  // The answers given to the canvas: a press is left to it, a long press is claimed. The tests
  // here keep both defaults.
  bool takePress = false;
  bool takeLongPress = true;
  void add(const char* kind, const CanvasPointer& p) { events.append({QString::fromLatin1(kind), p.view, p.content}); }
  bool canvasPress(const CanvasPointer& p) override {
    add("press", p);
    return takePress;
  }
  void canvasMove(const CanvasPointer& p) override { add("move", p); }
  void canvasRelease(const CanvasPointer& p) override { add("release", p); }
  void canvasTap(const CanvasPointer& p) override { add("tap", p); }
  bool canvasLongPress(const CanvasPointer& p) override {
    add("long", p);
    return takeLongPress;
  }
  void canvasLongPressMove(const CanvasPointer& p) override { add("longMove", p); }
  void canvasLongPressEnd(const CanvasPointer& p) override { add("longEnd", p); }
  QStringList kinds() const {
    QStringList out;
    for (const Event& e : events) out << e.kind;
    return out;
  }
};

class PhotoCanvasTest : public ::testing::TestWithParam<double> {
 protected:
  PhotoCanvasTest() {
    canvas_.resize(400, 300);
    canvas_.setContentSize({400, 300});
    canvas_.setScaleLimits(1, 6);
    canvas_.setBoundaryMargin(0);
    canvas_.setOwner(&owner_);
    // Stands in for the real timer: the delay is ignored, the callback is kept, and the returned
    // function cancels it by emptying longPress_. A non-empty longPress_ thus means that a long
    // press is still pending.
    canvas_.setTimerStarter([this](int, std::function<void()> fire) {
      longPress_ = std::move(fire);
      return std::function<void()>([this] { longPress_ = {}; });
    });
    canvas_.show();
    // At zoom 4 the content measures 1600x1200 in a 400x300 view, and the offset (-300, -200)
    // leaves room to pan in every direction. At zoom 1 the content fills the view exactly and,
    // with no margin, cannot move.
    canvas_.setTransform(GetParam(), GetParam() > 1 ? QPointF(-300, -200) : QPointF());
  }
  // The long-press timer runs out.
  void holdOn() {
    // The callback is taken out before it runs, so a cancel during the call empties longPress_
    // without destroying the function being executed.
    if (auto fire = std::exchange(longPress_, {})) fire();
  }

  PhotoCanvas canvas_;
  Recorder owner_;
  std::function<void()> longPress_;
};

TEST_P(PhotoCanvasTest, PressMoveReleaseAndTapReachTheOwnerInBothCoordinates) {
  const QTransform before = canvas_.transform();
  QTest::mousePress(&canvas_, Qt::LeftButton, {}, QPoint(100, 100));
  // One pixel of movement still counts as a tap, which follows the release.
  QTest::mouseRelease(&canvas_, Qt::LeftButton, {}, QPoint(101, 100));
  ASSERT_EQ(owner_.kinds(), (QStringList{"press", "release", "tap"}));
  EXPECT_EQ(owner_.events[0].view, QPointF(100, 100));
  // At zoom 4 the view point (100, 100) maps to ((100 + 300) / 4, (100 + 200) / 4), that is (100,
  // 75) in the content.
  EXPECT_EQ(owner_.events[0].content, before.inverted().map(QPointF(100, 100))) << "zoom " << GetParam();
  EXPECT_EQ(owner_.events[2].content, canvas_.toContent(QPointF(101, 100)));
  EXPECT_FALSE(longPress_) << "a released press does not become a long press";
}

TEST_P(PhotoCanvasTest, ADragHandedToTheOwnerDoesNotPan) {
  canvas_.setDragToOwner(true);
  const QPointF translation = canvas_.translation();
  QTest::mousePress(&canvas_, Qt::LeftButton, {}, QPoint(200, 150));
  dragTo(&canvas_, QPoint(250, 190));
  QTest::mouseRelease(&canvas_, Qt::LeftButton, {}, QPoint(250, 190));
  EXPECT_EQ(canvas_.translation(), translation);
  EXPECT_EQ(owner_.kinds(), (QStringList{"press", "move", "release"})) << "moved past the slop: no tap";
  EXPECT_EQ(owner_.events[1].content, canvas_.toContent(QPointF(250, 190)));
  // Without the switch the same drag pans when zoomed.
  canvas_.setDragToOwner(false);
  QTest::mousePress(&canvas_, Qt::LeftButton, {}, QPoint(200, 150));
  dragTo(&canvas_, QPoint(250, 190));
  QTest::mouseRelease(&canvas_, Qt::LeftButton, {}, QPoint(250, 190));
  // Only the zoomed case is checked, since at zoom 1 there is nowhere to pan to.
  if (GetParam() > 1) {
    EXPECT_NE(canvas_.translation(), translation);
  }
}

TEST_P(PhotoCanvasTest, ALongPressTakenByTheOwnerGetsTheMovesInsteadOfThePan) {
  const QPointF translation = canvas_.translation();
  QTest::mousePress(&canvas_, Qt::LeftButton, {}, QPoint(120, 80));
  // An empty callback would make holdOn() do nothing, so the test stops here if the press started
  // no timer.
  ASSERT_TRUE(longPress_);
  holdOn();
  dragTo(&canvas_, QPoint(180, 140));
  QTest::mouseRelease(&canvas_, Qt::LeftButton, {}, QPoint(180, 140));
  // The owner still gets the ordinary release, before the end of the long press, and no tap.
  EXPECT_EQ(owner_.kinds(), (QStringList{"press", "long", "longMove", "release", "longEnd"}));
  EXPECT_EQ(owner_.events[1].content, canvas_.toContent(QPointF(120, 80)));
  EXPECT_EQ(canvas_.translation(), translation) << "the view did not pan under the long press";
  // A press that moves first never becomes a long press.
  owner_.events.clear();
  QTest::mousePress(&canvas_, Qt::LeftButton, {}, QPoint(120, 80));
  dragTo(&canvas_, QPoint(160, 80));
  // The 40 px move must already have cancelled the timer, before the button is released.
  EXPECT_FALSE(longPress_);
  QTest::mouseRelease(&canvas_, Qt::LeftButton, {}, QPoint(160, 80));
  EXPECT_FALSE(owner_.kinds().contains("long"));
}

TEST_P(PhotoCanvasTest, AHandleKeepsItsScreenSize) {
  auto* handle = new QWidget;
  handle->resize(20, 20);
  const QPointF point(210, 160);
  canvas_.placeHandle(handle, point);
  EXPECT_EQ(handle->size(), QSize(20, 20));
  const QPointF centre = canvas_.toView(point);
  // QRect::center() rounds down for an even size: a 20 px handle starting at 200 reports 209
  // although its middle is 210. The half pixel evens this out, and the tolerance covers placing on
  // whole pixels.
  EXPECT_NEAR(handle->geometry().center().x() + 0.5, centre.x(), 1.0);
  EXPECT_NEAR(handle->geometry().center().y() + 0.5, centre.y(), 1.0);
  // Gives scales of 1.5 and 6, the latter just at the upper limit set in the fixture.
  canvas_.setTransform(GetParam() * 1.5, canvas_.translation());
  EXPECT_EQ(handle->size(), QSize(20, 20));
  EXPECT_NEAR(handle->geometry().center().x() + 0.5, canvas_.toView(point).x(), 1.0);
  // Converts a length on screen to content units: 12 px are 8 units at scale 1.5 and 2 at scale 6.
  EXPECT_DOUBLE_EQ(canvas_.screenLength(12), 12 / canvas_.scale());
}

// Runs each test at both zooms. The generator supplies the suffixes because a test name may hold
// only letters, digits and underscores, which rules out the point in 4.0.
INSTANTIATE_TEST_SUITE_P(Zoom, PhotoCanvasTest, ::testing::Values(1.0, 4.0),
                         [](const auto& info) { return info.param > 1 ? std::string("zoom4") : std::string("zoom1"); });

}  // namespace
}  // namespace dorv::platform::ui
