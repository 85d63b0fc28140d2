// The hold editor's decisions: taps, hit testing, sizes from areas, the lasso, drags and their
// commits, undo, zoom steps and the magnifier's place.
#include "features/routes/domain/editor/hold_edit_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace dorv::routes::editor {
namespace {
using holddetect::polygonArea;
using holddetect::polygonContains;
using holddetect::ScannedHold;

// Its photoIndex is 2, where the hold a tap adds in the decision table has 0, so a hold edited in
// place can be told from one built anew.
RoutePoint hold(double x, double y, HoldType type = HoldType::start, HoldMarkerSize size = HoldMarkerSize::medium,
                std::optional<QList<double>> outline = std::nullopt) {
  RoutePoint p;
  p.x = x;
  p.y = y;
  p.type = type;
  p.size = size;
  p.photoIndex = 2;
  p.outline = std::move(outline);
  return p;
}

// A square outline of half-side `h` around (x, y).
QList<double> square(double x, double y, double h) { return {x - h, y - h, x + h, y - h, x + h, y + h, x - h, y + h}; }

// Holds and taps are fractions of the photo, while reach is measured in laid-out pixels. Here one
// pixel is 1/400 across but 1/300 down, so a distance must be scaled on each axis before it is
// compared.
const QSizeF kLaidOut(400, 300);

TEST(HoldEditModelTest, TapDecisionTable) {
  // In a HoldTool the second flag is the lasso, then come the type and the marker size that a tap
  // applies.
  const HoldTool startMedium{true, false, HoldType::start, HoldMarkerSize::medium};
  const HoldTool startLarge{true, false, HoldType::start, HoldMarkerSize::large};
  const HoldTool topLarge{true, false, HoldType::top, HoldMarkerSize::large};
  const HoldTool lassoStart{true, true, HoldType::start, HoldMarkerSize::medium};
  // The outline runs from 0.45 to 0.55 on both axes, so the taps at (0.52, 0.52) fall inside it.
  // Its size is small, which neither tool used on it has, so a wrongly applied resize would show.
  const RoutePoint outlined = hold(0.5, 0.5, HoldType::start, HoldMarkerSize::small, square(0.5, 0.5, 0.05));
  struct Case {
    const char* name;
    QList<RoutePoint> points;
    QPointF tap;
    HoldTool tool;
    std::optional<QList<RoutePoint>> expected;  // none: nothing changes
    EditFeedback feedback;
  };
  // The new hold must take the tap's own coordinates unrounded, since the loop below compares
  // doubles with ==.
  RoutePoint added = hold(0.2, 0.2);
  added.photoIndex = 0;
  RoutePoint retypedOutline = outlined;
  retypedOutline.type = HoldType::top;
  const Case cases[] = {
      {"an empty spot adds a medium start",
       {},
       {0.2, 0.2},
       startMedium,
       QList<RoutePoint>{added},
       EditFeedback::selectionClick},
      {"the same type and size removes",
       {hold(0.5, 0.5)},
       {0.5, 0.5},
       startMedium,
       QList<RoutePoint>{},
       EditFeedback::lightImpact},
      {"another size resizes",
       {hold(0.5, 0.5)},
       {0.5, 0.5},
       startLarge,
       QList<RoutePoint>{hold(0.5, 0.5, HoldType::start, HoldMarkerSize::large)},
       EditFeedback::selectionClick},
      {"another type retypes and resizes",
       {hold(0.5, 0.5)},
       {0.5, 0.5},
       topLarge,
       QList<RoutePoint>{hold(0.5, 0.5, HoldType::top, HoldMarkerSize::large)},
       EditFeedback::selectionClick},
      {"an outlined hold of another type keeps its size",
       {outlined},
       {0.52, 0.52},
       topLarge,
       QList<RoutePoint>{retypedOutline},
       EditFeedback::selectionClick},
      {"an outlined hold of the same type goes, whatever the size",
       {outlined},
       {0.52, 0.52},
       startLarge,
       QList<RoutePoint>{},
       EditFeedback::lightImpact},
      {"with the lasso an empty tap does nothing",
       {hold(0.8, 0.8)},
       {0.2, 0.2},
       lassoStart,
       std::nullopt,
       EditFeedback::none},
  };
  for (const Case& c : cases) {
    // The empty list is the detected outlines, so only the marked holds and the tool decide here.
    const EditOutcome out = tapHolds(c.points, c.tap, kLaidOut, 1, {}, c.tool);
    ASSERT_EQ(out.points.has_value(), c.expected.has_value()) << c.name;
    if (!c.expected) continue;
    // Asserted before the loop, which indexes both lists by the same i and would run past the
    // shorter one.
    ASSERT_EQ(out.points->size(), c.expected->size()) << c.name;
    for (qsizetype i = 0; i < out.points->size(); ++i) {
      const RoutePoint& a = (*out.points)[i];
      const RoutePoint& b = (*c.expected)[i];
      // Compared field by field and in list order. An edit must leave alone what it does not
      // change: the retyped outlined hold keeps its small size, its outline and its photoIndex.
      EXPECT_TRUE(a.x == b.x && a.y == b.y && a.type == b.type && a.size == b.size && a.photoIndex == b.photoIndex &&
                  a.outline == b.outline)
          << c.name << " at " << i;
    }
    EXPECT_EQ(out.feedback, c.feedback) << c.name;
  }
}

TEST(HoldEditModelTest, HitIndexTakesTheTopOutlineThenTheNearestWithinReach) {
  struct Case {
    const char* name;
    QList<RoutePoint> points;
    QPointF at;
    // The zoom of the photo. Distances stay in laid-out pixels, so a higher zoom shrinks the
    // finger's reach, but never below the marker's own radius.
    double scale;
    std::optional<int> expected;
  };
  // At zoom 1 the reach is 22 px (a medium marker reaches 8.1 px); at zoom 4 it is 8.1 px.
  const QPointF px(1.0 / kLaidOut.width(), 1.0 / kLaidOut.height());
  // In pixels this is (200, 150), and the cases step away from it along x in multiples of px.x().
  const QPointF centre(0.5, 0.5);
  // In the first case (0.52, 0.52) lies in both squares, 0.4 to 0.6 and 0.45 to 0.65, so the list
  // order decides. For the nearer of two, the tap is 6 px from the first marker and 4 px from the
  // second, hence index 1. The tie uses 1/64 because it is exact in binary, which keeps both
  // distances truly equal.
  const Case cases[] = {
      {"two overlapping outlines: the later wins",
       {hold(0.5, 0.5, HoldType::start, HoldMarkerSize::medium, square(0.5, 0.5, 0.1)),
        hold(0.55, 0.55, HoldType::top, HoldMarkerSize::medium, square(0.55, 0.55, 0.1))},
       {0.52, 0.52},
       1,
       1},
      {"21 px away at zoom 1 is within 22 px", {hold(0.5, 0.5)}, centre + QPointF(21 * px.x(), 0), 1, 0},
      {"23 px away at zoom 1 is out of reach", {hold(0.5, 0.5)}, centre + QPointF(23 * px.x(), 0), 1, std::nullopt},
      {"at zoom 4 the marker's grown radius is the reach", {hold(0.5, 0.5)}, centre + QPointF(8 * px.x(), 0), 4, 0},
      {"at zoom 4, 9 px misses a medium marker", {hold(0.5, 0.5)}, centre + QPointF(9 * px.x(), 0), 4, std::nullopt},
      {"a large marker reaches 16.2 px at any zoom",
       {hold(0.5, 0.5, HoldType::start, HoldMarkerSize::large)},
       centre + QPointF(16 * px.x(), 0),
       6,
       0},
      {"the nearer of two markers",
       {hold(0.5, 0.5), hold(0.5 + 10 * px.x(), 0.5)},
       centre + QPointF(6 * px.x(), 0),
       1,
       1},
      // 1/64 of the width on each side: exactly 6.25 px both.
      {"an equal distance keeps the earlier", {hold(0.5 - 0.015625, 0.5), hold(0.5 + 0.015625, 0.5)}, centre, 1, 0},
      {"an outlined hold counts by its centre too",
       {hold(0.5, 0.5, HoldType::start, HoldMarkerSize::medium, square(0.8, 0.8, 0.01))},
       centre + QPointF(3 * px.x(), 0),
       1,
       0},
  };
  for (const Case& c : cases) EXPECT_EQ(hitIndex(c.points, c.at, kLaidOut, c.scale), c.expected) << c.name;
  // A default QSizeF is invalid, with negative sides, so there are no pixels to measure in, and
  // even a tap right on the hold must find nothing.
  EXPECT_EQ(hitIndex({hold(0.5, 0.5)}, centre, QSizeF(), 1), std::nullopt) << "nothing before the photo is laid out";
}

TEST(HoldEditModelTest, SizeForAreaThresholds) {
  // The limits are easiest to read as the radius of a circle with the same area: small turns to
  // medium near 0.012 and medium to large near 0.028. The cases stand just beside each limit, so
  // rounding in the area cannot flip them.
  const auto area = [](double r) { return std::numbers::pi * r * r; };
  struct Case {
    double area;
    HoldMarkerSize expected;
  } cases[] = {{0, HoldMarkerSize::small},
               {area(0.0119), HoldMarkerSize::small},
               {area(0.0121), HoldMarkerSize::medium},
               {area(0.0279), HoldMarkerSize::medium},
               {area(0.0281), HoldMarkerSize::large},
               {0.5, HoldMarkerSize::large}};
  for (const Case& c : cases) EXPECT_EQ(sizeForArea(c.area), c.expected) << c.area;
}

TEST(HoldEditModelTest, ATapInADetectedOutlineAdoptsTheSmallestOneUnlessAHoldIsHit) {
  // The fields are the outline, its centre and its area, and the areas match the squares: a
  // half-side of 0.2 gives 0.4 x 0.4 = 0.16, and 0.05 gives 0.1 x 0.1 = 0.01.
  ScannedHold big{square(0.5, 0.5, 0.2), 0.5, 0.5, 0.16};
  ScannedHold small{square(0.52, 0.52, 0.05), 0.52, 0.52, 0.01};
  const HoldTool tool{true, false, HoldType::top, HoldMarkerSize::large};
  // The tap lies in both outlines, 0.3 to 0.7 and 0.47 to 0.57. The big one comes first in the
  // list, so taking the first match would fail here.
  const EditOutcome adopted = tapHolds({}, {0.53, 0.53}, kLaidOut, 1, {big, small}, tool);
  ASSERT_TRUE(adopted.points);
  ASSERT_EQ(adopted.points->size(), 1);
  EXPECT_EQ(adopted.points->at(0).outline, small.points);
  // The hold sits at the detected centre, not at the tapped 0.53.
  EXPECT_DOUBLE_EQ(adopted.points->at(0).x, 0.52);
  EXPECT_EQ(adopted.points->at(0).size, sizeForArea(0.01)) << "sized by its area, not by the tool";
  EXPECT_EQ(adopted.points->at(0).type, HoldType::top);
  // A marked hold under the tap is edited instead.
  const EditOutcome edited =
      tapHolds({hold(0.53, 0.53, HoldType::top, HoldMarkerSize::large)}, {0.53, 0.53}, kLaidOut, 1, {big, small}, tool);
  ASSERT_TRUE(edited.points);
  // An empty list is still a change, unlike no list at all. The hold matches the tool in type and
  // size, so the tap removes it, and the detected outlines under the same spot are not adopted in
  // its place.
  EXPECT_TRUE(edited.points->isEmpty());
}

TEST(HoldEditModelTest, ZoomStepsAndTheTappedPointStaysPut) {
  // A scale just short of a step counts as having reached it, so a pinch that ends near a step
  // does not cause a barely visible zoom: 1.48 passes for 1.5 and goes on to 2.1. At the top, 4.94
  // still goes to 5.0 while 4.95 wraps to 1.0, as does a scale beyond the last step.
  struct Case {
    double scale;
    double next;
  } cases[] = {{1.0, 1.5}, {1.5, 2.1},  {1.48, 2.1}, {2.1, 2.8}, {2.8, 3.7},
               {3.7, 5.0}, {4.94, 5.0}, {4.95, 1.0}, {5.0, 1.0}, {6.0, 1.0}};
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(nextZoomStep(c.scale), c.next) << c.scale;

  struct Tap {
    double scale;
    QPointF translation;
    QPointF p;
  } taps[] = {{1, {}, {100, 80}}, {2.1, {-50, -30}, {10, 250}}, {3.7, {-400, -200}, {399, 1}}};
  for (const Tap& t : taps) {
    // A photo point q is shown at q * scale + translation, and this is the inverse: the photo
    // point under the finger. For the second tap it is (60 / 2.1, 280 / 2.1), about (28.6, 133.3).
    // At the next step, 2.8, the translation must become about (-70, -123.3) to keep that point
    // under (10, 250).
    const QPointF before = (t.p - t.translation) / t.scale;
    const ZoomTransform z = zoomIntoTap(t.scale, t.translation, t.p, nextZoomStep(t.scale));
    const QPointF after = (t.p - z.translation) / z.scale;
    // The point goes through a multiplication and a division, so it is compared with a tolerance
    // rather than exactly.
    EXPECT_NEAR(after.x(), before.x(), 1e-9) << t.scale;
    EXPECT_NEAR(after.y(), before.y(), 1e-9) << t.scale;
    EXPECT_DOUBLE_EQ(z.scale, nextZoomStep(t.scale));
  }
}

TEST(HoldEditModelTest, MagnifierStandsAboveTheFingerOrBelowItNearTheTop) {
  // The expected places follow from a 104 px square centred on the finger with a 44 px gap. Above,
  // (200, 200) gives 200 - 52 = 148 and 200 - 44 - 104 = 52. For a finger at y 100 that would be
  // -48, so the square goes below, to 100 + 44 = 144. At the right edge 395 - 52 = 343 is held to
  // 400 - 104 = 296.
  struct Case {
    const char* name;
    QPointF finger;
    QPointF topLeft;
  } cases[] = {
      {"above", {200, 200}, {148, 52}},
      {"near the top: below", {200, 100}, {148, 144}},
      {"near the top of a short stack: as low as fits", {200, 100}, {148, 0}},
      {"kept inside the left edge", {10, 300}, {0, 152}},
      {"kept inside the right edge", {395, 300}, {296, 152}},
  };
  for (const Case& c : cases) {
    // The stack's height hangs on the word "short" in the case's name, so renaming that case
    // changes what it tests. At a height of 104 the square fills the stack, and the only top that
    // fits is 0.
    const QSizeF stack = QString(c.name).contains("short") ? QSizeF(400, 104) : QSizeF(400, 300);
    EXPECT_EQ(magnifierTopLeft(c.finger, stack), c.topLeft) << c.name;
  }
}

TEST(HoldEditModelTest, UndoKeepsTheLastSixtyLists) {
  HoldEditSession session;
  QList<RoutePoint> points;
  for (int i = 0; i < 61; ++i) {
    // The session is handed the current list before each commit, as its owner would do, and commit
    // stores that list as the step to go back to.
    session.setPoints(points);
    QList<RoutePoint> next = points;
    next.append(hold(0.01 * i, 0.5));
    // The 61 commits store lists of 0, 1, up to 60 holds, one more than the limit, so the empty
    // one has to go.
    points = session.commit(next);
  }
  EXPECT_EQ(session.history().size(), kUndoLimit);
  int undone = 0;
  std::optional<QList<RoutePoint>> last;
  // Each undo gives the next older list, and none once the history is used up, which ends the loop
  // with the oldest list in `last`.
  while (auto list = session.undo()) {
    last = list;
    ++undone;
  }
  EXPECT_EQ(undone, 60);
  ASSERT_TRUE(last);
  EXPECT_EQ(last->size(), 1) << "the oldest step (the empty list) was dropped";
}

// A circle of `n` stroke points around (x, y).
QList<QPointF> circle(double x, double y, double r, int n = 40) {
  QList<QPointF> out;
  // The circle is left open: with 40 points each step is 9 degrees and the last point stops one
  // step short of the first. At radius 0.1 a step is about 0.016 long, well above the length below
  // which the lasso skips a move.
  for (int i = 0; i < n; ++i) {
    const double a = 2 * std::numbers::pi * i / n;
    out.append({x + r * std::cos(a), y + r * std::sin(a)});
  }
  return out;
}

// Crossing strokes: a lasso traced twice round encloses what a single loop would (it replaces the
// holds inside, and a tap inside its outline finds it), and a figure of eight with equal lobes makes
// one hold that takes in both lobes.
TEST(HoldEditModelTest, ALassoTracedTwiceRoundOrAsAFigureOfEightEnclosesItsInside) {
  // Plays one whole gesture of a single pointer and returns what lifting it decides. The first
  // move repeats the point of the touch, a step of no length, which adds nothing to the shape.
  const auto trace = [](HoldEditSession& session, const QList<QPointF>& stroke) {
    session.lassoDown(1, stroke[0], 1);
    for (const QPointF& p : stroke) session.lassoMove(1, p, 1);
    return session.lassoUp(1);
  };
  {
    HoldEditSession session;
    session.setPoints({hold(0.48, 0.5), hold(0.53, 0.52), hold(0.9, 0.9)});
    session.setTool({true, true, HoldType::feet, HoldMarkerSize::small});
    // The second round runs slightly inside the first. The stroke winds twice around the middle,
    // which an even-odd rule would count as outside.
    QList<QPointF> twice = circle(0.5, 0.5, 0.1, 40);
    for (const QPointF& p : circle(0.5, 0.5, 0.095, 40)) twice.append(p);
    const EditOutcome out = trace(session, twice);
    ASSERT_TRUE(out.points) << "the twice-round lasso made no hold";
    ASSERT_EQ(out.points->size(), 2) << "the holds inside stay";
    // The holds that stay keep their order and the traced one is appended, so it is at index 1,
    // after the hold at (0.9, 0.9).
    const RoutePoint& traced = out.points->at(1);
    ASSERT_TRUE(traced.outline.has_value());
    EXPECT_TRUE(polygonContains(*traced.outline, 0.5, 0.5)) << "its inside ignores taps";
    // About the one loop's circle (the smoothing rounds it in a little), counted once, not twice.
    EXPECT_GT(polygonArea(*traced.outline), 0.6 * std::numbers::pi * 0.01);
    // This limit is about 0.035, while the areas of both rounds added together would be about
    // 0.060.
    EXPECT_LT(polygonArea(*traced.outline), 1.1 * std::numbers::pi * 0.01);
    EXPECT_EQ(hitIndex(*out.points, {0.5, 0.5}, kLaidOut, 1), 1);
  }
  {
    HoldEditSession session;
    // One hold lies in each lobe and the third outside both.
    session.setPoints({hold(0.35, 0.5), hold(0.65, 0.5), hold(0.9, 0.9)});
    session.setTool({true, true, HoldType::top, HoldMarkerSize::small});
    // Two equal circles, the first turning one way and the second the other, meeting at (0.5, 0.5).
    QList<QPointF> eight;
    for (int i = 0; i < 40; ++i) {
      const double a = 2 * std::numbers::pi * i / 40;
      eight.append({0.4 + 0.1 * std::cos(a), 0.5 + 0.1 * std::sin(a)});
    }
    for (int i = 0; i < 40; ++i) {
      // This lobe starts at the angle pi, which is (0.5, 0.5) again, and turns backwards. The
      // signed areas of the two lobes therefore cancel out, so a plain shoelace sum over the
      // stroke would give about zero for a shape that clearly encloses something.
      const double a = std::numbers::pi - 2 * std::numbers::pi * i / 40;
      eight.append({0.6 + 0.1 * std::cos(a), 0.5 + 0.1 * std::sin(a)});
    }
    const EditOutcome out = trace(session, eight);
    ASSERT_TRUE(out.points) << "the figure of eight made no hold";
    ASSERT_EQ(out.points->size(), 2) << "one hold in each lobe is replaced";
    const RoutePoint& traced = out.points->at(1);
    ASSERT_TRUE(traced.outline.has_value());
    EXPECT_TRUE(polygonContains(*traced.outline, 0.35, 0.5));
    EXPECT_TRUE(polygonContains(*traced.outline, 0.65, 0.5));
    // One lobe alone has an area of at most pi * 0.01, so passing 1.2 times that needs both.
    EXPECT_GT(polygonArea(*traced.outline), 1.2 * std::numbers::pi * 0.01) << "both lobes count";
  }
}

TEST(HoldEditModelTest, ALassoReplacesTheHoldsItEncloses) {
  HoldEditSession session;
  // Three holds lie inside the coming circle of radius 0.1, one of them of another type. The lasso
  // replaces what it encloses whatever its type, and the one at (0.9, 0.9) is out of it.
  session.setPoints({hold(0.45, 0.5), hold(0.5, 0.5, HoldType::top), hold(0.55, 0.5), hold(0.9, 0.9)});
  session.setTool({true, true, HoldType::feet, HoldMarkerSize::small});
  const QList<QPointF> stroke = circle(0.5, 0.5, 0.1);
  session.lassoDown(1, stroke[0], 1);
  for (const QPointF& p : stroke) session.lassoMove(1, p, 1);
  const EditOutcome out = session.lassoUp(1);
  ASSERT_TRUE(out.points);
  ASSERT_EQ(out.points->size(), 2);
  EXPECT_DOUBLE_EQ(out.points->at(0).x, 0.9);
  const RoutePoint& traced = out.points->at(1);
  EXPECT_EQ(traced.type, HoldType::feet);
  EXPECT_TRUE(traced.outline.has_value());
  EXPECT_NEAR(traced.x, 0.5, 0.01);
  // The circle's area puts it far above the limit for large, while the tool says small.
  EXPECT_EQ(traced.size, sizeForArea(polygonArea(*traced.outline))) << "the chosen marker size does not apply";
  // Removing three holds and adding one is a single step, so one undo brings all three back.
  EXPECT_EQ(session.history().size(), 1);

  // A second finger discards the stroke.
  session.lassoDown(1, stroke[0], 1);
  session.lassoMove(1, stroke[1], 1);
  session.lassoDown(2, stroke[5], 2);
  // The stroke is dropped as soon as the second pointer lands, so lifting the first one afterwards
  // has nothing to turn into a hold.
  EXPECT_FALSE(session.stroke().has_value());
  EXPECT_FALSE(session.lassoUp(1).points.has_value());
  // A step below about 0.0014 of the photo is skipped.
  session.lassoDown(1, {0.2, 0.2}, 1);
  // This step is about 0.0007 long and is refused; the next, 0.002 along x, is taken. The result
  // tells whether the stroke gained a point.
  EXPECT_FALSE(session.lassoMove(1, {0.2005, 0.2005}, 1));
  EXPECT_TRUE(session.lassoMove(1, {0.202, 0.2}, 1));
}

TEST(HoldEditModelTest, DragMovesAHoldAndCommitsOneStep) {
  HoldEditSession session;
  session.setPoints({hold(0.5, 0.5, HoldType::start, HoldMarkerSize::medium, square(0.5, 0.5, 0.05))});
  session.setTool({true, false, HoldType::start, HoldMarkerSize::medium});
  // The press is 160 px across and 120 px down from the hold, far beyond the 22 px reach.
  EXPECT_EQ(session.dragStart({0.1, 0.1}, kLaidOut, 1), EditFeedback::none) << "an empty spot drags nothing";
  EXPECT_EQ(session.dragStart({0.5, 0.5}, kLaidOut, 1), EditFeedback::mediumImpact);
  session.dragMove({1.3, 0.5});
  EXPECT_DOUBLE_EQ(session.displayPoints()[0].x, 1.0) << "stopped at the edge";
  // During a drag displayPoints shows the moved hold while points keeps the list as it was given.
  // The change reaches the owner only through the outcome of dragEnd.
  EXPECT_DOUBLE_EQ(session.points()[0].x, 0.5) << "the owner's list is untouched while dragging";
  const EditOutcome out = session.dragEnd();
  ASSERT_TRUE(out.points);
  // With the centre at 1.0 the unclamped outline would run to 1.05.
  for (double v : *out.points->at(0).outline) EXPECT_LE(v, 1.0);
  EXPECT_EQ(session.history().size(), 1);
  // A long press that does not move still commits one step.
  session.setPoints(*out.points);
  // The hold now sits at x 1.0, so this press is 8 px away and still finds it.
  session.dragStart({0.98, 0.5}, kLaidOut, 1);
  EXPECT_TRUE(session.dragEnd().points.has_value());
  EXPECT_EQ(session.history().size(), 2);
}

// An outline dragged past the photo's edge is clamped there, and has its whole shape again once the
// hold is dragged back in: the drag keeps the outline of its start, not of its last step.
TEST(HoldEditModelTest, AnOutlineDraggedPastTheEdgeAndBackKeepsItsSize) {
  HoldEditSession session;
  session.setPoints({hold(0.5, 0.5, HoldType::start, HoldMarkerSize::medium, square(0.5, 0.5, 0.05))});
  session.setTool({true, false, HoldType::start, HoldMarkerSize::medium});
  ASSERT_EQ(session.dragStart({0.5, 0.5}, kLaidOut, 1), EditFeedback::mediumImpact);
  // An outline is a flat list of x and y in turn. In square() the entries 0 and 2 are the x of the
  // left and the right corner, so the full width is 0.1.
  const auto width = [](const RoutePoint& p) { return p.outline->at(2) - p.outline->at(0); };
  session.dragMove({0.98, 0.5});
  // Centred on 0.98 the outline would run from 0.93 to 1.03. The right side stops at 1.0, which
  // leaves 0.07.
  EXPECT_NEAR(width(session.displayPoints()[0]), 0.07, 1e-9) << "clamped at the edge while it is out";
  session.dragMove({1.4, 0.5});
  session.dragMove({0.6, 0.5});
  EXPECT_NEAR(width(session.displayPoints()[0]), 0.1, 1e-9) << "back inside: the whole outline";
  const EditOutcome out = session.dragEnd();
  ASSERT_TRUE(out.points);
  const RoutePoint moved = out.points->at(0);
  EXPECT_DOUBLE_EQ(moved.x, 0.6);
  EXPECT_NEAR(width(moved), 0.1, 1e-9);
  EXPECT_NEAR(moved.outline->at(0), 0.55, 1e-9);
  // Entry 5 is the y of the third corner, 0.5 + 0.05. It has the same value as the left x above
  // only by the numbers chosen, and it shows that a sideways drag leaves the height alone.
  EXPECT_NEAR(moved.outline->at(5), 0.55, 1e-9);
}

// Mended: the drag's commit cannot overwrite the hold a lasso traced in the same gesture.
TEST(HoldEditModelTest, TheLassoAndADragNeverMix) {
  HoldEditSession session;
  session.setPoints({hold(0.5, 0.5)});
  session.setTool({true, true, HoldType::top, HoldMarkerSize::medium});
  EXPECT_EQ(session.dragStart({0.5, 0.5}, kLaidOut, 1), EditFeedback::none) << "no drag while the lasso is on";
  EXPECT_FALSE(session.draggedIndex());
  const QList<QPointF> stroke = circle(0.5, 0.5, 0.1);
  session.lassoDown(1, stroke[0], 1);
  for (const QPointF& p : stroke) session.lassoMove(1, p, 1);
  const EditOutcome traced = session.lassoUp(1);
  ASSERT_TRUE(traced.points);
  // The owner takes over the traced list here. A drag left open from before would write its own
  // older hold into it at the next dragEnd.
  session.setPoints(*traced.points);
  EXPECT_FALSE(session.dragEnd().points.has_value()) << "no drag commits over the traced hold";
  EXPECT_TRUE(session.points().last().outline.has_value());

  // A hold dragged first (lasso off), then the lasso switched on mid-drag: no stroke starts.
  HoldEditSession dragging;
  dragging.setPoints({hold(0.5, 0.5)});
  dragging.setTool({true, false, HoldType::top, HoldMarkerSize::medium});
  ASSERT_EQ(dragging.dragStart({0.5, 0.5}, kLaidOut, 1), EditFeedback::mediumImpact);
  // The drag is still open when the tool changes, and it is the open drag that keeps the lasso
  // from starting.
  dragging.setTool({true, true, HoldType::top, HoldMarkerSize::medium});
  dragging.lassoDown(1, stroke[0], 1);
  // From stroke[0] to stroke[3] is about 0.047, so the move is refused for want of a stroke and
  // not for being too short.
  EXPECT_FALSE(dragging.lassoMove(1, stroke[3], 1));
  EXPECT_FALSE(dragging.stroke().has_value());
  EXPECT_FALSE(dragging.lassoUp(1).points.has_value());
}

}  // namespace
}  // namespace dorv::routes::editor
