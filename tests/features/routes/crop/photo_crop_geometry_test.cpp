// The crop rectangle, the hold mappings, the holds' bounds, one edge drag and the stage geometry.
#include "features/routes/domain/photo_crop.h"
#include "features/routes/presentation/editor/crop_painter.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace dorv::routes::editor {
namespace {

// Checks the arithmetic between a chosen crop rectangle and what is stored or drawn, without files
// or a running screen. Rectangles and holds are fractions of the photo from 0 to 1. A rectangle is
// read from JSON and normalised, holds are mapped into the crop and back, and the bounds of the
// holds become the limit that dragging an edge must respect. The stage functions then turn the
// fractions into pixels for the photo, the crop and its knobs.
RoutePoint hold(double x, double y, int photo = 0, std::optional<QList<double>> outline = std::nullopt) {
  RoutePoint p;
  p.x = x;
  p.y = y;
  p.photoIndex = photo;
  p.outline = std::move(outline);
  return p;
}

// Compares each edge with a tolerance, since results such as 0.5 - 0.012 are rarely exact in
// binary, and names the edge that differs.
void expectRect(const CropRect& actual, const CropRect& expected, const std::string& name) {
  EXPECT_NEAR(actual.l, expected.l, 1e-9) << name << ": l";
  EXPECT_NEAR(actual.t, expected.t, 1e-9) << name << ": t";
  EXPECT_NEAR(actual.r, expected.r, 1e-9) << name << ": r";
  EXPECT_NEAR(actual.b, expected.b, 1e-9) << name << ": b";
}

TEST(CropRectTest, JsonFormReadsAnyNumberAndFallsBackToTheWholePhotoPerEdge) {
  const QJsonObject whole = CropRect::full().toJson();
  // QJsonObject keeps its keys sorted, so the order is b, l, r, t and the compact text below is
  // stable.
  EXPECT_EQ(whole.keys(), (QStringList{"b", "l", "r", "t"}));
  for (const QString& key : whole.keys()) EXPECT_TRUE(whole.value(key).isDouble()) << key.toStdString();
  EXPECT_EQ(whole.value("r").toDouble(), 1.0);
  EXPECT_EQ(QJsonDocument(whole).toJson(QJsonDocument::Compact), QByteArray(R"({"b":1,"l":0,"r":1,"t":0})"));

  struct Case {
    const char* name;
    const char* json;
    CropRect expected;
  };
  // Each edge falls back alone: a missing edge or one that is not a number becomes 0 for l and t
  // and 1 for r and b. Reading does not check ranges or order; that is left to normalized().
  const Case cases[] = {
      {"every edge", R"({"l":0.1,"t":0.2,"r":0.8,"b":0.9})", {0.1, 0.2, 0.8, 0.9}},
      {"missing edges", R"({"l":0.3})", {0.3, 0, 1, 1}},
      {"a text and a null", R"({"l":"0.3","t":null,"r":0.5,"b":true})", {0, 0, 0.5, 1}},
      {"out-of-range numbers are read as they are", R"({"l":-2,"t":7,"r":0,"b":0})", {-2, 7, 0, 0}},
  };
  for (const Case& c : cases) {
    const CropRect read = CropRect::fromJson(QJsonDocument::fromJson(c.json).object());
    EXPECT_EQ(read, c.expected) << c.name;
    EXPECT_EQ(CropRect::fromJson(read.toJson()), read) << c.name << ": round trip";
  }
}

TEST(CropRectTest, CopyWithReplacesOnlyTheGivenEdgesAndNaNEqualsNothing) {
  const CropRect r{0.1, 0.2, 0.8, 0.9};
  EXPECT_EQ(r.copyWith({.t = 0.3}), (CropRect{0.1, 0.3, 0.8, 0.9}));
  EXPECT_EQ(r.copyWith({}), r);
  // Equality follows the floating-point rule that NaN differs from itself, so a rectangle with a
  // NaN edge does not even equal itself.
  const CropRect nan = r.copyWith({.l = std::numeric_limits<double>::quiet_NaN()});
  EXPECT_FALSE(nan == nan);
}

// Any four numbers become a rectangle the crop screen's clamps and the mappings can rely on.
TEST(CropRectTest, NormalizedClampsOrdersAndKeepsTheMinimumSpan) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    CropRect in;
    CropRect expected;
  };
  // An edge that is not finite takes the whole photo's value, the others are clamped to 0 to 1 and
  // put in order, and a span that is too small is widened about its middle and then moved back
  // inside. For l 0.98 and r 1 the middle is 0.99, which gives 0.94 to 1.04 and, after the move,
  // 0.9 to 1. Edges 2 and 4 both clamp to 1 and end the same way.
  const Case cases[] = {
      {"a valid crop stays", {0.1, 0.2, 0.8, 0.9}, {0.1, 0.2, 0.8, 0.9}},
      {"outside the photo", {-0.5, -1, 1.5, 3}, {0, 0, 1, 1}},
      {"swapped edges", {0.8, 0.9, 0.1, 0.2}, {0.1, 0.2, 0.8, 0.9}},
      {"r equal to l widens about the middle", {0.5, 0.5, 0.5, 0.5}, {0.45, 0.45, 0.55, 0.55}},
      {"a thin crop at the right border stays inside", {0.98, 0, 1, 1}, {0.9, 0, 1, 1}},
      {"a thin crop at the left border stays inside", {0, 0, 0.02, 1}, {0, 0, 0.1, 1}},
      {"non-finite edges take the whole photo's", {nan, -inf, inf, nan}, {0, 0, 1, 1}},
      {"both edges past one border", {2, 3, 4, 5}, {0.9, 0.9, 1, 1}},
  };
  for (const Case& c : cases) {
    const CropRect n = c.in.normalized();
    expectRect(n, c.expected, c.name);
    // The small allowance is for rounding: 0.55 - 0.45 need not come out as exactly 0.1.
    EXPECT_GE(n.r - n.l, CropRect::kMinSpan - 1e-12) << c.name;
    EXPECT_GE(n.b - n.t, CropRect::kMinSpan - 1e-12) << c.name;
  }
}

