// The crop screen as a user meets it: opened on a navigator, dragged, left with and without a
// change, and the crop button's one-at-a-time taps.
#include "features/routes/presentation/editor/photo_crop_screen.h"

#include "features/routes/presentation/editor/crop_painter.h"
#include "features/routes/presentation/editor/photo_crop_button.h"
#include "l10n/app_localizations.h"
#include "l10n/app_localizations_delegate.h"
#include "platform/async/completer.h"
#include "platform/async/fake_scheduler.h"
#include "platform/router/navigator.h"
#include "platform/router/transition_control.h"
#include "platform/ui/animation_driver.h"
#include "platform/ui/overlay_layer.h"
#include "tests/features/routes/crop/photo_crop_jpegs.h"
#include "tests/support/render.h"
#include "tests/support/scoped_language.h"
#include "tests/support/settle.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <QTextDocument>

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace dorv::routes::editor {
namespace {

namespace async = platform::async;

// Holds take photo index 0 unless told otherwise, so they count for the photo under test. A test
// passes another index to get a hold that the screen must ignore.
RoutePoint holdAt(double x, double y, int photo = 0) {
  RoutePoint p;
  p.x = x;
  p.y = y;
  p.photoIndex = photo;
  return p;
}

// Looked up once and kept for the whole run. The language must stay the one that `slovak_` sets,
// or comparisons with the screen's texts fail.
const l10n::AppLocalizations& texts() {
  static const auto sk = l10n::lookupAppLocalizations(l10n::Locale::fromSubtags("sk"));
  return *sk;
}

// Each test calls `open()`, acts on the returned screen, calls `settle()` and then reads
// `results_`. Time and deferred work move only when `settle()` is called, so a check made before
// it sees the state from before the change.
class PhotoCropScreenTest : public ::testing::Test {
 protected:
  // A plain page goes in first, so the crop screen is pushed above something and has a page to
  // return to when it closes.
  PhotoCropScreenTest() {
    navigator_ = new platform::router::Navigator(QStringLiteral("root"), &transitions_, &window_);
    navigator_->pushPage(new QWidget, platform::router::PageTransition{});
    navigator_->resize(480, 720);
    window_.resize(480, 720);
    window_.show();
    settle();
  }
  // The navigator goes first and the loop is drained after it, while the scheduler, clock and
  // window still exist: members are destroyed only after this body ends.
  ~PhotoCropScreenTest() override {
    delete navigator_;
    settle();
  }
  void settle() {
    // The animation clock is stepped before the loop runs, so whatever that step finishes or
    // schedules is still handled in the same call.
    clock_.advance(400);
    ::dorv::test::settleUntilIdle({.scheduler = &fake_, .deferredDeletes = true});
  }

  // Opens the screen; `results_` gets its answer when it closes.
  PhotoCropScreen* open(PhotoCropRequest request) {
    // The coroutine gets `self` and the request as parameters, which are kept in its frame.
    // Captures would live in the temporary lambda, which is gone after this statement while the
    // coroutine still waits for the screen to close.
    async::detach([](PhotoCropScreenTest* self, PhotoCropRequest r) -> async::Task<void> {
      async::Task<std::optional<CropRect>> cropping = PhotoCropScreen::openOn(self->navigator_, std::move(r));
      const std::optional<CropRect> result = co_await cropping;
      self->results_.append(result);
    }(this, std::move(request)));
    settle();
    // Null when the top page is no crop screen, so callers assert on it first. The pointer is good
    // only while the page is open, since `settle()` also runs deferred deletes.
    return dynamic_cast<PhotoCropScreen*>(navigator_->topPage());
  }
  PhotoCropRequest photo(QList<RoutePoint> holds = {}, std::optional<CropRect> initial = std::nullopt,
                         std::optional<QString> note = std::nullopt) {
    return {test::markedJpeg(400, 300), std::move(holds), initial, std::move(note), 0};
  }
  // Searches the topmost overlay only. Null means either no overlay or no such button in it, which
  // lets a test use it to show that no question was asked.
  QPushButton* dialogButton(const char* name) {
    platform::ui::OverlayLayer* top = platform::ui::OverlayLayer::topmost(&window_);
    return top ? top->findChild<QPushButton*>(QString::fromLatin1(name)) : nullptr;
  }
  QToolButton* done(PhotoCropScreen* s) { return s->findChild<QToolButton*>(QStringLiteral("cropDoneButton")); }
  QLabel* hintLabel(PhotoCropScreen* s) { return s->findChild<QLabel*>(QStringLiteral("cropHint")); }
  // The hint as the user reads it (the label lays it out as rich text for its line height).
  QString hint(PhotoCropScreen* s) {
    // Texts must be compared without the markup around them, so the label's HTML is parsed and
    // read back as plain text.
    QTextDocument document;
    document.setHtml(hintLabel(s)->text());
    return document.toPlainText();
  }

  // Members are destroyed in reverse order, so `window_` with its widgets goes before the
  // transitions, the clock and the scheduler declared above it. Keep the window below them.
  const ::dorv::test::ScopedLanguage slovak_{"sk"};
  async::FakeScheduler fake_;
  async::ScopedDefaultScheduler useFake_{fake_};
  platform::ui::ManualAnimationClock clock_;
  platform::router::TransitionControl transitions_{platform::router::TransitionControl::Mode::Instant};
  QWidget window_;
  platform::router::Navigator* navigator_;
  // One entry for each screen that has closed. An empty list means that none has answered yet,
  // while an entry without a value means that the user left without a crop.
  QList<std::optional<CropRect>> results_;
};

TEST_F(PhotoCropScreenTest, OpensOnTheMeasuredPhotoAndLeavesSilentlyWithoutAChange) {
  PhotoCropScreen* screen = open(photo());
  ASSERT_NE(screen, nullptr);
  EXPECT_TRUE(screen->isReady());
  EXPECT_EQ(screen->photoPixelSize(), QSizeF(400, 300));
  EXPECT_EQ(screen->cropRect(), CropRect::full());
  EXPECT_FALSE(done(screen)->isEnabled());
  EXPECT_EQ(hint(screen), texts().cropInfoNew());
  EXPECT_TRUE(screen->findChild<QWidget*>(QStringLiteral("cropKnobLeft"))->isVisible());

  // Away and back to the start: nothing changed, so Done is off again and leaving asks nothing.
  screen->drag(CropSide::left, 0.2);
  EXPECT_TRUE(done(screen)->isEnabled());
  screen->drag(CropSide::left, -0.2);
  EXPECT_FALSE(done(screen)->isEnabled());
  QTest::mouseClick(screen->findChild<QToolButton*>(QStringLiteral("cropBackButton")), Qt::LeftButton);
  settle();
  EXPECT_EQ(dialogButton("unsavedSave"), nullptr) << "no leave question";
  ASSERT_EQ(results_.size(), 1);
  EXPECT_FALSE(results_[0].has_value());
}

TEST_F(PhotoCropScreenTest, DragsOnTheBandsAndKnobsMoveTheirEdgeAndDoneAnswersTheCrop) {
  PhotoCropScreen* screen = open(photo());
  ASSERT_TRUE(screen && screen->isReady());
  auto* stage = screen->findChild<QWidget*>(QStringLiteral("cropStage"));
  // The geometry is worked out from the stage's real size after layout, so the expected fractions
  // below hold for whatever size the photo is shown at.
  const CropStageGeometry g = cropStageGeometry(QSizeF(stage->size()), {400, 300}, CropRect::full());
  // The pointer's movement along the edge's axis over the shown photo's size on that axis: 40 px
  // right on the left knob, then 60 px up on the bottom band.
  const auto dragBy = [](QWidget* handle, QPoint by) {
    const QPoint at = handle->rect().center();
    QTest::mousePress(handle, Qt::LeftButton, {}, at);
    // The move names the left button as held, in the buttons argument; the button argument is
    // NoButton because a move presses nothing. `sendEvent` delivers it at once, so it is handled
    // before the release.
    QMouseEvent move(QEvent::MouseMove, QPointF(at + by), QPointF(handle->mapToGlobal(at + by)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(handle, &move);
    QTest::mouseRelease(handle, Qt::LeftButton, {}, at + by);
  };
  // The 7 px here and the 3 px below run across the edge's axis and must have no effect. Were the
  // photo shown at 400 x 300, the left edge would land on 40 / 400 = 0.1 and the bottom one on 1 -
  // 60 / 300 = 0.8.
  dragBy(screen->findChild<QWidget*>(QStringLiteral("cropKnobLeft")), QPoint(40, 7));
  const double left = 40 / g.photo.width();
  EXPECT_NEAR(screen->cropRect().l, left, 1e-9);
  dragBy(screen->findChild<QWidget*>(QStringLiteral("cropBandBottom")), QPoint(3, -60));
  const double bottom = 1 - 60 / g.photo.height();
  EXPECT_NEAR(screen->cropRect().b, bottom, 1e-9);
  EXPECT_EQ(screen->cropRect().t, 0) << "one edge per drag";

  QTest::mouseClick(done(screen), Qt::LeftButton);
  settle();
  ASSERT_EQ(results_.size(), 1);
  ASSERT_TRUE(results_[0].has_value());
  EXPECT_NEAR(results_[0]->l, left, 1e-9);
  EXPECT_NEAR(results_[0]->b, bottom, 1e-9);
}

TEST_F(PhotoCropScreenTest, HoldsStopTheEdgesAndAHeldBackDragTurnsTheHintAmber) {
  // One hold of this photo in the middle, one of another photo in a corner (ignored).
  PhotoCropScreen* screen = open(photo({holdAt(0.5, 0.5), holdAt(0.05, 0.05, 1)}));
  ASSERT_TRUE(screen && screen->isReady());
  EXPECT_EQ(hint(screen), texts().cropHoldsInside());
  // Checked before any drag too, so that the amber found later is known to come from the drag and
  // not from the label's usual colour.
  EXPECT_NE(hintLabel(screen)->palette().color(QPalette::WindowText), QColor::fromRgba(kCropHeldBackColour));

  screen->drag(CropSide::left, 0.9);
  // The edge stops 0.012 short of the hold at 0.5. Had the other photo's hold at 0.05 counted, it
  // would have stopped far earlier.
  EXPECT_NEAR(screen->cropRect().l, 0.488, 1e-9);
  EXPECT_TRUE(screen->isHeldBack());
  EXPECT_EQ(hintLabel(screen)->palette().color(QPalette::WindowText), QColor::fromRgba(kCropHeldBackColour));
  screen->drag(CropSide::right, -0.9);
  // Here the smallest span decides, not the hold: the left edge is at 0.488 and the crop must stay
  // 0.1 wide, which gives 0.588. The hold alone would have let the edge come closer.
  EXPECT_NEAR(screen->cropRect().r, 0.588, 1e-9);
  screen->drag(CropSide::top, 0.1);
  // The top edge moves freely from 0 to 0.1, which clears the state: it tells about the latest
  // drag, although the left and right edges still stand at their limits.
  EXPECT_FALSE(screen->isHeldBack());
  EXPECT_NE(hintLabel(screen)->palette().color(QPalette::WindowText), QColor::fromRgba(kCropHeldBackColour));
  // Against the photo's own border.
  screen->drag(CropSide::top, -0.5);
  // From 0.1 the drag asks for -0.4 and is cut to 0, so the photo's border counts as holding back
  // just as a hold does.
  EXPECT_TRUE(screen->isHeldBack());
  EXPECT_EQ(screen->cropRect().t, 0);
  if (qEnvironmentVariableIsSet("DORV_WALK_PICTURES")) ::dorv::test::renderToPng(&window_, "crop_screen_held_back");
}

TEST_F(PhotoCropScreenTest, ANoteReplacesTheHintUntilADragIsHeldBack) {
  const QString note = texts().cropInfoKept();
  PhotoCropScreen* screen = open(photo({holdAt(0.5, 0.5)}, std::nullopt, note));
  ASSERT_TRUE(screen && screen->isReady());
  EXPECT_EQ(hint(screen), note);
  // The left edge is already at 0, so this outward drag is held back at once and the holds text
  // takes the note's place. The free drag after it brings the note back.
  screen->drag(CropSide::left, -0.1);
  EXPECT_EQ(hint(screen), texts().cropHoldsInside());
  screen->drag(CropSide::left, 0.1);
  EXPECT_EQ(hint(screen), note);
}

// A stored rectangle can hold any numbers: the screen starts from a normalised one, so no clamp
// of a drag ever gets its bounds crossed.
TEST_F(PhotoCropScreenTest, AnyInitialRectangleIsNormalisedBeforeUse) {
  // The sides are given as l, t, r, b. The empty width at 0.7 grows to the smallest span around
  // its centre, 0.65 to 0.75, and the crossed 2 and -1 come out as the full height. The hold at
  // 0.5 then lies outside the starting crop.
  PhotoCropScreen* screen = open(photo({holdAt(0.5, 0.5)}, CropRect{0.7, 2, 0.7, -1}));
  ASSERT_TRUE(screen && screen->isReady());
  EXPECT_NEAR(screen->startRect().l, 0.65, 1e-9);
  EXPECT_NEAR(screen->startRect().r, 0.75, 1e-9);
  EXPECT_EQ(screen->startRect().t, 0);
  EXPECT_EQ(screen->startRect().b, 1);
  EXPECT_FALSE(done(screen)->isEnabled()) << "the start itself is no change";
  // Each step is longer than the whole photo and starts from where the last one ended, so the
  // edges are pushed against their limits from many positions. The small tolerance is for rounding
  // in the span.
  for (const CropSide side : {CropSide::left, CropSide::top, CropSide::right, CropSide::bottom})
    for (const double d : {-2.0, 2.0}) {
      screen->drag(side, d);
      const CropRect r = screen->cropRect();
      EXPECT_TRUE(r.l >= 0 && r.r <= 1 && r.r - r.l >= CropRect::kMinSpan - 1e-9) << int(side) << " by " << d;
      EXPECT_TRUE(r.t >= 0 && r.b <= 1 && r.b - r.t >= CropRect::kMinSpan - 1e-9) << int(side) << " by " << d;
    }
}

TEST_F(PhotoCropScreenTest, TheSystemBackAsksAndEachAnswerDoesItsPart) {
  struct Case {
    const char* name;
    const char* button;  // in the leave question
    bool stays;
    bool answers;
  };
  const Case cases[] = {
      {"save answers the crop as Done would", "unsavedSave", false, true},
      {"discard answers nothing", "unsavedDiscard", false, false},
      {"stay keeps the screen", "unsavedStay", true, false},
  };
  for (const Case& c : cases) {
    results_.clear();
    PhotoCropScreen* screen = open(photo());
    ASSERT_TRUE(screen && screen->isReady()) << c.name;
    // The change is needed for the question to appear, because an unchanged crop is left silently.
    screen->drag(CropSide::top, 0.3);
    navigator_->pop();
    settle();
    EXPECT_EQ(navigator_->topPage(), screen) << c.name << ": the page does not close by itself";
    QPushButton* button = dialogButton(c.button);
    ASSERT_NE(button, nullptr) << c.name;
    button->click();
    settle();
    // Only the pointer's value is compared: after save or discard the screen may already be
    // deleted, so it must not be used here.
    EXPECT_EQ(navigator_->topPage() == screen, c.stays) << c.name;
    if (c.stays) {
      EXPECT_TRUE(results_.isEmpty()) << c.name;
      // Closes the kept screen through Done, so the case leaves the navigator as it found it. The
      // answer this adds is not checked.
      QTest::mouseClick(done(screen), Qt::LeftButton);
      settle();
      continue;
    }
    ASSERT_EQ(results_.size(), 1) << c.name;
    EXPECT_EQ(results_[0].has_value(), c.answers) << c.name;
    if (c.answers) {
      EXPECT_NEAR(results_[0]->t, 0.3, 1e-9) << c.name;
    }
  }
}

TEST_F(PhotoCropScreenTest, APhotoThatCannotBeReadShowsTheFailureAndLeavesWithNothing) {
  struct Case {
    const char* name;
    QByteArray bytes;
  };
  // The cut photo still begins like a JPEG but has no pixels, so it covers a failure later than
  // the one for empty bytes.
  const Case cases[] = {{"empty bytes", {}},
                        {"cut before its image data", test::truncatedJpeg(test::markedJpeg(400, 300))}};
  for (const Case& c : cases) {
    results_.clear();
    PhotoCropScreen* screen = open({c.bytes, {}, std::nullopt, std::nullopt, 0});
    ASSERT_NE(screen, nullptr) << c.name;
    EXPECT_TRUE(screen->isFailed()) << c.name;
    auto* failure = screen->findChild<QLabel*>(QStringLiteral("cropFailedText"));
    EXPECT_TRUE(failure->isVisible()) << c.name;
    EXPECT_EQ(failure->text(), texts().cropFailed()) << c.name;
    EXPECT_FALSE(screen->findChild<QWidget*>(QStringLiteral("cropStage"))->isVisible()) << c.name;
    EXPECT_FALSE(done(screen)->isEnabled()) << c.name;
    // If a leave question came up here, nothing would have been answered yet and the size check
    // below would fail.
    screen->back();
    settle();
    ASSERT_EQ(results_.size(), 1) << c.name;
    EXPECT_FALSE(results_[0].has_value()) << c.name;
  }
}

TEST_F(PhotoCropScreenTest, TheCropButtonRunsOneCropAtATimeAtHalfOpacity) {
  // Keeps the action unfinished until the test completes it, which holds the button busy for as
  // long as the checks need.
  async::Completer<void> running;
  int starts = 0;
  PhotoCropButton button([&]() -> async::Task<void> {
    ++starts;
    co_await running.future();
  });
  button.show();
  auto* inner = button.findChild<QWidget*>(QStringLiteral("photoCropOverlayButton"));
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(inner->toolTip(), texts().cropTooltip());
  button.activate();
  button.activate();
  // The third try comes from the keyboard, so the guard is shown to cover key presses as well as
  // direct calls.
  QTest::keyClick(inner->findChild<core::KeyTapDetector*>(), Qt::Key_Space);
  EXPECT_EQ(starts, 1);
  EXPECT_TRUE(button.isBusy());
  auto* effect = qobject_cast<QGraphicsOpacityEffect*>(inner->graphicsEffect());
  ASSERT_NE(effect, nullptr);
  EXPECT_TRUE(effect->isEnabled());
  EXPECT_DOUBLE_EQ(effect->opacity(), PhotoCropButton::kBusyOpacity);
  running.complete();
  settle();
  EXPECT_FALSE(button.isBusy());
  // The same effect object is read again, so it has to stay installed and only be switched off
  // when the action ends.
  EXPECT_FALSE(effect->isEnabled());
  // The completer is already done, so this run has nothing to wait for. The count rises without a
  // `settle()`, which shows that the action starts inside `activate()`.
  button.activate();
  EXPECT_EQ(starts, 2);

  PhotoCropButton idle;
  idle.activate();
  EXPECT_FALSE(idle.isBusy()) << "without an action the button does nothing";
}

}  // namespace
}  // namespace dorv::routes::editor
