// The template editor's canvas on the real photo canvas, driven by mouse events: the photo
// rectangle for wide and tall photos, the gesture routing table, a handle's drag that keeps its
// grab offset and its knob's screen size at any zoom, taps and long presses routed to the step's
// operations, strokes thinned at 0.002 of the photo and a second pointer that drops them; and the
// photo mapping's round trips; and the overlay's layer, kept as a picture while a stroke is drawn
// over it and drawn again when what it shows changes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include "features/generator/presentation/widgets/photo_mapping.h"
#include "features/generator/presentation/widgets/template_canvas.h"
#include "features/generator/presentation/widgets/template_overlay_painter.h"
#include "l10n/app_localizations.h"
#include "l10n/app_localizations_delegate.h"
#include "l10n/locale.h"
#include "core/widgets/network_images.h"
#include "platform/async/completer.h"
#include "platform/async/fake_scheduler.h"
#include "tests/support/image_loading.h"

namespace dorv::generator {
namespace {

using namespace std::chrono_literals;
using Tap = CanvasGestures::Tap;

WallTemplate photoTemplate(int w = 3000, int h = 4000) {
  WallTemplate t;
  t.id = QStringLiteral("t1");
  t.wallId = QStringLiteral("w1");
  t.name = QStringLiteral("North");
  t.photoUrl = QStringLiteral("https://files.example/walls/w1/generator/1.jpg");
  t.photoW = w;
  t.photoH = h;
  return t;
}

// Delivers the event before returning, so a test can check the canvas on the next line. Positions
// stay fractional, which the stroke test needs for a move of 0.6 px. For a move `button` is none
// and `held` carries the left button; for a release it is the other way round.
void send(QWidget* target, QEvent::Type type, QPointF local, Qt::MouseButton button, Qt::MouseButtons held) {
  QMouseEvent e(type, local, target->mapToGlobal(local), button, held, Qt::NoModifier);
  QApplication::sendEvent(target, &e);
}
void press(QWidget* w, QPointF at) { send(w, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton); }
void drag(QWidget* w, QPointF at) { send(w, QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton); }
void release(QWidget* w, QPointF at) { send(w, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton); }

// Template photos answer at once with a plain picture: nothing leaves the machine. The canvas sits in
// a window that loads through them.
class PlainPhotos final : public core::ImageLoader {
 public:
  platform::async::Task<QImage> load(const QUrl&, int) override {
    // Counts requests, so a test can tell that showing a step asked for the photo once. The
    // completer is filled before its future is handed out, so the picture is there without
    // waiting.
    ++loads;
    // 300 by 400 has the same 3:4 shape as the default 3000 by 4000 template, so the picture fills
    // the photo rectangle without distortion.
    QImage image(300, 400, QImage::Format_RGB32);
    image.fill(Qt::darkGray);
    platform::async::Completer<QImage> done;
    done.complete(image);
    return done.future();
  }
  void evict(const QUrl&) override {}
  int loads = 0;
};

class TemplateCanvasTest : public ::testing::Test {
 protected:
  TemplateCanvasTest() {
    // Less 8 px at either side, 400 px are left for the width, and a 3:4 photo is then 533.3 px
    // high. Its rectangle starts at (8, 41.3) and its middle is (208, 308), the point that several
    // tests below use.
    canvas_.resize(416, 616);
    window_->resize(416, 616);
    // isVisible() holds only when the ancestors are shown too, so without this the visibility
    // checks below would fail or prove nothing.
    window_->show();
  }
  void showStep(TemplateStep step, bool editable = true, HoldTool tool = HoldTool::dot, bool hideHolds = false) {
    TemplateCanvas::Inputs in;
    // The canvas gets a pointer to the fixture's template. A test may change tpl_ in place and
    // call showStep() again to pass the change on.
    in.tpl = &tpl_;
    in.step = step;
    in.editable = editable;
    in.tool = tool;
    in.hideHolds = hideHolds;
    canvas_.set(in);
  }
  QPointF onPhoto(double x, double y) const {
    const QRectF r = canvas_.photoRect();
    return canvas_.mapping().toScreen(x, y) + QPointF(0 * r.width(), 0);
  }