TEST(HoldMappingTest, AfterCropClampsIntoTheCropAndToOriginalReturnsTheHold) {
  const CropRect rect{0.1, 0.2, 0.6, 0.7};
  struct Case {
    const char* name;
    RoutePoint point;
    double x, y;  // after the crop
    bool roundTrips;
  };
  // The crop is 0.5 wide and high, so x becomes (x - 0.1) / 0.5 and y becomes (y - 0.2) / 0.5. The
  // hold at 0.35, 0.45 lands on 0.5, 0.5; x 0.05 gives -0.1 and is clamped to 0; x 0.9 gives 1.6
  // and is clamped to 1.
  const Case cases[] = {
      {"left of the crop ends on its left edge", hold(0.05, 0.45), 0, 0.5, false},
      {"inside", hold(0.35, 0.45), 0.5, 0.5, true},
      {"on the crop's corner", hold(0.1, 0.2), 0, 0, true},
      {"beyond the bottom right", hold(0.9, 0.95), 1, 1, false},
  };
  for (const Case& c : cases) {
    const QList<RoutePoint> after = pointsAfterCrop({c.point}, 0, rect);
    ASSERT_EQ(after.size(), 1) << c.name << ": the hold is never dropped";
    EXPECT_NEAR(after[0].x, c.x, 1e-12) << c.name;
    EXPECT_NEAR(after[0].y, c.y, 1e-12) << c.name;
    // Clamping loses the distance outside the crop: x 0.05 became 0, which maps back to 0.1, so
    // such holds cannot return to their place.
    if (!c.roundTrips) continue;
    const QList<RoutePoint> back = pointsToOriginal(after, 0, rect);
    EXPECT_NEAR(back[0].x, c.point.x, 1e-12) << c.name;
    EXPECT_NEAR(back[0].y, c.point.y, 1e-12) << c.name;
  }
  // The example of a crop from the left by a tenth.
  EXPECT_EQ(pointsAfterCrop({hold(0.05, 0.5)}, 0, {0.1, 0, 1, 1})[0].x, 0.0);
}

