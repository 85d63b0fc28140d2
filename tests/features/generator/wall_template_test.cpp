/*
 * Checks the rules a wall template applies to its own data, without storage or a backend. Zone
 * lines and areas decide which holds count as top, feet or start; those counts feed the list of
 * gaps that keeps a template from being ready. The copy tests pin down what copyWith keeps,
 * replaces and clears, including how an outline follows its hold. Coordinates are fractions of the
 * photo with y growing downward, so "above" means a smaller y. Most tests are tables over one base
 * template, changed a little for each case.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "features/generator/domain/wall_template.h"

namespace dorv::generator {
namespace {

// For a horizontal line the two numbers are its heights at the left and right edges of the photo.
// toRight has no effect on the zone there and is set to true, the value that reading also gives.
ZoneLine kHorizontal(double left, double right) { return ZoneLine{left, right, false, true}; }
// For a vertical line the same two fields are x positions, the first at the top edge and the
// second at the bottom.
ZoneLine kVertical(double left, double right, bool toRight) { return ZoneLine{left, right, true, toRight}; }

// A named template with a photo, feet below 0.84 and top above 0.2, and the given holds.
WallTemplate templateWith(QList<TemplateHold> holds) {
  // Both start lines and all areas stay unset, so tests of those zones must add them.
  WallTemplate t;
  t.id = QStringLiteral("t1");
  t.wallId = QStringLiteral("w1");
  t.name = QStringLiteral("Left side");
  t.photoUrl = QStringLiteral("https://example.invalid/p.jpg");
  t.bounds = {0.93, 0.07};
  t.sections = {WallSection{4.0, 30.0}};
  t.feet = kHorizontal(0.84, 0.84);
  t.top = kHorizontal(0.2, 0.2);
  t.holds = std::move(holds);
  return t;
}

TemplateHold dot(double x, double y) { return TemplateHold{x, y, HoldGrip::medium, 1, std::nullopt}; }

// The holds stand side by side from x = 0.1 in steps of 0.1, so eight of them end at 0.8, still
// inside the photo.
QList<TemplateHold> holdsAt(int count, double y) {
  QList<TemplateHold> holds;
  for (int i = 0; i < count; ++i) holds.append(dot(0.1 + 0.1 * i, y));
  return holds;
}

// Some gaps hide others. With too few holds the zone gaps are not listed, and without a photo they
// are left out too, since zones mean nothing until there is a picture to draw them on.
TEST(WallTemplateMissing, ListsTheGapsInOrder) {
  using G = TemplateGap;
  struct Case {
    const char* what;
    WallTemplate tpl;
    QList<G> expected;
  };
  WallTemplate noNameNoPhoto = templateWith(holdsAt(3, 0.5));
  // A name of spaces only counts as missing.
  noNameNoPhoto.name = QStringLiteral("   ");
  noNameNoPhoto.photoUrl.clear();
  // With a photo these eight holds would give two zone gaps, as the second case below shows.
  WallTemplate noPhotoFeet = templateWith(holdsAt(8, 0.9));
  noPhotoFeet.photoUrl.clear();
  // Five holds in the middle, one at the top and two for the feet make eight in all, which leaves
  // 8 - 1 - 2 = 5 for the hands.
  QList<TemplateHold> ready = holdsAt(5, 0.5);
  ready.append(dot(0.5, 0.1));
  ready.append(dot(0.5, 0.9));
  ready.append(dot(0.6, 0.9));
  // Seven holds at 0.5 include none at the top, yet only fewHolds is expected. Eight at 0.9 are
  // enough in number, but all lie in the feet zone, so both the top hold and the hand holds are
  // missing.
  const QList<Case> cases = {
      {"photo, 7 holds", templateWith(holdsAt(7, 0.5)), {G::fewHolds}},
      {"8 holds in the feet zone", templateWith(holdsAt(8, 0.9)), {G::noTopHold, G::fewHandHolds}},
      {"blank name, no photo, 3 holds", noNameNoPhoto, {G::name, G::photo, G::fewHolds}},
      {"no photo: no zone gaps", noPhotoFeet, {G::photo}},
      {"ready", templateWith(ready), {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.tpl.missing(), c.expected) << c.what;
    // Ready means exactly that no gap is listed, so the two must agree in every case.
    EXPECT_EQ(c.tpl.isReady(), c.expected.isEmpty()) << c.what;
  }
}

TEST(WallTemplateCounts, AHoldInFeetAndTopCountsInBoth) {
  WallTemplate t = templateWith({dot(0.5, 0.5), dot(0.5, 0.5), dot(0.5, 0.1), dot(0.5, 0.9)});
  // Overlapping zones: top is y <= 0.6, feet is y >= 0.4.
  t.top = kHorizontal(0.6, 0.6);
  t.feet = kHorizontal(0.4, 0.4);
  EXPECT_EQ(t.topHolds(), 3);   // 0.5, 0.5, 0.1
  EXPECT_EQ(t.feetHolds(), 3);  // 0.5, 0.5, 0.9
  // Hand holds are the total less the top and feet counts. A hold in both zones is subtracted
  // twice, so the result can go below zero: 4 - 3 - 3 = -2. Callers must not take it for a plain
  // count.
  EXPECT_EQ(t.handHolds(), -2);
  t.holds[1].y = 0.7;  // only in the feet zone now
  // The moved hold leaves the top zone and stays in the feet zone, so the top count drops to 2 and
  // the result rises to -1.
  EXPECT_EQ(t.handHolds(), 4 - 3 - 2);
  EXPECT_DOUBLE_EQ(templateWith({}).copyWith({.sections = QList<WallSection>{{2, 0}, {3.5, 10}}}).totalLengthM(), 5.5);
}

// Outer blanks go, and inner runs of spaces, tabs or line breaks become one space. Only the first
// letter is raised, also outside ASCII, and the rest keeps its case.
TEST(WallTemplateName, CleanName) {
  const QList<std::pair<QString, QString>> cases = {
      {QStringLiteral("  lower   second "), QStringLiteral("Lower second")},
      {QString(), QString()},
      {QStringLiteral("   "), QString()},
      {QStringLiteral("\tčierna\n stena"), QStringLiteral("Čierna stena")},
      {QStringLiteral("aB cD"), QStringLiteral("AB cD")},
  };
  for (const auto& [typed, clean] : cases) EXPECT_EQ(WallTemplate::cleanName(typed), clean) << typed.toStdString();
}

// With an outline the radius is that of a circle of the same area. Without one, or when the
// outline has no area, the size picks 0.008, 0.016 or 0.03, and sizes outside 0 to 2 are clamped
// first.
TEST(TemplateHoldRadius, FromOutlineElseFromSize) {
  TemplateHold square = dot(0.5, 0.5);
  // The sides are 0.2, so the area is 0.04 and the radius about 0.113, far from the 0.016 that
  // size 1 would give.
  square.outline = Polygon{0.4, 0.4, 0.6, 0.4, 0.6, 0.6, 0.4, 0.6};
  TemplateHold flat = dot(0.5, 0.5);
  // Size 0 differs from the default, so the expected 0.008 shows that the hold's own size is used
  // and not a fixed value.
  flat.size = 0;
  flat.outline = Polygon{0.1, 0.1, 0.2, 0.2, 0.3, 0.3};  // on one line: no area
  struct Case {
    const char* what;
    TemplateHold hold;
    double radius;
  };
  TemplateHold big = dot(0, 0);
  big.size = 2;
  TemplateHold huge = dot(0, 0);
  huge.size = 5;
  TemplateHold negative = dot(0, 0);
  negative.size = -3;
  const QList<Case> cases = {
      {"size 2", big, 0.03},
      {"size 5 as 2", huge, 0.03},
      {"size -3 as 0", negative, 0.008},
      {"size 1", dot(0, 0), 0.016},
      {"zero-area outline: its size", flat, 0.008},
      {"square of 0.04", square, std::sqrt(0.04 / std::numbers::pi)},
  };
  for (const Case& c : cases) EXPECT_NEAR(c.hold.photoRadius(), c.radius, 1e-12) << c.what;
}

TEST(TemplateHoldCopy, OutlineMovesAndSquashesAgainstTheEdge) {
  TemplateHold h = dot(0.5, 0.5);
  h.grip = HoldGrip::hard;
  h.size = 2;
  h.outline = Polygon{0.45, 0.45, 0.55, 0.45, 0.5, 0.55};
  // The hold moves by 0.48 to the right and 0.1 up, and every corner moves with it. The second
  // corner would land at 0.55 + 0.48 = 1.03 and is held at 1.
  const TemplateHold moved = h.copyWith({.x = 0.98, .y = 0.4});
  EXPECT_EQ(moved.size, 2);
  EXPECT_EQ(moved.grip, HoldGrip::hard);
  ASSERT_TRUE(moved.outline);
  const Polygon expected{0.93, 0.35, 1.0, 0.35, 0.98, 0.45};
  ASSERT_EQ(moved.outline->size(), expected.size());
  for (qsizetype i = 0; i < expected.size(); ++i) EXPECT_NEAR(moved.outline->at(i), expected[i], 1e-12) << i;
  // Back where it was: the points squashed against the edge stay squashed.
  const TemplateHold back = moved.copyWith({.x = 0.5, .y = 0.5});
  EXPECT_NEAR(back.outline->at(0), 0.45, 1e-12);
  // The corner starts from the edge and not from where it would have been: 1 - 0.48 = 0.52, while
  // the original was 0.55. Moving a hold to the edge and back is therefore not lossless.
  EXPECT_NEAR(back.outline->at(2), 0.52, 1e-12);
  EXPECT_NEAR(back.outline->at(4), 0.5, 1e-12);
  // Only up or down: the outline goes along.
  const TemplateHold lower = h.copyWith({.y = 0.6});
  EXPECT_NEAR(lower.outline->at(1), 0.55, 1e-12);
  EXPECT_NEAR(lower.outline->at(0), 0.45, 1e-12);
  // A grip alone leaves the place and outline.
  const TemplateHold easy = h.copyWith({.grip = HoldGrip::easy});
  EXPECT_EQ(easy.grip, HoldGrip::easy);
  // Exact equality is meant here: with no move the corners are not recalculated.
  EXPECT_EQ(easy.outline, h.outline);
  EXPECT_EQ(easy.x, 0.5);
}

// An optional field left out of copyWith means "keep it", so it cannot also mean "remove it". That
// is why separate clear flags exist.
TEST(WallTemplateCopy, FlagsAndCamera) {
  WallTemplate t = templateWith({});
  t.camMake = QStringLiteral("Maker");
  t.camModel = QStringLiteral("Model");
  t.focalMm = 4.2;
  t.focal35 = 26;
  t.wideLens = true;
  t.topArea = Polygon{0, 0, 1, 0, 1, 0.2};
  t.routeCount = 4;
  t.authorName = QStringLiteral("Author");

  // When an area and its clear flag come together, the flag wins.
  const WallTemplate cleared = t.copyWith({.topArea = Polygon{0, 0, 1, 0, 0.5, 0.5}, .clearTopArea = true});
  EXPECT_FALSE(cleared.topArea);

  // For the camera it is the other way round: the flag drops the old values, but a value given in
  // the same call is kept. This lets a new photo replace all camera data in one step. wideLens is
  // not part of what is cleared.
  const WallTemplate camera = t.copyWith({.focal35 = 13.0, .clearCamera = true});
  EXPECT_EQ(camera.focal35, 13.0);
  EXPECT_FALSE(camera.camMake);
  EXPECT_FALSE(camera.camModel);
  EXPECT_FALSE(camera.focalMm);
  EXPECT_TRUE(camera.wideLens);

  const WallTemplate model = t.copyWith({.camModel = QStringLiteral("Other"), .focalMm = 5.0});
  EXPECT_EQ(model.camMake, QStringLiteral("Maker"));
  EXPECT_EQ(model.camModel, QStringLiteral("Other"));
  EXPECT_EQ(model.focalMm, 5.0);
  EXPECT_EQ(model.focal35, 26.0);

  // Fields that the call does not mention, down to the route count and the author's name, must
  // come through unchanged.
  const WallTemplate renamed = t.copyWith({.name = QStringLiteral("New"), .photoW = 800});
  EXPECT_EQ(renamed.name, QStringLiteral("New"));
  EXPECT_EQ(renamed.photoW, 800);
  EXPECT_EQ(renamed.topArea, t.topArea);
  EXPECT_EQ(renamed.routeCount, 4);
  EXPECT_EQ(renamed.authorName, QStringLiteral("Author"));
  EXPECT_EQ(renamed.id, t.id);
}

TEST(ZoneLineValue, ComparesEveryField) {
  EXPECT_EQ(kVertical(0.5, 0.5, true), kVertical(0.5, 0.5, true));
  EXPECT_NE(kVertical(0.5, 0.5, true), kVertical(0.5, 0.5, false));
  EXPECT_NE(kHorizontal(0.5, 0.5), kVertical(0.5, 0.5, true));
  // Equal lines must have equal hashes, or a hashed set or map could hold the same line twice.
  EXPECT_EQ(qHash(kHorizontal(0.1, 0.2)), qHash(kHorizontal(0.1, 0.2)));
  const ZoneLine moved = kVertical(0.2, 0.3, true).copyWith({.left = 0.4, .toRight = false});
  EXPECT_EQ(moved, kVertical(0.4, 0.3, false));
}

TEST(WallTemplateZones, LinesAndAreas) {
  struct Case {
    const char* what;
    WallTemplate tpl;
    // A pointer to the zone test lets one table cover the top, feet and start zones.
    bool (WallTemplate::*test)(double, double) const;
    double x;
    double y;
    bool inside;
  };
  const WallTemplate plain = templateWith({});
  WallTemplate slanted = plain;
  // The line falls from 0.8 at the left to 0.9 at the right, so at x = 0.5 it lies at 0.85; the
  // cases probe both sides of that.
  slanted.feet = kHorizontal(0.8, 0.9);
  WallTemplate right = plain;
  right.top = kVertical(0.75, 0.75, true);
  WallTemplate left = plain;
  left.top = kVertical(0.75, 0.75, false);
  WallTemplate band = plain;
  band.startLo = kHorizontal(0.9, 0.9);
  // The upper line is slanted and passes x = 0.5 at 0.65, so a point at 0.6 is already outside the
  // band.
  band.startHi = kHorizontal(0.6, 0.7);
  WallTemplate swapped = band;
  // The band lies between the two lines whichever is stored as the lower, so the swapped cases
  // expect the same answers.
  std::swap(swapped.startLo, swapped.startHi);
  WallTemplate noHi = band;
  // With one line gone there is no band, and even a point on the remaining line is outside.
  noHi.startHi.reset();
  WallTemplate noHiArea = noHi;
  noHiArea.startArea = Polygon{0, 0, 0.5, 0, 0.5, 0.5, 0, 0.5};
  WallTemplate twoPoints = plain;
  twoPoints.feetArea = Polygon{0, 0, 1, 1};
  WallTemplate triangle = plain;
  triangle.feetArea = Polygon{0, 0, 1, 0, 0, 1};
  WallTemplate square = plain;
  square.topArea = Polygon{0.2, 0.2, 0.6, 0.2, 0.6, 0.6, 0.2, 0.6};
  const auto top = &WallTemplate::inTopZone;
  const auto feet = &WallTemplate::inFeetZone;
  const auto start = &WallTemplate::inStartZone;
  // Points on a zone line count as inside. An area has half-open edges instead: the square takes
  // in its left and top edges but not its right and bottom ones. Where an area is set it replaces
  // the line, so (0.9, 0.1) is outside although it lies above the top line.
  const QList<Case> cases = {
      {"top line 0.2: on it", plain, top, 0.5, 0.2, true},
      {"top line 0.2: below it", plain, top, 0.5, 0.2001, false},
      {"slanted feet: on it", slanted, feet, 0.5, 0.85, true},
      {"slanted feet: above it", slanted, feet, 0.5, 0.849, false},
      {"vertical to the right: on it", right, top, 0.75, 0.3, true},
      {"vertical to the right: right of it", right, top, 0.9, 0.3, true},
      {"vertical to the right: left of it", right, top, 0.7, 0.3, false},
      {"vertical to the left: on it", left, top, 0.75, 0.3, true},
      {"vertical to the left: left of it", left, top, 0.7, 0.3, true},
      {"vertical to the left: right of it", left, top, 0.9, 0.3, false},
      {"band: inside", band, start, 0.5, 0.8, true},
      {"band: on the slanted upper line", band, start, 0.5, 0.65, true},
      {"band: above", band, start, 0.5, 0.6, false},
      {"band: below", band, start, 0.5, 0.95, false},
      {"swapped band: inside", swapped, start, 0.5, 0.8, true},
      {"swapped band: above", swapped, start, 0.5, 0.6, false},
      {"swapped band: below", swapped, start, 0.5, 0.95, false},
      {"no upper line", noHi, start, 0.5, 0.9, false},
      {"no upper line, an area decides", noHiArea, start, 0.25, 0.25, true},
      {"an area of two points", twoPoints, feet, 0.5, 0.5, false},
      {"a triangle: inside", triangle, feet, 0.2, 0.2, true},
      {"a triangle: outside", triangle, feet, 0.6, 0.6, false},
      {"area: left edge inside", square, top, 0.2, 0.4, true},
      {"area: top edge inside", square, top, 0.4, 0.2, true},
      {"area: right edge outside", square, top, 0.6, 0.4, false},
      {"area: bottom edge outside", square, top, 0.4, 0.6, false},
      {"area: the line ignored", square, top, 0.9, 0.1, false},
  };
  // The inner brackets are needed, because a call binds tighter than the member pointer operator.
  for (const Case& c : cases) EXPECT_EQ((c.tpl.*c.test)(c.x, c.y), c.inside) << c.what;
}

TEST(ZoneLineGeometry, SideAndPolygon) {
  // The side is the point's y less the line's y at that x: 0.8 - 0.85 = -0.05, so negative means
  // above.
  EXPECT_NEAR(kHorizontal(0.8, 0.9).side(0.5, 0.8), -0.05, 1e-12);
  // For a vertical line it is the distance in x at that height: the line is at 0.3 for y = 0.5,
  // and 0.5 - 0.3 = 0.2. The sign does not depend on toRight being the chosen side in this check.
  EXPECT_NEAR(kVertical(0.2, 0.4, true).side(0.5, 0.5), 0.2, 1e-12);
  const auto corners = [](const ZoneLine& l) {
    const auto p = l.zonePolygon();
    return QList<QPointF>(p.begin(), p.end());
  };
  // A horizontal line gives the part of the photo above it, and a vertical one the part on its
  // chosen side. The corners are compared in order, so the direction around the shape matters too.
  EXPECT_EQ(corners(kHorizontal(0.3, 0.4)),
            (QList<QPointF>{QPointF(0, 0), QPointF(1, 0), QPointF(1, 0.4), QPointF(0, 0.3)}));
  EXPECT_EQ(corners(kVertical(0.3, 0.4, true)),
            (QList<QPointF>{QPointF(0.3, 0), QPointF(1, 0), QPointF(1, 1), QPointF(0.4, 1)}));
  EXPECT_EQ(corners(kVertical(0.3, 0.4, false)),
            (QList<QPointF>{QPointF(0, 0), QPointF(0.3, 0), QPointF(0.4, 1), QPointF(0, 1)}));
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Comparisons with NaN are false both ways, so a point without a valid place is in neither half.
  // Writing one of these tests as the negation of the other would break that.
  EXPECT_FALSE(kHorizontal(0.5, 0.5).isAbove(0.5, nan));
  EXPECT_FALSE(kHorizontal(0.5, 0.5).isBelow(0.5, nan));
}

}  // namespace
}  // namespace dorv::generator