  // The order of these members matters. The fake clock becomes the default scheduler before the
  // canvas exists, and the photo loader is there before the window that uses it. Destruction runs
  // backwards, so canvas_ leaves its parent window first; the window would otherwise delete a
  // child that was not made with new.
  platform::async::FakeScheduler clock_{QDateTime(QDate(2026, 5, 1), QTime(10, 0), Qt::UTC)};
  platform::async::ScopedDefaultScheduler useClock_{clock_};
  PlainPhotos photos_;
  WallTemplate tpl_ = photoTemplate();
  const std::unique_ptr<platform::state::ProviderScope> window_ = ::dorv::test::windowLoadingWith(photos_);
  TemplateCanvas canvas_{window_.get()};
};

TEST(TemplateCanvasGeometry, ThePhotoTakesTheFullWidthOrTheFullHeightLessItsMargins) {
  struct Case {
    const char* what;
    QSizeF box;
    double aspect;
    QRectF rect;
  };
  // The 8 px margins leave 400 by 600 in the first box, where aspect 2 takes the full width and is
  // 200 high, centred on 308. The second box leaves 800 by 400, where aspect 0.5 takes the full
  // height and is 200 wide. Aspect 0 falls back to 3:4, so 400 wide gives 533.3 high.
  const Case cases[] = {
      {"a wide photo in a tall box", {416, 616}, 2.0, {8, 308 - 100, 400, 200}},
      {"a tall photo in a wide box", {816, 416}, 0.5, {408 - 100, 8, 200, 400}},
      {"no size: 3:4", {416, 1016}, 0, {8, 508 - 266.6666666, 400, 533.3333333}},
  };
  for (const Case& c : cases) {
    const QRectF r = TemplateCanvas::photoRectIn(c.box, c.aspect);
    EXPECT_NEAR(r.left(), c.rect.left(), 1e-6) << c.what;
    EXPECT_NEAR(r.top(), c.rect.top(), 1e-6) << c.what;
    EXPECT_NEAR(r.width(), c.rect.width(), 1e-6) << c.what;
    EXPECT_NEAR(r.height(), c.rect.height(), 1e-6) << c.what;
  }
}

TEST(TemplateCanvasGeometry, TheRoutingTableGivesEachStepItsGestures) {
  struct Case {
    const char* what;
    bool editable;
    TemplateStep step;
    HoldTool tool;
    bool photoOnly;
    bool areaDrawing;
    CanvasGestures expected;
  };
  // An empty {} means the step takes no gestures. The easy row passes the draw tool and still
  // expects a grip tap, as the tool counts in the holds step alone. Photo only silences the hold
  // steps, and a reader gets nothing even while an area is being drawn.
  const Case cases[] = {
      {"dots", true, TemplateStep::holds, HoldTool::dot, false, false, {Tap::hold, true, false}},
      {"eraser", true, TemplateStep::holds, HoldTool::erase, false, false, {Tap::erase, false, false}},
      {"outlines", true, TemplateStep::holds, HoldTool::draw, false, false, {Tap::none, false, true}},
      {"photo only", true, TemplateStep::holds, HoldTool::dot, true, false, {}},
      {"easy", true, TemplateStep::easyHolds, HoldTool::draw, false, false, {Tap::easyGrip, false, false}},
      {"hard", true, TemplateStep::hardHolds, HoldTool::dot, false, false, {Tap::hardGrip, false, false}},
      {"hard, photo only", true, TemplateStep::hardHolds, HoldTool::dot, true, false, {}},
      {"an area being drawn", true, TemplateStep::zones, HoldTool::dot, false, true, {Tap::none, false, true}},
      {"zones as lines", true, TemplateStep::zones, HoldTool::draw, false, false, {}},
      {"sections", true, TemplateStep::sections, HoldTool::dot, false, false, {}},
      {"a reader's holds", false, TemplateStep::holds, HoldTool::dot, false, false, {}},
      {"a reader's zones", false, TemplateStep::zones, HoldTool::dot, false, true, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CanvasGestures::of(c.editable, c.step, c.tool, c.photoOnly, c.areaDrawing), c.expected) << c.what;
}

TEST(TemplatePhotoMapping, ToNormalizedUndoesToScreenAndASingularMatrixActsAsNone) {
  const QRectF rect(8, 20, 400, 533);
  const QMatrix4x4 matrices[] = {PhotoMapping::viewMatrix(1, {}), PhotoMapping::viewMatrix(4, {-300, -120}),
                                 PhotoMapping::viewMatrix(10, {-3000, -2500}), PhotoMapping::viewMatrix(1.7, {33, 9})};
  for (const QMatrix4x4& m : matrices) {
    const PhotoMapping mapping{m, rect};
    // The last point lies outside the photo, so the round trip also shows that neither direction
    // clamps to 0..1. QMatrix4x4 stores floats, hence a tolerance of 1e-5 rather than the 1e-9
    // used for the plain rectangle below.
    for (const QPointF p : {QPointF(0, 0), QPointF(0.25, 0.75), QPointF(1, 1), QPointF(-0.2, 1.3)}) {
      const QPointF back = mapping.toNormalized(mapping.toScreen(p.x(), p.y()));
      EXPECT_NEAR(back.x(), p.x(), 1e-5);
      EXPECT_NEAR(back.y(), p.y(), 1e-5);
    }
  }
  EXPECT_NEAR((PhotoMapping{PhotoMapping::viewMatrix(4, {5, 6}), rect}.scale()), 4, 1e-6);
  // A matrix of zeros has no inverse, so toNormalized() must fall back to the rectangle alone:
  // (208 - 8) / 400 = 0.5 and (286.5 - 20) / 533 = 0.5.
  QMatrix4x4 singular;
  singular.fill(0);
  const PhotoMapping flat{singular, rect};
  const QPointF n = flat.toNormalized(QPointF(208, 286.5));
  EXPECT_NEAR(n.x(), 0.5, 1e-9) << "as if no zoom were applied";
  EXPECT_NEAR(n.y(), 0.5, 1e-9);
}

TEST_F(TemplateCanvasTest, AHandleGrabbed10PxOffStaysSoForTheWholeDrag) {
  showStep(TemplateStep::reach);
  EXPECT_EQ(photos_.loads, 1);
  EXPECT_FALSE(canvas_.photo().isNull()) << "the photo of the template's address";
  QPointF at(0.5, 0.5);
  QList<QPointF> seen;
  // Declared before it is assigned because the lambda calls itself from inside the handle's
  // callback. Each move therefore replaces the handle list in the middle of a drag, under the same
  // id.
  std::function<void()> setHandles;
  setHandles = [&] {
    canvas_.setHandles(
        {{QStringLiteral("handle"), at, QColor(0xFF2F86F6), QStringLiteral("open_with"), 30, [&](QPointF p) {
            seen.append(p);
            at = p;
            setHandles();
          }}});
  };
  setHandles();
  ASSERT_EQ(canvas_.handleWidgets().size(), 1);
  QWidget* handle = canvas_.handleWidgets()[0];
  // The widget is larger than its 30 px knob and the knob's point is at its middle, so (28, 28) is
  // the centre in the handle's own coordinates.
  EXPECT_EQ(handle->size(), QSize(56, 56));
  const QPointF placed = QRectF(handle->geometry()).center();
  EXPECT_NEAR(placed.x(), canvas_.mapping().toScreen(0.5, 0.5).x(), 1);
  EXPECT_NEAR(placed.y(), canvas_.mapping().toScreen(0.5, 0.5).y(), 1);

  const QPointF grab = QPointF(28 + 10, 28);  // 10 px right of its centre
  press(handle, grab);
  EXPECT_NEAR(canvas_.dragOffset().x(), 10, 1);
  // The finger is tracked in canvas coordinates because the handle moves under it. Its local
  // position has to be worked out anew for each move.
  QPointF finger = handle->mapTo(&canvas_, grab.toPoint());
  for (const QPointF step : {QPointF(30, 20), QPointF(-15, 40), QPointF(60, -5)}) {
    finger += step;
    drag(handle, handle->mapFrom(&canvas_, finger.toPoint()));
    const QPointF centre = canvas_.mapping().toScreen(at.x(), at.y());
    // The callback has stored the new point in `at`. If the canvas put the handle's centre under
    // the finger, this distance would jump from 10 to 0 on the first move. Mouse points are
    // rounded to whole pixels, hence the tolerance of about 1.
    EXPECT_NEAR(finger.x() - centre.x(), 10, 1.01);
    EXPECT_NEAR(finger.y() - centre.y(), 0, 1.01);
    EXPECT_EQ(canvas_.handleWidgets()[0], handle) << "the handle is kept while it is dragged";
  }
  release(handle, handle->mapFrom(&canvas_, finger.toPoint()));
  // One report for each of the three moves; the press and the release report nothing, so a mere
  // touch does not shift the handle.
  EXPECT_EQ(seen.size(), 3);
}

TEST_F(TemplateCanvasTest, ZoomedInFourTimesKnobsKeepTheirSizeOnTheZoomedGeometry) {
  showStep(TemplateStep::sections);
  canvas_.setHandles(
      {{QStringLiteral("a"), QPointF(0.92, 0.4), QColor(0xFF1769CC), QStringLiteral("unfold_more"), 26, {}},
       {QStringLiteral("b"), QPointF(0.5, 0.5), QColor(0xFF2F86F6), QString(), 22, {}}});
  // Zooms about the canvas's middle, where the photo's (0.5, 0.5) lies. Handle b sits on that
  // point, so its position can be checked at any zoom.
  canvas_.view()->zoomAt(QPointF(208, 308), 4);
  ASSERT_NEAR(canvas_.view()->scale(), 4, 1e-9);
  ASSERT_NEAR(canvas_.mapping().scale(), 4, 1e-6);
  const QList<QWidget*> handles = canvas_.handleWidgets();
  const QPointF points[] = {{0.5, 0.5}};
  EXPECT_EQ(handles[1]->size(), QSize(56, 56));
  // QRect::center() gives a whole pixel, rounded down, so half a pixel is added back.
  EXPECT_NEAR(handles[1]->geometry().center().x() + 0.5, canvas_.mapping().toScreen(points[0].x(), points[0].y()).x(),
              1);
  auto* knob = handles[0]->findChild<DragKnob*>();
  ASSERT_NE(knob, nullptr);
  // Were the knob scaled with the photo, it would measure 4 * 26 = 104 here.
  EXPECT_EQ(knob->diameter(), 26);
  EXPECT_EQ(handles[1]->findChild<DragKnob*>()->diameter(), 22);
}

TEST_F(TemplateCanvasTest, AReaderGetsNoHandlesAndNoGesturesButMayZoom) {
  showStep(TemplateStep::holds, /*editable=*/false);
  canvas_.setHandles({{QStringLiteral("a"), QPointF(0.5, 0.5), Qt::blue, QString(), 26, {}}});
  // The handle's widget is still built for a reader, just not shown, so handleWidgets() must not
  // be read as a list of what can be dragged.
  EXPECT_FALSE(canvas_.handleWidgets()[0]->isVisible());
  int taps = 0;
  canvas_.setOperations({.tap = [&](Tap, QPointF) { ++taps; }});
  QTest::mouseClick(canvas_.view(), Qt::LeftButton, {}, onPhoto(0.5, 0.5).toPoint());
  EXPECT_EQ(taps, 0);
  // An angle delta of 240 is two notches of a usual wheel, at 120 a notch.
  QWheelEvent wheel(QPointF(208, 308), canvas_.view()->mapToGlobal(QPointF(208, 308)), {}, QPoint(0, 240), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(canvas_.view(), &wheel);
  EXPECT_GT(canvas_.view()->scale(), 1.2) << "the wheel zooms";
  EXPECT_TRUE(canvas_.findChild<QWidget*>(QStringLiteral("tedPhotoOnly"))->isVisible())
      << "the photo-only switch is there in the hold steps";
}

TEST_F(TemplateCanvasTest, TapsAndLongPressesReachTheStepsOperationsInPhotoLocalPoints) {
  showStep(TemplateStep::holds);
  QList<std::pair<Tap, QPointF>> taps;
  QList<QString> longPress;
  canvas_.setOperations({.tap =
                             [&](Tap t, QPointF p) {
                               taps.append({t, p});
                             },
                         .grab = [&](QPointF) { longPress.append(QStringLiteral("grab")); },
                         .moveGrabbed = [&](QPointF) { longPress.append(QStringLiteral("move")); },
                         .drop = [&] { longPress.append(QStringLiteral("drop")); }});
  const QPointF at = onPhoto(0.25, 0.5);
  QTest::mouseClick(canvas_.view(), Qt::LeftButton, {}, at.toPoint());
  ASSERT_EQ(taps.size(), 1);
  EXPECT_EQ(taps[0].first, Tap::hold);
  // Taps are measured from the photo's corner, in pixels: the click at (108, 308) arrives as about
  // (100, 266.7).
  EXPECT_NEAR(taps[0].second.x(), 0.25 * canvas_.photoRect().width(), 1);
  EXPECT_NEAR(taps[0].second.y(), 0.5 * canvas_.photoRect().height(), 1);
  // (2, 2) falls in the 8 px margin around the photo.
  QTest::mouseClick(canvas_.view(), Qt::LeftButton, {}, QPoint(2, 2));
  EXPECT_EQ(taps.size(), 1) << "outside the photo";

  press(canvas_.view(), at);
  // The press must last the full long-press time before the pointer moves. The fake clock makes
  // that time pass at once, so the following move belongs to a grabbed hold and the release drops
  // it.
  clock_.advance(std::chrono::milliseconds(platform::ui::PhotoCanvas::longPressMs()));
  drag(canvas_.view(), at + QPointF(40, 0));
  release(canvas_.view(), at + QPointF(40, 0));
  EXPECT_EQ(longPress, (QList<QString>{"grab", "move", "drop"}));
  EXPECT_EQ(taps.size(), 1) << "a long press is no tap";

  showStep(TemplateStep::holds, true, HoldTool::dot, /*hideHolds=*/true);
  QTest::mouseClick(canvas_.view(), Qt::LeftButton, {}, at.toPoint());
  EXPECT_EQ(taps.size(), 1) << "photo only: taps do nothing";
  showStep(TemplateStep::easyHolds, true, HoldTool::dot, true);
  EXPECT_TRUE(canvas_.photoOnly());
  // The flag is still set in the inputs here; photoOnly() combines it with the step, so it can be
  // true in the inputs and false on the canvas.
  showStep(TemplateStep::zones, true, HoldTool::dot, true);
  EXPECT_FALSE(canvas_.photoOnly()) << "the flag counts in the hold steps only";
  EXPECT_FALSE(canvas_.findChild<QWidget*>(QStringLiteral("tedPhotoOnly"))->isVisible());
}

TEST_F(TemplateCanvasTest, StrokesTakePointsAtLeast0002ApartAndEndInTheOutlineRule) {
  showStep(TemplateStep::holds, true, HoldTool::draw);
  ASSERT_TRUE(canvas_.gestures().strokes);
  ASSERT_TRUE(canvas_.view()->dragToOwner()) << "a drag draws instead of panning";
  QList<Polygon> done;
  canvas_.setOperations({.strokeDone = [&](const Polygon& s) { done.append(s); }});
  const double w = canvas_.photoRect().width();
  const QPointF start = onPhoto(0.5, 0.5);
  press(canvas_.view(), start);
  ASSERT_TRUE(canvas_.stroke().has_value());
  // A stroke is a flat list of x and y values, so a size of 2 is one point and each point taken
  // adds 2.
  EXPECT_EQ(canvas_.stroke()->size(), 2);
  // On a photo 400 px wide this is 0.6 px, under the limit of 0.002 * 400 = 0.8 px. The next move,
  // 4 px from the start, is taken.
  drag(canvas_.view(), start + QPointF(0.0015 * w, 0));
  EXPECT_EQ(canvas_.stroke()->size(), 2) << "closer than 0.002: no point";
  drag(canvas_.view(), start + QPointF(0.01 * w, 0));
  EXPECT_EQ(canvas_.stroke()->size(), 4);
  drag(canvas_.view(), start + QPointF(0.02 * w, 0.02 * w));
  EXPECT_EQ(canvas_.stroke()->size(), 6);
  EXPECT_EQ(canvas_.view()->scale(), 1) << "nothing panned or zoomed";
  // The release is at the last point taken, so it adds none and the finished stroke keeps its
  // three points.
  release(canvas_.view(), start + QPointF(0.02 * w, 0.02 * w));
  ASSERT_EQ(done.size(), 1);
  EXPECT_EQ(done[0].size(), 6);
  EXPECT_NEAR(done[0][0], 0.5, 0.003);
  EXPECT_FALSE(canvas_.stroke().has_value());
  EXPECT_EQ(canvas_.pointers(), 0);

  // A second pointer drops the stroke; lifting both adds nothing.
  platform::ui::CanvasPointer first{0, start, start, 1};
  // The mouse helpers above can act as a single pointer, so the two-finger case calls the canvas's
  // pointer handlers directly.
  platform::ui::CanvasPointer second{1, start + QPointF(50, 0), start + QPointF(50, 0), 2};
  canvas_.canvasPress(first);
  canvas_.canvasMove({0, start + QPointF(20, 0), start + QPointF(20, 0), 1});
  canvas_.canvasPress(second);
  EXPECT_FALSE(canvas_.stroke().has_value());
  // The first pointer moves on while both are down. This must not start a new stroke, or a release
  // would add a second entry to `done`.
  canvas_.canvasMove({0, start + QPointF(40, 0), start + QPointF(40, 0), 2});
  canvas_.canvasRelease(second);
  canvas_.canvasRelease(first);
  EXPECT_EQ(done.size(), 1);
  EXPECT_EQ(canvas_.pointers(), 0);
}

TEST_F(TemplateCanvasTest, TheOverlayLayerIsDrawnOnceWhileAStrokeMovesOverIt) {
  for (int i = 0; i < 40; ++i) tpl_.holds.append(TemplateHold{.x = 0.1 + 0.02 * i, .y = 0.2, .grip = HoldGrip::easy});
  showStep(TemplateStep::holds, true, HoldTool::draw);
  const auto texts = l10n::lookupAppLocalizations(l10n::Locale::fromSubtags("en"));
  int layers = 0, lives = 0;
  QString key = QStringLiteral("zone 0");
  // Makes a fresh painter for every call, so it picks up the current mapping and the stroke as it
  // is at that moment.
  auto painterOf = [&](const PhotoMapping& mapping) {
    return TemplateOverlayPainter{.tpl = &tpl_,
                                  .step = TemplateStep::holds,
                                  .mapping = mapping,
                                  .catalogue = texts.get(),
                                  .stroke = canvas_.stroke()};
  };
  // The layer callback fills the kept picture and the live one runs over it. layerKey stands for
  // whatever else the layer shows; it reads `key` by reference, so a case below can change it
  // without setting the overlay again.
  canvas_.setOverlay({.layer =
                          [&](QPainter& p, const PhotoMapping& m, QSize size) {
                            ++layers;
                            painterOf(m).paintLayer(p, QSizeF(size));
                          },
                      .live =
                          [&](QPainter& p, const PhotoMapping& m, QSize size) {
                            ++lives;
                            painterOf(m).paintStroke(p, QSizeF(size));
                          },
                      .layerKey = [&] { return key; }});
  // grab() paints the view there and then, so each call is one frame and the counters can be
  // compared exactly.
  const auto frame = [&] { return canvas_.view()->grab().toImage(); };
  const auto colourAt = [&](const QImage& shot, QPointF at) {
    // The grabbed image is in device pixels, so a canvas point is multiplied by the pixel ratio
    // first.
    return shot.pixelColor((at * shot.devicePixelRatio()).toPoint());
  };

  QImage shot = frame();
  EXPECT_EQ(canvas_.layerBuilds(), 1);
  EXPECT_EQ(layers, 1);
  const QPointF ring = canvas_.mapping().toScreen(0.1, 0.2) + QPointF(9, 0);
  // The photo beneath is Qt::darkGray, whose blue is 128, so a value over 200 can't come from the
  // photo itself.
  EXPECT_GT(colourAt(shot, ring).blue(), 200) << "a hold's ring in the placing colour";

  // A stroke across the photo: every move paints it anew over the kept layer.
  const double w = canvas_.photoRect().width();
  const QPointF start = onPhoto(0.3, 0.6);
  press(canvas_.view(), start);
  for (int i = 1; i <= 6; ++i) {
    drag(canvas_.view(), start + QPointF(0.02 * w * i, 0));
    shot = frame();
  }
  EXPECT_EQ(canvas_.layerBuilds(), 1) << "no hold was drawn again";
  // One for the frame before the stroke and one for each of the six moves; extra paints would do
  // no harm.
  EXPECT_GE(lives, 7);
  // The moves are 8 px apart, so 20 px from the start lies between two points and tests the line
  // that joins them.
  const QColor stroke = colourAt(shot, start + QPointF(0.05 * w, 0));
  EXPECT_GT(stroke.blue(), 200) << "the stroke over the layer";
  EXPECT_GT(colourAt(shot, ring).blue(), 200) << "the holds still shown";
  release(canvas_.view(), start + QPointF(0.12 * w, 0));

  // What the layer shows changes: a hold, the same template again (no change), the zoom, the key,
  // the size, the step.
  struct Change {
    const char* what;
    std::function<void()> make;
    int builds;
  };
  // `builds` is a running total and each case starts from the state the last one left, so adding
  // or moving a case changes the numbers after it.
  const Change changes[] = {
      {"a hold moved",
       [&] {
         // The hold changes inside the same template object, so comparing the template's address
         // would miss it.
         tpl_.holds[0].y = 0.25;
         showStep(TemplateStep::holds, true, HoldTool::draw);
       },
       2},
      {"nothing changed", [&] { showStep(TemplateStep::holds, true, HoldTool::draw); }, 2},
      {"zoomed", [&] { canvas_.view()->zoomAt(QPointF(208, 308), 2); }, 3},
      {"the key", [&] { key = QStringLiteral("zone 1"); }, 4},
      {"resized", [&] { canvas_.resize(500, 616); }, 5},
      {"another step", [&] { showStep(TemplateStep::easyHolds); }, 6},
  };
  for (const Change& c : changes) {
    c.make();
    // The first frame may build the layer and the second must reuse it. A layer rebuilt on every
    // paint would push the total past the expected number.
    frame();
    frame();
    EXPECT_EQ(canvas_.layerBuilds(), c.builds) << c.what;
  }
}

}  // namespace
}  // namespace dorv::generator