TEST(HoldMappingTest, OtherPhotosKeepTheirHoldsAndPlacesAndOutlinesMapInPairs) {
  // The other photo's hold lies outside the rectangle, so mapping it by mistake would move it in
  // either direction. It stands both before and after the mapped hold, which also shows that the
  // list keeps its order.
  RoutePoint other = hold(0.05, 0.95, 1, QList<double>{0.0, 0.0, 0.1, 0.0, 0.1, 0.1});
  other.type = HoldType::top;
  // An outline is a flat list of x and y in turn. The seventh number has no partner and is
  // dropped.
  RoutePoint mine = hold(0.5, 0.5, 0, QList<double>{0.4, 0.4, 0.6, 0.4, 0.6, 0.6, 0.45});
  mine.type = HoldType::feet;
  mine.size = HoldMarkerSize::large;
  const QList<RoutePoint> points{other, mine, other};
  const CropRect rect{0.25, 0.25, 0.75, 0.75};
  for (const bool after : {true, false}) {
    const QList<RoutePoint> out = after ? pointsAfterCrop(points, 0, rect) : pointsToOriginal(points, 0, rect);
    const char* name = after ? "pointsAfterCrop" : "pointsToOriginal";
    ASSERT_EQ(out.size(), 3) << name;
    for (const int i : {0, 2}) {
      EXPECT_EQ(out[i].x, other.x) << name;
      EXPECT_EQ(out[i].y, other.y) << name;
      EXPECT_EQ(out[i].outline, other.outline) << name;
      EXPECT_EQ(out[i].photoIndex, 1) << name;
    }
    EXPECT_EQ(out[1].type, HoldType::feet) << name;
    EXPECT_EQ(out[1].size, HoldMarkerSize::large) << name;
    ASSERT_TRUE(out[1].outline.has_value()) << name;
    EXPECT_EQ(out[1].outline->size(), 6) << name << ": seven numbers come back as six";
  }
  const QList<double> mapped = *pointsAfterCrop(points, 0, rect)[1].outline;
  // (0.4 - 0.25) / 0.5 = 0.3, and for the last y (0.6 - 0.25) / 0.5 = 0.7.
  EXPECT_NEAR(mapped[0], 0.3, 1e-12);
  EXPECT_NEAR(mapped[5], 0.7, 1e-12);
  EXPECT_FALSE(pointsToOriginal({hold(0.5, 0.5)}, 0, rect)[0].outline.has_value()) << "no outline stays none";
}

// The raw rectangle has no width, so dividing by it would compute 0 / 0 for the hold at 0.5, which
// is NaN. The mapping has to cope with this even when the caller did not normalise.
TEST(HoldMappingTest, AnUnnormalisedRectangleNeverYieldsNaN) {
  const QList<RoutePoint> out =
      pointsAfterCrop({hold(0.5, 0.5, 0, QList<double>{0.4, 0.4, 0.6, 0.4, 0.6, 0.6})}, 0, {0.5, 0.5, 0.5, 0.5});
  EXPECT_FALSE(std::isnan(out[0].x));
  EXPECT_FALSE(std::isnan(out[0].y));
  for (const double v : *out[0].outline) EXPECT_FALSE(std::isnan(v));
}

TEST(HoldsBoundsTest, BoundingBoxOfThePhotosHoldsWithMargin) {
  struct Case {
    const char* name;
    QList<RoutePoint> points;
    std::optional<CropRect> expected;
  };
  // The margin is 0.012 on each side, so a hold at 0.5 needs 0.488 to 0.512, and the result is
  // clamped to the photo. An outline widens the box beyond its hold: its largest x of 0.7 gives
  // 0.712. Without a hold on the photo there is no box at all, rather than an empty one.
  const Case cases[] = {
      {"no holds", {}, std::nullopt},
      {"holds only on another photo", {hold(0.5, 0.5, 1)}, std::nullopt},
      {"one hold in the middle", {hold(0.5, 0.5)}, CropRect{0.488, 0.488, 0.512, 0.512}},
      {"clamped at the photo's border", {hold(0.005, 0.995)}, CropRect{0, 0.983, 0.017, 1}},
      {"an outline reaching x 0.7",
       {hold(0.5, 0.5, 0, QList<double>{0.45, 0.45, 0.7, 0.5, 0.5, 0.55})},
       CropRect{0.438, 0.438, 0.712, 0.562}},
      {"two holds, another photo ignored",
       {hold(0.2, 0.3), hold(0.9, 0.1, 2), hold(0.6, 0.8)},
       CropRect{0.188, 0.288, 0.612, 0.812}},
  };
  for (const Case& c : cases) {
    const std::optional<CropRect> got = holdsBounds(c.points, 0);
    // Both must agree on having a value before either is dereferenced below.
    ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.name;
    if (got) expectRect(*got, *c.expected, c.name);
  }
}

