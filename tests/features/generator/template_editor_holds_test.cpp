// Marking holds in the template editor's working state: which hold a tap hits (the smallest
// containing outline, the later of equally near dots, 22 screen pixels at any zoom), dots added
// and removed with the 800-hold limit, erasing, grips toggled, a long-press move as one undo step
// saved when it ends, outlines that replace the holds they encircle, and detected holds merged in
// one undo step up to the limit.
#include <gtest/gtest.h>

#include <cmath>

#include "features/generator/presentation/screens/template_editor_model.h"
#include "platform/async/fake_scheduler.h"

namespace dorv::generator {
namespace {

using namespace std::chrono_literals;
using Edit = TemplateEditorModel::HoldEdit;

// A 1000 x 1000 photo rectangle: photo-local pixels are thousandths.
const QSizeF kSize(1000, 1000);

// Coordinates are fractions of the photo, so with kSize 0.5 lands on pixel 500. The outline stays
// unset, which makes the hold a dot that is hit by distance.
TemplateHold dotAt(double x, double y, HoldGrip grip = HoldGrip::medium) {
  return TemplateHold{.x = x, .y = y, .grip = grip, .size = 1};
}

// A flat x, y list that starts at the top left corner: index 0 is the left edge, 1 the top and 2
// the right edge. The move test reads edges by these indexes.
Polygon square(double cx, double cy, double half) {
  return {cx - half, cy - half, cx + half, cy - half, cx + half, cy + half, cx - half, cy + half};
}

TemplateHold outlined(double cx, double cy, double half, HoldGrip grip = HoldGrip::medium) {
  return TemplateHold{.x = cx, .y = cy, .grip = grip, .size = 1, .outline = square(cx, cy, half)};
}

// Dots on a grid away from the middle of the photo.
QList<TemplateHold> many(int n) {
  QList<TemplateHold> holds;
  // 30 columns 0.03 apart, rows 0.0125 apart. Hold 799 has column 19 and row 26, so it sits at x
  // 0.58, y 0.925. No hold lies above y 0.6, which leaves the upper half free for taps that must
  // miss.
  for (int i = 0; i < n; ++i) holds.append(dotAt(0.01 + 0.03 * (i % 30), 0.6 + 0.0125 * (i / 30)));
  return holds;
}

// Each open() builds a new model, but clock_ and saved_ carry over within a test, so a check after
// a second open() must look at the last saved entry and not count on an empty list.
class TemplateEditorHoldsTest : public ::testing::Test {
 protected:
  void open(QList<TemplateHold> holds) {
    TemplateEditorModel::Services s;
    s.scheduler = &clock_;
    // Records the copy and finishes without suspending, so a save is complete as soon as the clock
    // reaches it.
    s.save = [this](WallTemplate tpl, bool) -> platform::async::Task<void> {
      saved_.append(tpl);
      co_return;
    };
    model_ = std::make_unique<TemplateEditorModel>(QStringLiteral("w1"), QStringLiteral("t1"), std::move(s));
    // A model that is not editable never writes, so the save checks depend on this call.
    model_->setEditable(true);
    WallTemplate t = TemplateEditorModel::startingTemplate(QStringLiteral("t1"), QStringLiteral("w1"),
                                                           {QStringLiteral("ada"), QStringLiteral("Ada")});
    t.name = QStringLiteral("North");
    t.photoUrl = QStringLiteral("https://files.example/walls/w1/generator/1.jpg");
    // The stored size equals kSize, so taps given in photo-local pixels and the template's own
    // size agree.
    t.photoW = 1000;
    t.photoH = 1000;
    t.holds = std::move(holds);
    model_->load(t, {QStringLiteral("ada"), QStringLiteral("Ada")});
  }
  // Reads through to the live template. Call it again after an edit or undo instead of keeping the
  // reference.
  const QList<TemplateHold>& holds() const { return model_->current().holds; }

