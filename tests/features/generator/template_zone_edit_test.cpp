// The zones step's geometry and its state in the template editor: zone lines dragged by an end or
// the middle, the start band and the feet and top lines kept apart (or not, when vertical), the
// section bounds in their order, orientation and side, moving and resizing a drawn area within
// -0.5..1.5, the reach radius on a photo that is not square; and the line or area mode per zone,
// drawing an area from a stroke, the Line button that removes it, and a reader who changes nothing.
#include <gtest/gtest.h>

#include "features/generator/presentation/screens/template_editor_model.h"
#include "features/generator/presentation/screens/template_zone_edit.h"
#include "platform/async/fake_scheduler.h"

namespace dorv::generator {
namespace {

using Z = TemplateZoneEdit;

// A horizontal line: the two numbers are heights at the photo's left and right edges. The last
// field, toRight, is set in both helpers because whole lines are compared with EXPECT_EQ.
ZoneLine across(double left, double right) { return ZoneLine{left, right, false, true}; }
// A vertical line: the same two fields now hold x positions, at the top and the bottom end.
ZoneLine upright(double top, double bottom) { return ZoneLine{top, bottom, true, true}; }

// Heights grow downwards, so the feet line at 0.84 lies below the top line at 0.2, startLo lies
// below startHi, and bounds run from the floor up in falling order.
WallTemplate zonesTemplate() {
  WallTemplate t;
  t.feet = across(0.84, 0.84);
  t.top = across(0.2, 0.2);
  t.startLo = across(0.9, 0.9);
  t.startHi = across(0.66, 0.66);
  t.bounds = {0.93, 0.62, 0.07};
  return t;
}

// A square of side 2h about (cx, cy).
Polygon square(double cx, double cy, double h) {
  // Corners in order round the square, as a flat list of x and y pairs.
  return {cx - h, cy - h, cx + h, cy - h, cx + h, cy + h, cx - h, cy + h};
}

// Compares the two ends only; orientation and side need their own checks.
void expectLine(const ZoneLine& line, double left, double right, const char* what) {
  EXPECT_NEAR(line.left, left, 1e-9) << what;
  EXPECT_NEAR(line.right, right, 1e-9) << what;
}

TEST(TemplateZoneEdit, ZoneLinesMoveByTheirHandlesAndKeepApart) {
  // Handle 0 is the left end, 1 the middle and 2 the right end; c is where it is dragged to, a
  // height for a horizontal line and an x for a vertical one.
  struct Case {
    const char* what;
    ZoneLine top;
    ZoneLine feet;
    bool dragFeet;
    int handle;
    double c;
    double left;
    double right;
  };
  // A middle drag shifts both ends alike: 0.3 and 0.5 can rise by only 0.3 before the higher end
  // meets 0, giving 0.0 and 0.2. Two horizontal lines keep 0.05 between them at each end
  // separately, so a top line dragged too low takes on the feet line's tilt: 0.84 and 0.7 give
  // 0.79 and 0.65. A vertical top lifts that limit.
  const Case cases[] = {
      {"the middle of a tilted top up by 0.4 stops at the edge", across(0.3, 0.5), across(0.84, 0.84), false, 1, 0.0,
       0.0, 0.2},
      {"the left end of the feet line to 0.5", across(0.2, 0.2), across(0.84, 0.84), true, 0, 0.5,
       (0.5 - 0.84 * 0.08) / 0.92, 0.84},
      {"the right end of the top line, clamped", across(0.2, 0.2), across(0.84, 0.84), false, 2, -0.3, 0.2, 0.0},
      {"the feet line stops under a horizontal top", across(0.2, 0.2), across(0.84, 0.84), true, 1, 0.1, 0.25, 0.25},
      {"the top stops above the feet line", across(0.2, 0.2), across(0.84, 0.7), false, 1, 0.9, 0.79, 0.65},
      {"the feet line follows under a vertical top", upright(0.75, 0.75), across(0.84, 0.84), true, 1, 0.1, 0.1, 0.1},
      {"a vertical top moves freely", upright(0.75, 0.75), across(0.84, 0.84), false, 1, 0.2, 0.2, 0.2},
  };
  for (const Case& c : cases) {
    WallTemplate t = zonesTemplate();
    t.top = c.top;
    t.feet = c.feet;
    const WallTemplate moved = Z::dragZone(t, c.dragFeet, c.handle, c.c);
    expectLine(c.dragFeet ? moved.feet : moved.top, c.left, c.right, c.what);
    EXPECT_EQ(c.dragFeet ? moved.top : moved.feet, c.dragFeet ? t.top : t.feet) << c.what << ": the other line stays";
  }
  // The end handle lands where it was dragged.
  const ZoneLine left = Z::moveLine(across(0.84, 0.84), 0, 0.5);
  // The end handle sits 8 % in from the edge, so the end itself must go further than the handle:
  // (0.5 - 0.84 x 0.08) / 0.92 = 0.4704, and at the handle 0.4704 x 0.92 + 0.84 x 0.08 is 0.5
  // again.
  EXPECT_NEAR(left.left, 0.4704, 0.0001);
  EXPECT_NEAR(Z::pointAt(left, Z::kHandleAt[0]).y(), 0.5, 1e-9);
}

TEST(TemplateZoneEdit, TheStartBandStaysAtLeast004HighUnlessItIsVertical) {
  struct Case {
    const char* what;
    std::optional<ZoneLine> lo;
    std::optional<ZoneLine> hi;
    bool dragHi;
    int handle;
    double c;
    ZoneLine lo2;
    ZoneLine hi2;
  };
  // The dragged line gives way, end by end. The upper line stops at 0.9 - 0.04 = 0.86; the lower
  // one, tilted from 0.9 to 0.8, would land at 0.35 and 0.25, so both ends stop at 0.66 + 0.04 =
  // 0.7 and the tilt is lost. In the mixed band the horizontal upper line is replaced by the
  // vertical default at 0.3.
  const Case cases[] = {
      {"the upper line below the lower", across(0.9, 0.9), across(0.66, 0.66), true, 1, 0.95, across(0.9, 0.9),
       across(0.86, 0.86)},
      {"the lower line above the upper", across(0.9, 0.8), across(0.66, 0.66), false, 1, 0.3, across(0.7, 0.7),
       across(0.66, 0.66)},
      {"vertical lines cross", upright(0.04, 0.04), upright(0.3, 0.3), true, 1, 0.01, upright(0.04, 0.04),
       upright(0.01, 0.01)},
      {"absent lines start from their defaults", std::nullopt, std::nullopt, true, 1, 0.5, across(0.9, 0.9),
       across(0.5, 0.5)},
      {"a mixed band: the upper line becomes the lower one's default", upright(0.04, 0.04), across(0.66, 0.66), false,
       1, 0.1, upright(0.1, 0.1), upright(0.3, 0.3)},
  };
  for (const Case& c : cases) {
    WallTemplate t = zonesTemplate();
    t.startLo = c.lo;
    t.startHi = c.hi;
    const WallTemplate moved = Z::dragStart(t, c.dragHi, c.handle, c.c);
    // Dragging one line writes the other too, even where it was absent; the assertion also guards
    // the dereferences below.
    ASSERT_TRUE(moved.startLo && moved.startHi) << c.what << ": both lines are written";
    expectLine(*moved.startLo, c.lo2.left, c.lo2.right, c.what);
    expectLine(*moved.startHi, c.hi2.left, c.hi2.right, c.what);
    EXPECT_EQ(moved.startLo->vertical, c.lo2.vertical) << c.what;
    EXPECT_EQ(moved.startHi->vertical, c.hi2.vertical) << c.what;
  }
}

TEST(TemplateZoneEdit, BoundsStayInTheirOrder002Apart) {
  struct Case {
    QList<double> bounds;
    int index;
    double y;
    std::optional<QList<double>> result;
  };
  // An inner bound stops 0.02 short of its neighbours, the outer two at the photo's edges 1 and 0.
  // In the last case the allowed range would run from 0.62 + 0.02 = 0.64 to 0.65 - 0.02 = 0.63,
  // which is empty, so the drag gives no result.
  const Case cases[] = {
      {{0.93, 0.62, 0.07}, 1, 0.95, QList<double>{0.93, 0.91, 0.07}},
      {{0.93, 0.62, 0.07}, 1, 0.0, QList<double>{0.93, 0.09, 0.07}},
      {{0.93, 0.62, 0.07}, 0, 1.4, QList<double>{1.0, 0.62, 0.07}},
      {{0.93, 0.62, 0.07}, 2, -0.2, QList<double>{0.93, 0.62, 0.0}},
      {{0.65, 0.63, 0.62}, 1, 0.7, std::nullopt},  // no room between its neighbours
  };
  for (const Case& c : cases) {
    const auto moved = Z::dragBound(c.bounds, c.index, c.y);
    ASSERT_EQ(moved.has_value(), c.result.has_value()) << c.index << " to " << c.y;
    if (!moved) continue;
    for (qsizetype i = 0; i < moved->size(); ++i) EXPECT_NEAR((*moved)[i], (*c.result)[i], 1e-9) << c.y;
  }
}

TEST(TemplateZoneEdit, OrientationAndSideResetTheLines) {
  WallTemplate t = zonesTemplate();
  t.startHi = across(0.5, 0.6);  // a tilt the user set
  // A number means a height in one orientation and an x in the other, so switching puts both lines
  // at the new orientation's defaults. Switching back doesn't restore the tilt; asking for the
  // orientation already set keeps it.
  const WallTemplate vertical = Z::withVertical(t, ZoneEdit::start, true);
  EXPECT_EQ(*vertical.startLo, upright(0.04, 0.04));
  EXPECT_EQ(*vertical.startHi, upright(0.3, 0.3));
  const WallTemplate back = Z::withVertical(vertical, ZoneEdit::start, false);
  EXPECT_EQ(*back.startHi, across(0.66, 0.66));
  EXPECT_EQ(*back.startLo, across(0.9, 0.9));
  EXPECT_EQ(*Z::withVertical(t, ZoneEdit::start, false).startHi, across(0.5, 0.6)) << "no change, nothing lost";

  const WallTemplate sideways = Z::withVertical(t, ZoneEdit::top, true);
  EXPECT_EQ(sideways.top, upright(0.75, 0.75));
  // Changing the side also moves the line, from 0.75 to 0.25.
  const WallTemplate left = Z::withTopSide(sideways, false);
  EXPECT_EQ(left.top, (ZoneLine{0.25, 0.25, true, false}));
  EXPECT_EQ(Z::withTopSide(left, true).top, upright(0.75, 0.75));
  EXPECT_EQ(Z::withVertical(sideways, ZoneEdit::top, false).top, across(0.2, 0.2));
}

TEST(TemplateZoneEdit, AreasMoveAndResizeWithinTheirRange) {
  const Z::AreaStats stats = Z::areaStats(square(0.5, 0.4, 0.1));
  EXPECT_NEAR(stats.cx, 0.5, 1e-12);
  EXPECT_NEAR(stats.cy, 0.4, 1e-12);
  EXPECT_NEAR(stats.hw, 0.1, 1e-12);
  // The points span only 0.005 in x, a half width of 0.0025. The floor of 0.02 matters because
  // scaling divides by this value.
  EXPECT_NEAR(Z::areaStats({0.5, 0.1, 0.5, 0.9, 0.505, 0.5}).hw, 0.02, 1e-12) << "at least 0.02";

  // Moving by (0.2, 0.1), and far to the right, where the rightmost point stops at 1.5.
  const Polygon moved = Z::moveArea(square(0.5, 0.4, 0.1), {0.7, 0.5}, {0.5, 0.4});
  EXPECT_NEAR(moved[0], 0.6, 1e-12);
  EXPECT_NEAR(moved[1], 0.4, 1e-12);
  // The drag asks for 2.5 to the right, but the rightmost point at 0.6 has only 0.9 left before
  // 1.5, so the whole area moves by 0.9 and keeps its shape.
  const Polygon far = Z::moveArea(square(0.5, 0.4, 0.1), {3, 0.4}, {0.5, 0.4});
  EXPECT_NEAR(Z::areaStats(far).cx, 1.4, 1e-12);

  struct Case {
    const char* what;
    Polygon area;
    double dragTo;  // the size handle's x after the drag; it was built at cx + hw
    double factor;
  };
  // The factor is the handle's distance from the centre over the half width, (0.7 - 0.5) / 0.1 =
  // 2, held between 0.25 and 4. Dragging past the centre gives a negative ratio and ends at 0.25.
  // A point already at 1.5 allows no growth, so the factor stays 1.
  const Case cases[] = {
      {"twice as wide", square(0.5, 0.5, 0.1), 0.7, 2},
      {"a quarter at most in one update", square(0.5, 0.5, 0.1), -3, 0.25},
      {"four times at most", square(0.5, 0.5, 0.1), 5, 4},
      {"a point at x 1.5 cannot grow", {1.5, 0.4, 1.3, 0.3, 1.3, 0.5}, 2.5, 1},
      {"growth is cut where a point reaches 1.5", square(1.2, 0.5, 0.1), 1.5, 3},
  };
  for (const Case& c : cases) {
    const Z::AreaStats s = Z::areaStats(c.area);
    const Polygon scaled = Z::scaleArea(c.area, {c.dragTo, 0.5}, s.cx + s.hw);
    ASSERT_EQ(scaled.size(), c.area.size()) << c.what;
    for (qsizetype i = 0; i + 1 < scaled.size(); i += 2) {
      EXPECT_NEAR(scaled[i], s.cx + (c.area[i] - s.cx) * c.factor, 1e-9) << c.what;
      EXPECT_NEAR(scaled[i + 1], s.cy + (c.area[i + 1] - s.cy) * c.factor, 1e-9) << c.what;
      EXPECT_LE(scaled[i], 1.5 + 1e-12) << c.what;
    }
  }
}

// The radius is in photo widths and the last argument is width over height, so a vertical distance
// is divided by it: 0.3 / 0.75 = 0.4.
TEST(TemplateZoneEdit, TheReachRadiusCountsHeightsInWidths) {
  const ReachCircle reach{0.5, 0.5, 0.3};
  EXPECT_NEAR(Z::reachRadius(reach, {0.8, 0.5}, 0.75), 0.3, 1e-12);
  EXPECT_NEAR(Z::reachRadius(reach, {0.5, 0.8}, 0.75), 0.4, 1e-12) << "0.3 of a height is 0.4 of a width at 3:4";
  EXPECT_NEAR(Z::reachRadius(reach, {0.5, 0.8}, 0), 0.4, 1e-12) << "an unknown size counts as 3:4";
  WallTemplate t;
  EXPECT_DOUBLE_EQ(Z::aspectOf(t), 0.75);
  t.photoW = 4000;
  t.photoH = 2000;
  EXPECT_DOUBLE_EQ(Z::aspectOf(t), 2);
}

// Runs the editor model on a fake clock with a save that only counts. clock_ is declared before
// model_, so the scheduler the model points to outlives it.
class TemplateEditorZonesTest : public ::testing::Test {
 protected:
  // The signed-in user is also the template's author, so editable alone decides whether changes
  // are taken. The area is set before load because the model takes its area mode from the loaded
  // template.
  void open(bool editable = true, std::optional<Polygon> topArea = std::nullopt) {
    TemplateEditorModel::Services s;
    s.scheduler = &clock_;
    s.save = [this](WallTemplate, bool) -> platform::async::Task<void> {
      ++saves_;
      co_return;
    };
    model_ = std::make_unique<TemplateEditorModel>(QStringLiteral("w1"), QStringLiteral("t1"), std::move(s));
    model_->setEditable(editable);
    WallTemplate t = TemplateEditorModel::startingTemplate(QStringLiteral("t1"), QStringLiteral("w1"),
                                                           {QStringLiteral("ada"), QStringLiteral("Ada")});
    t.name = QStringLiteral("North");
    t.topArea = topArea;
    model_->load(t, {QStringLiteral("ada"), QStringLiteral("Ada")});
  }
  const WallTemplate& tpl() const { return model_->current(); }