TEST(CropDragTest, EdgesStopAtTheHoldsTheMinimumSpanAndThePhoto) {
  const std::optional<CropRect> oneHold = holdsBounds({hold(0.5, 0.5)}, 0);
  const CropRect whole = CropRect::full();
  const CropRect leftAtHold{0.488, 0, 1, 1};
  struct Case {
    const char* name;
    CropRect from;
    std::optional<CropRect> needed;
    CropSide side;
    double delta;
    CropRect expected;
    bool heldBack;
  };
  // With the left edge at 0.488, the right edge must stay beyond the hold's 0.512 and also 0.1
  // from the left, so it stops at the larger limit, 0.588. An edge counts as held back when holds
  // exist and the drag went past its limit by more than a small tolerance: 0.001 - 0.002
  // overshoots the border by 0.001 and is let through, while 0.1 - 0.3 overshoots by 0.2. Without
  // holds it is not reported, even when the edge stops.
  const Case cases[] = {
      {"left stops at the hold", whole, oneHold, CropSide::left, 0.7, {0.488, 0, 1, 1}, true},
      {"right stops at the hold", whole, oneHold, CropSide::right, -0.9, {0, 0, 0.512, 1}, true},
      {"right stops at the minimum once left is at the hold",
       leftAtHold,
       oneHold,
       CropSide::right,
       -0.9,
       {0.488, 0, 0.588, 1},
       true},
      {"top stops at the hold", whole, oneHold, CropSide::top, 0.6, {0, 0.488, 1, 1}, true},
      {"bottom within the rules", whole, oneHold, CropSide::bottom, -0.2, {0, 0, 1, 0.8}, false},
      {"against the photo's own border, with holds", {0.1, 0, 1, 1}, oneHold, CropSide::left, -0.3, {0, 0, 1, 1}, true},
      {"a push within the tolerance is not held back",
       {0.001, 0, 1, 1},
       oneHold,
       CropSide::left,
       -0.002,
       {0, 0, 1, 1},
       false},
      {"without holds left stops 0.1 short of right", whole, std::nullopt, CropSide::left, 2, {0.9, 0, 1, 1}, false},
      {"without holds never held back at the border",
       {0.2, 0, 1, 1},
       std::nullopt,
       CropSide::left,
       -1,
       {0, 0, 1, 1},
       false},
      {"without holds bottom stops 0.1 below top",
       {0, 0.3, 1, 1},
       std::nullopt,
       CropSide::bottom,
       -1,
       {0, 0.3, 1, 0.4},
       false},
  };
  for (const Case& c : cases) {
    const CropDrag d = dragCropEdge(c.from, c.needed, c.side, c.delta);
    expectRect(d.rect, c.expected, c.name);
    EXPECT_EQ(d.heldBack, c.heldBack) << c.name;
  }
}

TEST(CropStageTest, PhotoFitsCentredAndKnobsNeverPassTheCentre) {
  // A small photo is enlarged to fit with 28 px around it.
  const CropStageGeometry g = cropStageGeometry({456, 356}, {40, 30}, {0.25, 0.5, 0.75, 1});
  EXPECT_EQ(g.photo, QRectF(28, 28, 400, 300));
  EXPECT_EQ(g.crop, QRectF(128, 178, 200, 150));
  const CropStageGeometry tall = cropStageGeometry({1000, 456}, {300, 400}, CropRect::full());
  // Here the height limits the scale to 400 / 400 = 1, and the spare width is split evenly: (1000
  // - 300) / 2 = 350.
  EXPECT_EQ(tall.photo, QRectF(350, 28, 300, 400));

  struct Case {
    const char* name;
    QRectF crop;
    QPointF left, top, right, bottom;
  };
  // The distance of a knob from its edge is 26 px or half the crop's size, whichever is less. At a
  // width of 40 that is 20, so left and right share x 120 instead of crossing over.
  const Case cases[] = {
      {"a wide crop: 26 px inside each edge",
       QRectF(100, 100, 200, 100),
       {126, 150},
       {200, 126},
       {274, 150},
       {200, 174}},
      {"narrower than 52 px: left and right meet on the centre line",
       QRectF(100, 100, 40, 200),
       {120, 200},
       {120, 126},
       {120, 200},
       {120, 274}},
      {"lower than 52 px: top and bottom meet", QRectF(0, 0, 300, 30), {26, 15}, {150, 15}, {274, 15}, {150, 15}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cropKnobCentre(CropSide::left, c.crop), c.left) << c.name;
    EXPECT_EQ(cropKnobCentre(CropSide::top, c.crop), c.top) << c.name;
    EXPECT_EQ(cropKnobCentre(CropSide::right, c.crop), c.right) << c.name;
    EXPECT_EQ(cropKnobCentre(CropSide::bottom, c.crop), c.bottom) << c.name;
  }
  // A band is 30 px thick, centred on its edge and as long as the crop's side: the left edge at
  // 100 gives 85 to 115, the bottom edge at 200 gives 185 to 215.
  EXPECT_EQ(cropBandRect(CropSide::left, QRectF(100, 100, 200, 100)), QRectF(85, 100, 30, 100));
  EXPECT_EQ(cropBandRect(CropSide::bottom, QRectF(100, 100, 200, 100)), QRectF(100, 185, 200, 30));
}

}  // namespace
}  // namespace dorv::routes::editor