  // Time moves only through advance(). Declared before model_, so it is destroyed after the model
  // that holds a pointer to it.
  platform::async::FakeScheduler clock_{QDateTime(QDate(2026, 5, 1), QTime(10, 0), Qt::UTC)};
  std::unique_ptr<TemplateEditorModel> model_;
  QList<WallTemplate> saved_;
};

TEST_F(TemplateEditorHoldsTest, HitTestPrefersSmallOutlinesThenTheLaterNearDot) {
  // The large outline covers 0.4 to 0.6, the small one 0.50 to 0.54. Pixel 520 is inside both and
  // the smaller wins; pixel 450 is inside the large one only.
  const QList<TemplateHold> nested = {outlined(0.5, 0.5, 0.1), outlined(0.52, 0.52, 0.02)};
  EXPECT_EQ(TemplateEditorModel::holdAt(nested, QPointF(520, 520), kSize, 1), 1);
  EXPECT_EQ(TemplateEditorModel::holdAt(nested, QPointF(450, 450), kSize, 1), 0);
  // Outlines are hit anywhere inside at any zoom, far beyond the dot reach.
  EXPECT_EQ(TemplateEditorModel::holdAt(nested, QPointF(410, 590), kSize, 10), 0);

  const QList<TemplateHold> pair = {dotAt(0.49, 0.5), dotAt(0.51, 0.5)};
  // Both dots are exactly 10 pixels away, so only their order in the list can decide.
  EXPECT_EQ(TemplateEditorModel::holdAt(pair, QPointF(500, 500), kSize, 1), 1);

  // At zoom 2 a dot is within reach only 11 photo-local pixels from its centre.
  const QList<TemplateHold> one = {dotAt(0.5, 0.5)};
  // 22 / 2 = 11, and the limit itself still counts as a hit; half a pixel more misses. At zoom 1
  // the same dot answers at 21 pixels and not at 23.
  EXPECT_EQ(TemplateEditorModel::holdAt(one, QPointF(511, 500), kSize, 2), 0);
  EXPECT_EQ(TemplateEditorModel::holdAt(one, QPointF(511.5, 500), kSize, 2), std::nullopt);
  EXPECT_EQ(TemplateEditorModel::holdAt(one, QPointF(521, 500), kSize, 1), 0);
  EXPECT_EQ(TemplateEditorModel::holdAt(one, QPointF(523, 500), kSize, 1), std::nullopt);
}

TEST_F(TemplateEditorHoldsTest, DotToolAddsUpToTheLimitAndAlwaysRemoves) {
  // One below the limit, so the first tap fills the list and the second is refused.
  open(many(799));
  EXPECT_EQ(model_->tapHold(QPointF(500, 300), kSize, 1, 2), Edit::changed);
  ASSERT_EQ(holds().size(), 800);
  EXPECT_EQ(holds().last().size, 2);
  EXPECT_EQ(holds().last().grip, HoldGrip::medium);
  EXPECT_DOUBLE_EQ(holds().last().x, 0.5);
  EXPECT_DOUBLE_EQ(holds().last().y, 0.3);
  // Taken after the successful tap: a refused one must leave no undo step, or the next undo would
  // seem to do nothing.
  const int depth = model_->undoDepth();

  EXPECT_EQ(model_->tapHold(QPointF(500, 100), kSize, 1, 1), Edit::limit);
  EXPECT_EQ(holds().size(), 800);
  EXPECT_EQ(model_->undoDepth(), depth);

  // A tap on a hold still removes it at the limit.
  EXPECT_EQ(model_->tapHold(QPointF(500, 300), kSize, 1, 1), Edit::changed);
  EXPECT_EQ(holds().size(), 799);
  model_->undoHolds();
  EXPECT_EQ(holds().size(), 800);

  // A tap past the photo's edge puts the dot on the edge.
  open({});
  // 1010 / 1000 = 1.01 is clamped to 1 and -0.005 to 0.
  model_->tapHold(QPointF(1010, -5), kSize, 1, 0);
  ASSERT_EQ(holds().size(), 1);
  EXPECT_DOUBLE_EQ(holds()[0].x, 1.0);
  EXPECT_DOUBLE_EQ(holds()[0].y, 0.0);
  clock_.advance(1200ms);
  ASSERT_FALSE(saved_.isEmpty());
  EXPECT_EQ(saved_.last().holds.size(), 1);
}

TEST_F(TemplateEditorHoldsTest, EraseAndGripTaps) {
  open({dotAt(0.2, 0.2, HoldGrip::easy), dotAt(0.4, 0.2, HoldGrip::medium), dotAt(0.6, 0.2, HoldGrip::hard)});
  // A miss must not push an undo step either.
  EXPECT_EQ(model_->tapErase(QPointF(800, 800), kSize, 1), Edit::none);
  EXPECT_EQ(model_->undoDepth(), 0);

  struct Case {
    double x;
    HoldGrip step;
    HoldGrip after;
  };
  // A tap sets the chosen grip, but a hold that already has it goes back to medium. With easy
  // chosen, easy becomes medium, while medium and hard both become easy.
  for (const Case& c : {Case{200, HoldGrip::easy, HoldGrip::medium}, Case{400, HoldGrip::easy, HoldGrip::easy},
                        Case{600, HoldGrip::easy, HoldGrip::easy}}) {
    // Opened afresh for each case so that one tap's result does not feed the next.
    open({dotAt(0.2, 0.2, HoldGrip::easy), dotAt(0.4, 0.2, HoldGrip::medium), dotAt(0.6, 0.2, HoldGrip::hard)});
    EXPECT_EQ(model_->tapGrip(QPointF(c.x, 200), kSize, 1, c.step), Edit::changed);
    // Turns the tapped pixel into the hold's index: 200 gives 0, 400 gives 1, 600 gives 2.
    EXPECT_EQ(holds()[int(c.x / 200) - 1].grip, c.after) << c.x;
  }
  open({dotAt(0.2, 0.2, HoldGrip::easy), dotAt(0.6, 0.2, HoldGrip::hard)});
  // The same rule with hard chosen: the easy hold turns hard, the hard one returns to medium.
  model_->tapGrip(QPointF(200, 200), kSize, 1, HoldGrip::hard);
  EXPECT_EQ(holds()[0].grip, HoldGrip::hard);
  model_->tapGrip(QPointF(600, 200), kSize, 1, HoldGrip::hard);
  EXPECT_EQ(holds()[1].grip, HoldGrip::medium);

  EXPECT_EQ(model_->tapErase(QPointF(205, 200), kSize, 1), Edit::changed);
  ASSERT_EQ(holds().size(), 1);
  EXPECT_DOUBLE_EQ(holds()[0].x, 0.6);
}

TEST_F(TemplateEditorHoldsTest, LongPressMoveIsOneUndoStepSavedWhenDropped) {
  open({dotAt(0.2, 0.2), outlined(0.7, 0.7, 0.05)});
  // Nothing lies under the finger, so no hold is grabbed and the undo stack stays empty.
  EXPECT_FALSE(model_->grabHold(QPointF(500, 100), kSize, 1));
  EXPECT_EQ(model_->undoDepth(), 0);

  ASSERT_TRUE(model_->grabHold(QPointF(700, 700), kSize, 1));
  EXPECT_EQ(model_->grabbed(), 1);
  // Two moves in one grab; the undo depth of 1 checked below shows that they share the step.
  model_->moveHold(QPointF(900, 900), kSize);
  model_->moveHold(QPointF(990, 990), kSize);
  // Well past the 1200 ms autosave delay, so a timer started by a move would have fired by now.
  clock_.advance(5s);
  EXPECT_TRUE(saved_.isEmpty());  // nothing saved while the hold is carried
  // The outline moved with the centre and is flattened on the photo's edge.
  EXPECT_DOUBLE_EQ(holds()[1].x, 0.99);
  // The half width is 0.05, so the right edge would be 0.99 + 0.05 = 1.04 and is cut to 1. The
  // left edge, 0.94, needs no cut.
  EXPECT_DOUBLE_EQ(holds()[1].outline->at(2), 1.0);
  EXPECT_NEAR(holds()[1].outline->at(0), 0.94, 1e-9);
  model_->dropHold();
  EXPECT_EQ(model_->grabbed(), std::nullopt);
  clock_.advance(1200ms);
  ASSERT_EQ(saved_.size(), 1);
  EXPECT_DOUBLE_EQ(saved_[0].holds[1].x, 0.99);

  EXPECT_EQ(model_->undoDepth(), 1);
  model_->undoHolds();
  EXPECT_DOUBLE_EQ(holds()[1].x, 0.7);
  EXPECT_NEAR(holds()[1].outline->at(0), 0.65, 1e-9);
}

TEST_F(TemplateEditorHoldsTest, OutlineReplacesTheDotsInsideWithTheLastOnesGrip) {
  // The ring spans 0.45 to 0.55, so it takes in the first three dots and leaves the one at 0.9.
  // The last dot inside is hard, and that grip wins over easy and medium.
  open({dotAt(0.48, 0.5, HoldGrip::easy), dotAt(0.5, 0.5), dotAt(0.52, 0.5, HoldGrip::hard), dotAt(0.9, 0.9)});
  model_->tapHold(QPointF(100, 100), kSize, 1, 0);  // unrelated: the outline still takes size 1
  const Polygon ring = square(0.5, 0.5, 0.05);
  EXPECT_EQ(model_->addOutlined(ring), Edit::changed);
  // Four dots and the tapped one make five; three give way to one outline, which leaves 5 - 3 + 1
  // = 3.
  ASSERT_EQ(holds().size(), 3);
  const TemplateHold& h = holds().last();
  EXPECT_EQ(h.grip, HoldGrip::hard);
  EXPECT_EQ(h.size, 1);
  EXPECT_NEAR(h.x, 0.5, 1e-12);
  EXPECT_NEAR(h.y, 0.5, 1e-12);
  // addOutlined keeps the given points as they are; the smoothing belongs to strokeToHold.
  EXPECT_EQ(h.outline, ring);
  model_->undoHolds();
  EXPECT_EQ(holds().size(), 5);

  // At the limit: an outline around two holds is accepted, one around none refused.
  QList<TemplateHold> full = many(798);
  full.append(dotAt(0.3, 0.2));
  full.append(dotAt(0.32, 0.2));
  open(full);
  EXPECT_EQ(model_->addOutlined(square(0.7, 0.2, 0.03)), Edit::limit);
  EXPECT_EQ(holds().size(), 800);
  // The limit is judged on the resulting count: two holds go and one comes, 800 - 2 + 1 = 799.
  EXPECT_EQ(model_->addOutlined(square(0.31, 0.2, 0.03)), Edit::changed);
  EXPECT_EQ(holds().size(), 799);

  // A stroke too short to enclose anything is dropped.
  EXPECT_EQ(model_->strokeToHold({0.1, 0.1, 0.1005, 0.1}), Edit::none);
  EXPECT_EQ(holds().size(), 799);
}

TEST_F(TemplateEditorHoldsTest, DrawnStrokeBecomesASmoothOutline) {
  open({dotAt(0.5, 0.5, HoldGrip::easy)});
  Polygon stroke;
  // 61 points, the last at the same angle as the first, so the stroke closes on itself around the
  // dot.
  for (int i = 0; i <= 60; ++i) {
    const double a = 2 * M_PI * i / 60;
    stroke.append(0.5 + 0.06 * std::cos(a));
    stroke.append(0.5 + 0.06 * std::sin(a));
  }
  EXPECT_EQ(model_->strokeToHold(stroke), Edit::changed);
  ASSERT_EQ(holds().size(), 1);
  ASSERT_TRUE(holds()[0].outline.has_value());
  // The outline is a flat list with two values a point, hence the factor 2. Six values are a
  // triangle, the least that encloses an area.
  EXPECT_LE(holds()[0].outline->size(), 2 * TemplateEditorModel::kOutlinePoints);
  EXPECT_GE(holds()[0].outline->size(), 6);
  EXPECT_EQ(holds()[0].grip, HoldGrip::easy);
}

holddetect::ScannedHold found(double cx, double cy, double half) {
  // The side is 2 * half, so the area is 4 * half * half.
  return {.points = square(cx, cy, half), .centerX = cx, .centerY = cy, .area = 4 * half * half};
}

TEST_F(TemplateEditorHoldsTest, DetectedHoldsReplaceTheMarkedOnesUnderThemUpToTheLimit) {
  QList<TemplateHold> full = many(800);  // rows from y 0.6 down
  const TemplateHold firstOfFull = full[0], secondOfFull = full[1];
  QList<holddetect::ScannedHold> twenty;
  // Centres run from 0.05 to 0.905 and lie 0.045 apart with a width of 0.02, so they neither
  // overlap nor touch the marked rows below.
  for (int i = 0; i < 20; ++i) twenty.append(found(0.05 + 0.045 * i, 0.2, 0.01));
  const holddetect::ScannedHold thin{.points = {0.49, 0.49, 0.51, 0.51}, .centerX = 0.5, .centerY = 0.5};
  struct Case {
    const char* what;
    QList<TemplateHold> before;
    QList<holddetect::ScannedHold> detected;
    int count;
    std::optional<HoldGrip> lastGrip;  // of the last hold afterwards
    // Undo depth after the merge. An empty detection adds no step, but a list whose only outline
    // is skipped still does.
    int undo;
  };
  // Keep the case at 800 last, because the checks after the loop read its model. Its first outline
  // swaps one hold for another, the second would make 801 and stops the merge, so the third is not
  // applied although it would only replace.
  const Case cases[] = {
      {"nothing detected", {dotAt(0.5, 0.5)}, {}, 1, HoldGrip::medium, 0},
      {"an outline of two points is skipped and removes nothing",
       {dotAt(0.5, 0.5, HoldGrip::easy)},
       {thin},
       1,
       HoldGrip::easy,
       1},
      {"a free spot gets a normal hold",
       {dotAt(0.5, 0.5, HoldGrip::easy)},
       {found(0.2, 0.2, 0.02)},
       2,
       HoldGrip::medium,
       1},
      {"easy then hard under one outline: hard",
       {dotAt(0.2, 0.2, HoldGrip::easy), dotAt(0.21, 0.21, HoldGrip::hard), dotAt(0.8, 0.8)},
       {found(0.205, 0.205, 0.03)},
       2,
       HoldGrip::hard,
       1},
      {"hard then easy under one outline: easy",
       {dotAt(0.2, 0.2, HoldGrip::hard), dotAt(0.21, 0.21, HoldGrip::easy)},
       {found(0.205, 0.205, 0.03)},
       1,
       HoldGrip::easy,
       1},
      {"795 and 20 free ones fill up to 800", many(795), twenty, 800, HoldGrip::medium, 1},
      {"at 800 a covering one replaces, the first free one ends the merge",
       full,
       {found(firstOfFull.x, firstOfFull.y, 0.005), found(0.5, 0.2, 0.01),
        found(secondOfFull.x, secondOfFull.y, 0.005)},
       800,
       HoldGrip::medium,
       1},
  };
  for (const Case& c : cases) {
    open(c.before);
    model_->applyDetected(c.detected);
    EXPECT_EQ(holds().size(), c.count) << c.what;
    if (c.lastGrip && !holds().isEmpty()) {
      EXPECT_EQ(holds().last().grip, *c.lastGrip) << c.what;
    }
    EXPECT_EQ(model_->undoDepth(), c.undo) << c.what;
  }
  // The last case in detail: the first marked hold gave way, the second stays.
  EXPECT_NE(holds()[0].x, firstOfFull.x);
  // The replaced hold left the front and its outline was appended, so the second hold moves up to
  // index 0 and the new one is last.
  EXPECT_EQ(holds()[0].x, secondOfFull.x);
  EXPECT_EQ(holds().last().x, firstOfFull.x);
  model_->undoHolds();
  EXPECT_EQ(holds()[0].x, firstOfFull.x) << "the whole merge is one undo step";
}

TEST_F(TemplateEditorHoldsTest, ADetectedHoldTakesItsClampedCentreAndACompactOutline) {
  open({});
  Polygon ring;
  for (int i = 0; i < 60; ++i) {
    const double a = 2 * M_PI * i / 60;
    // The small offset gives the x values more than three decimals, so the rounding has something
    // to do: 1.01001 at angle 0.
    ring.append(0.98 + 0.03 * std::cos(a) + 0.00001);
    ring.append(0.5 + 0.03 * std::sin(a));
  }
  // The centre comes from the scan's own fields and not from the ring, whose middle is at y 0.5.
  // 1.02 is clamped to 1 and -0.1 to 0.
  model_->applyDetected({{.points = ring, .centerX = 1.02, .centerY = -0.1, .area = 0.003}});
  ASSERT_EQ(holds().size(), 1);
  EXPECT_EQ(holds()[0].x, 1.0);
  EXPECT_EQ(holds()[0].y, 0.0);
  EXPECT_EQ(holds()[0].size, 1);
  ASSERT_TRUE(holds()[0].outline.has_value());
  // The 60 points must have been thinned to exactly kOutlinePoints.
  EXPECT_EQ(holds()[0].outline->size(), 2 * TemplateEditorModel::kOutlinePoints);
  for (const double v : *holds()[0].outline) EXPECT_NEAR(v * 1000, std::round(v * 1000), 1e-6) << "three decimals";
  clock_.advance(1200ms);
  ASSERT_FALSE(saved_.isEmpty()) << "saved as any edit";
  EXPECT_EQ(saved_.last().holds.size(), 1);
}

}  // namespace
}  // namespace dorv::generator