  platform::async::FakeScheduler clock_{QDateTime(QDate(2026, 5, 1), QTime(10, 0), Qt::UTC)};
  std::unique_ptr<TemplateEditorModel> model_;
  int saves_ = 0;
};

TEST_F(TemplateEditorZonesTest, AnAreaIsDrawnFromAStrokeAndTheLineButtonRemovesIt) {
  open();
  model_->setZone(ZoneEdit::top);
  EXPECT_FALSE(model_->isArea(ZoneEdit::top));
  EXPECT_FALSE(model_->areaDrawing());
  model_->chooseArea();
  EXPECT_TRUE(model_->isArea(ZoneEdit::top));
  EXPECT_TRUE(model_->areaDrawing()) << "no area yet: drawing starts at once";

  // Two points a thousandth apart enclose nothing, so the stroke is refused and the template stays
  // as it was.
  EXPECT_FALSE(model_->areaStroke({0.2, 0.2, 0.201, 0.2}));
  EXPECT_FALSE(tpl().topArea.has_value());
  EXPECT_TRUE(model_->areaDrawing()) << "a stroke of a few points leaves drawing on";

  Polygon loop;
  // An ellipse of 60 points about (0.5, 0.15), reaching from 0.05 to 0.25 in height. The point at
  // 0.02 checked below is therefore outside it, though still above the top line at 0.2.
  for (int i = 0; i < 60; ++i) {
    const double a = 2 * M_PI * i / 60;
    loop << 0.5 + 0.3 * std::cos(a) << 0.15 + 0.1 * std::sin(a);
  }
  ASSERT_TRUE(model_->areaStroke(loop));
  ASSERT_TRUE(tpl().topArea.has_value());
  // A polygon's size counts numbers, two for each point.
  EXPECT_LE(tpl().topArea->size(), 2 * Z::kAreaPoints);
  EXPECT_FALSE(model_->areaDrawing());
  EXPECT_TRUE(tpl().inTopZone(0.5, 0.15));
  EXPECT_FALSE(tpl().inTopZone(0.5, 0.02)) << "above the top line, but outside the area";

  // Draw again keeps the old area until a new one closes.
  model_->drawAgain();
  EXPECT_TRUE(model_->areaDrawing());
  EXPECT_TRUE(tpl().topArea.has_value());
  // Another zone ends drawing; coming back shows the area with its handles.
  model_->setZone(ZoneEdit::feet);
  model_->setZone(ZoneEdit::top);
  EXPECT_FALSE(model_->redrawArea());

  model_->chooseLine();
  EXPECT_FALSE(model_->isArea(ZoneEdit::top));
  EXPECT_FALSE(tpl().topArea.has_value());
  EXPECT_EQ(tpl().top, across(0.2, 0.2)) << "the lines kept all along apply again";
  // No clock time passes during the edits above, so they share one delayed save, which has run
  // once 1200 ms are over.
  clock_.advance(std::chrono::milliseconds(1200));
  EXPECT_EQ(saves_, 1) << "one save after the last change";
}

TEST_F(TemplateEditorZonesTest, AStoredAreaOpensInAreaModeAndItsHandlesMoveIt) {
  open(true, square(0.5, 0.15, 0.1));
  model_->setZone(ZoneEdit::top);
  EXPECT_TRUE(model_->isArea(ZoneEdit::top));
  EXPECT_FALSE(model_->areaDrawing());
  EXPECT_FALSE(model_->isArea(ZoneEdit::start));
  model_->moveArea({0.6, 0.25}, {0.5, 0.15});
  EXPECT_NEAR(Z::areaStats(*tpl().topArea).cx, 0.6, 1e-9);
  // The move left the centre at 0.6 and the half width at 0.1, so the size handle started at 0.7.
  // Dragged to 0.8 it doubles the area: (0.8 - 0.6) / 0.1 = 2.
  model_->scaleArea({0.8, 0.25}, 0.7);
  EXPECT_NEAR(Z::areaStats(*tpl().topArea).hw, 0.2, 1e-9);
  model_->setZone(ZoneEdit::feet);
  const Polygon before = *tpl().topArea;
  model_->moveArea({0.9, 0.9}, {0.5, 0.5});
  EXPECT_EQ(*tpl().topArea, before) << "the feet zone has no area to move";
}

TEST_F(TemplateEditorZonesTest, AReaderChangesNoZone) {
  open(false);
  // A copy, because tpl() refers to the model's live template and would follow a change.
  const WallTemplate before = tpl();
  model_->setZone(ZoneEdit::top);
  model_->chooseArea();
  model_->setVertical(true);
  model_->dragZone(false, 1, 0.5);
  model_->dragStart(true, 1, 0.5);
  model_->dragBound(1, 0.5);
  model_->moveReach({0.2, 0.2});
  model_->dragReachEdge({0.9, 0.5});
  EXPECT_FALSE(model_->isArea(ZoneEdit::top));
  // The maps cover the whole stored template, so a change by any of the calls above would show;
  // the idle state then shows that no save was set off.
  EXPECT_EQ(tpl().toMap(), before.toMap());
  EXPECT_EQ(model_->saveState(), TemplateSaveState::idle);
}

TEST_F(TemplateEditorZonesTest, TheReachHandlesMoveTheCentreAndSetTheRadius) {
  open();
  // The centre is held within the photo, 0 to 1 on both axes.
  model_->moveReach({1.3, -0.2});
  EXPECT_DOUBLE_EQ(tpl().reach.x, 1);
  EXPECT_DOUBLE_EQ(tpl().reach.y, 0);
  model_->moveReach({0.5, 0.5});
  model_->dragReachEdge({0.5, 0.8});  // no photo size: 3:4
  EXPECT_NEAR(tpl().reach.r, 0.4, 1e-12);
  // The edge is dragged a full photo width from the centre, further than the largest radius
  // allowed.
  model_->dragReachEdge({1.5, 0.5});
  EXPECT_DOUBLE_EQ(tpl().reach.r, TemplateEditorModel::kMaxReach);
}

}  // namespace
}  // namespace dorv::generator
