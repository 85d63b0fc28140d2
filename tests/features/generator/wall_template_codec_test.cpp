/*
 * Checks how a wall template is read from a stored map and written back. Reading is forgiving:
 * numbers may come as text with a decimal comma, values out of range are clamped, and malformed
 * parts are dropped or replaced by fallbacks, depending on the field. Writing rounds the numbers
 * and leaves out several keys whose values are absent or default. The tables feed small maps
 * through fromMap and compare the result exactly, while the last tests send one sample through
 * toMap, then back through fromMap and toMap again, to show that the stored form settles after the
 * first write.
 */
#include <gtest/gtest.h>

#include <QSet>

#include "features/generator/domain/wall_template.h"
#include "platform/docdb/timestamp.h"

namespace dorv::generator {
namespace {

using platform::docdb::Array;

// Comparing whole key sets also catches a key that should not have been written, which looking up
// single values would miss.
QSet<QString> keysOf(const Map& m) { return QSet<QString>(m.keyBegin(), m.keyEnd()); }

QList<double> sectionLengths(const WallTemplate& t) {
  QList<double> out;
  for (const WallSection& s : t.sections) out.append(s.length);
  return out;
}
QList<double> sectionAngles(const WallTemplate& t) {
  QList<double> out;
  for (const WallSection& s : t.sections) out.append(s.angleDeg);
  return out;
}

// Bounds and sections stand or fall together: there must be one bound more than lengths, and the
// bounds must strictly fall. Otherwise the stored lengths are discarded too, and a single 4 m
// section at 30 degrees takes their place.
TEST(WallTemplateCodec, Profile) {
  struct Case {
    const char* what;
    Map data;
    QList<double> bounds;
    QList<double> lengths;
    QList<double> angles;
  };
  const QList<double> fallbackBounds{0.93, 0.07};
  // Lengths are held to 0.1 to 30, angles to -45 to 80 and bounds to 0 to 1. A missing angle is 0,
  // not the fallback's 30. Entries that are not numbers are removed before the counts are
  // compared, so {true, 2, "x"} is one length and goes with the two bounds left from {0.8, null,
  // 0.2}. Clamping also comes before the order check: 1.2, "0,5" and -1 become 1, 0.5 and 0, which
  // still fall.
  const QList<Case> cases = {
      {"two sections", {{"lengths", Array{2, 3}}, {"bounds", Array{0.9, 0.5, 0.1}}}, {0.9, 0.5, 0.1}, {2, 3}, {0, 0}},
      {"equal bounds", {{"lengths", Array{2, 3}}, {"bounds", Array{0.9, 0.5, 0.5}}}, fallbackBounds, {4.0}, {30.0}},
      {"a bound short", {{"lengths", Array{2, 3}}, {"bounds", Array{0.9, 0.5}}}, fallbackBounds, {4.0}, {30.0}},
      {"nothing", {}, fallbackBounds, {4.0}, {30.0}},
      {"lengths and angles clamped",
       {{"lengths", Array{0, 50}}, {"angles", Array{90, -60}}, {"bounds", Array{0.9, 0.5, 0.1}}},
       {0.9, 0.5, 0.1},
       {0.1, 30},
       {80, -45}},
      {"texts and clamped bounds",
       {{"lengths", Array{"1,5"}}, {"angles", Array{"12"}}, {"bounds", Array{1.2, "0,5"}}},
       {1.0, 0.5},
       {1.5},
       {12}},
      {"non-numbers dropped",
       {{"lengths", Array{true, 2, "x"}}, {"bounds", Array{0.8, nullptr, 0.2}}},
       {0.8, 0.2},
       {2},
       {0}},
      {"bounds up to -1",
       {{"lengths", Array{2, 2}}, {"bounds", Array{1.2, "0,5", -1}}},
       {1.0, 0.5, 0.0},
       {2, 2},
       {0, 0}},
      {"bounds not a list", {{"lengths", Array{2}}, {"bounds", 0.5}}, fallbackBounds, {4.0}, {30.0}},
  };
  for (const Case& c : cases) {
    const WallTemplate t = WallTemplate::fromMap(QStringLiteral("t"), c.data);
    EXPECT_EQ(t.bounds, c.bounds) << c.what;
    EXPECT_EQ(sectionLengths(t), c.lengths) << c.what;
    EXPECT_EQ(sectionAngles(t), c.angles) << c.what;
  }
}

// A hold needs both coordinates and is rejected without them. Its other fields fall back one by
// one, so a bad outline costs only the outline.
TEST(WallTemplateCodec, Holds) {
  Array fifty;
  for (int i = 0; i < 50; ++i) fifty.append(0.01 * i);
  // Seven numbers cannot be paired into points.
  Array seven = fifty.mid(0, 7);
  // The list has an allowed length of 48, so the flag put in below is the only thing wrong with
  // it.
  Array flagged = fifty.mid(0, 48);
  flagged[20] = true;
  struct Case {
    const char* what;
    Map hold;
    std::optional<TemplateHold> expected;
  };
  // Missing values give a medium grip and size 1. A "d" of 7 is cut to hard and -2 to easy, and an
  // "r" of -1 becomes size 0. Unlike the lists of a profile, an outline with one entry that is not
  // a number is dropped whole, since leaving out a single number would shift every later pair.
  const QList<Case> cases = {
      {"text x, nothing else", {{"x", "0,25"}, {"y", 0.5}}, TemplateHold{0.25, 0.5, HoldGrip::medium, 1, std::nullopt}},
      {"only x", {{"x", 0.5}}, std::nullopt},
      {"d 7, r -1, clamped place",
       {{"x", 1.5}, {"y", -0.5}, {"d", 7}, {"r", -1}},
       TemplateHold{1, 0, HoldGrip::hard, 0, std::nullopt}},
      {"d -2", {{"x", 0.1}, {"y", 0.1}, {"d", -2}}, TemplateHold{0.1, 0.1, HoldGrip::easy, 1, std::nullopt}},
      {"7 outline numbers",
       {{"x", 0.1}, {"y", 0.1}, {"o", seven}},
       TemplateHold{0.1, 0.1, HoldGrip::medium, 1, std::nullopt}},
      {"a flag in the outline",
       {{"x", 0.1}, {"y", 0.1}, {"o", flagged}},
       TemplateHold{0.1, 0.1, HoldGrip::medium, 1, std::nullopt}},
      {"an outline clamped",
       {{"x", 0.1}, {"y", 0.1}, {"o", Array{-0.2, 1.3, 0.5, 0.5, "0,5", 0.2}}},
       TemplateHold{0.1, 0.1, HoldGrip::medium, 1, Polygon{0, 1, 0.5, 0.5, 0.5, 0.2}}},
  };
  for (const Case& c : cases) {
    const std::optional<TemplateHold> h = TemplateHold::fromMap(c.hold);
    ASSERT_EQ(h.has_value(), c.expected.has_value()) << c.what;
    // The line above has shown that both sides agree, so from here on the expected hold has a
    // value as well.
    if (!h) continue;
    EXPECT_EQ(h->x, c.expected->x) << c.what;
    EXPECT_EQ(h->y, c.expected->y) << c.what;
    EXPECT_EQ(h->grip, c.expected->grip) << c.what;
    EXPECT_EQ(h->size, c.expected->size) << c.what;
    EXPECT_EQ(h->outline, c.expected->outline) << c.what;
  }
  const std::optional<TemplateHold> long50 = TemplateHold::fromMap(Map{{"x", 0.1}, {"y", 0.1}, {"o", fifty}});
  ASSERT_TRUE(long50 && long50->outline);
  // An outline that is too long is cut and not refused: of the numbers 0 to 0.49 the first 48
  // stay, so the last one is 0.47.
  EXPECT_EQ(long50->outline->size(), 48);
  EXPECT_DOUBLE_EQ(long50->outline->last(), 0.47);

  // Malformed holds are dropped from the template; the others keep their order.
  const WallTemplate t = WallTemplate::fromMap(
      QStringLiteral("t"),
      {{"holds", Array{Map{{"x", 0.1}, {"y", 0.2}}, 5, Map{{"y", 0.3}}, Map{{"x", 0.4}, {"y", 0.5}}}}});
  // The bare 5 and the map without "x" go, which moves the fourth entry to index 1. The size must
  // be asserted before that index is used.
  ASSERT_EQ(t.holds.size(), 2);
  EXPECT_EQ(t.holds[1].x, 0.4);
}

TEST(WallTemplateCodec, ZoneLinesAndAreas) {
  // A line without both ends is replaced as a whole; the stored 0.8 of the first case is not kept
  // beside a default.
  const ZoneLine feetFallback{0.84, 0.84, false, true};
  struct LineCase {
    const char* what;
    Value stored;
    ZoneLine expected;
  };
  // Only a real boolean makes a line vertical, so the text "true" leaves it horizontal. Of the "z"
  // values here only the negative one turns the zone to the left; 0 and a missing key both mean
  // right.
  const QList<LineCase> lines = {
      {"no r", Map{{"l", 0.8}}, feetFallback},
      {"v as text", Map{{"l", 0.8}, {"r", 0.85}, {"v", "true"}}, ZoneLine{0.8, 0.85, false, true}},
      {"vertical to the left", Map{{"l", 0.3}, {"r", "0,4"}, {"v", true}, {"z", -1}}, ZoneLine{0.3, 0.4, true, false}},
      {"z 0 is to the right", Map{{"l", 0.3}, {"r", 0.4}, {"v", true}, {"z", 0}}, ZoneLine{0.3, 0.4, true, true}},
      {"clamped", Map{{"l", -1}, {"r", 2}}, ZoneLine{0, 1, false, true}},
      {"not a map", 0.5, feetFallback},
  };
  for (const LineCase& c : lines)
    EXPECT_EQ(WallTemplate::fromMap(QStringLiteral("t"), {{"feet", c.stored}}).feet, c.expected) << c.what;

  // startLo: none stays none, a malformed value gives the fallback line.
  EXPECT_FALSE(WallTemplate::fromMap(QStringLiteral("t"), {{"startLo", nullptr}}).startLo);
  EXPECT_FALSE(WallTemplate::fromMap(QStringLiteral("t"), {}).startLo);
  // Each line has a fallback of its own: 0.9 and 0.66 for the two start lines, 0.84 for the feet
  // and 0.2 for the top. Top and feet are not optional, so they get theirs even when nothing is
  // stored.
  EXPECT_EQ(WallTemplate::fromMap(QStringLiteral("t"), {{"startLo", "x"}}).startLo, (ZoneLine{0.9, 0.9, false, true}));
  EXPECT_EQ(WallTemplate::fromMap(QStringLiteral("t"), {{"startHi", 3}}).startHi, (ZoneLine{0.66, 0.66, false, true}));
  EXPECT_EQ(WallTemplate::fromMap(QStringLiteral("t"), {}).top, (ZoneLine{0.2, 0.2, false, true}));

  Array five{0.1, 0.1, 0.2, 0.2, 0.3};
  // Area corners may lie outside the photo, but only by half its size: -1 becomes -0.5 and 2
  // becomes 1.5. Hold outlines are kept within 0 to 1 instead.
  Array six{-1, 0.1, 0.2, 2, 0.3, 0.3};
  Array many;
  for (int i = 0; i < 81; ++i) many.append(0.5);
  Array eighty = many.mid(0, 80);
  EXPECT_FALSE(WallTemplate::area(five));
  EXPECT_FALSE(WallTemplate::area(many));
  EXPECT_EQ(WallTemplate::area(six), (Polygon{-0.5, 0.1, 0.2, 1.5, 0.3, 0.3}));
  // Eighty numbers, which is forty corners, still pass uncut.
  EXPECT_EQ(WallTemplate::area(eighty)->size(), 80);
  EXPECT_EQ(WallTemplate::fromMap(QStringLiteral("t"), {{"topArea", six}}).topArea->size(), 6);
}

// First the defaults of an empty document, then one document in which nearly every field needs
// some repair.
TEST(WallTemplateCodec, ScalarDefaults) {
  const WallTemplate empty = WallTemplate::fromMap(QStringLiteral("doc"), {});
  // A template without a wallId takes the document's id in its place.
  EXPECT_EQ(empty.wallId, QStringLiteral("doc"));
  EXPECT_EQ(empty.reach.x, 0.5);
  EXPECT_EQ(empty.reach.y, 0.55);
  EXPECT_EQ(empty.reach.r, 0.3);
  EXPECT_EQ(empty.routeCount, 0);
  EXPECT_FALSE(empty.createdAt);
  EXPECT_FALSE(empty.mapX);
  EXPECT_FALSE(empty.wideLens);

  const Map data{{"wallId", "  w9 "},
                 {"mapX", 1.5},
                 {"mapY", "abc"},
                 {"camMake", "  "},
                 {"camModel", " Cam "},
                 {"focalMm", "4,5"},
                 {"focal35", 500},
                 {"routeCount", 3},
                 {"photoW", 4000.7},
                 {"reach", Map{{"x", 2}, {"r", 0.01}}},
                 {"createdAt", platform::docdb::Timestamp{1'700'000'000'000'000}},
                 {"wideLens", true}};
  const WallTemplate t = WallTemplate::fromMap(QStringLiteral("doc"), data);
  EXPECT_EQ(t.wallId, QStringLiteral("w9"));
  EXPECT_EQ(t.mapX, 1.0);
  // Text that is no number reads as absent and not as 0, which would be a real place on the map.
  EXPECT_FALSE(t.mapY);
  // Camera texts are trimmed, and one that is blank after that counts as absent.
  EXPECT_FALSE(t.camMake);
  EXPECT_EQ(t.camModel, QStringLiteral("Cam"));
  EXPECT_EQ(t.focalMm, 4.5);
  // Reading keeps an implausible focal length as it is; the limit of 120 is applied by
  // WallGeometry when it picks the lens.
  EXPECT_EQ(t.focal35, 500.0);
  EXPECT_EQ(t.routeCount, 3);
  // The fraction is cut off, not rounded, or 4000.7 would give 4001.
  EXPECT_EQ(t.photoW, 4000);
  // The reach circle is repaired field by field, unlike a zone line: x is clamped to 1, the
  // missing y takes 0.55 and r is raised to 0.05.
  EXPECT_EQ(t.reach.x, 1.0);
  EXPECT_EQ(t.reach.y, 0.55);
  EXPECT_EQ(t.reach.r, 0.05);
  ASSERT_TRUE(t.createdAt);
  // Stored timestamps count microseconds, so the number of milliseconds is a thousandth of the
  // stored one.
  EXPECT_EQ(t.createdAt->toMSecsSinceEpoch(), 1'700'000'000'000);
  EXPECT_TRUE(t.wideLens);
}

// Several numbers here have more decimals than are stored, and the feet line is horizontal with
// toRight false, a direction that the stored form cannot hold. The tests below depend on both.
WallTemplate sample() {
  WallTemplate t;
  t.id = QStringLiteral("t1");
  t.wallId = QStringLiteral("w1");
  t.authorId = QStringLiteral("u1");
  t.name = QStringLiteral("Left");
  t.bounds = {0.91234, 0.5, 0.05};
  t.sections = {WallSection{2.3456, 12.34}, WallSection{3, -5.55}};
  t.reach = ReachCircle{0.512345, 0.5, 0.3};
  t.holds = {TemplateHold{0.123456, 0.5, HoldGrip::medium, 1, std::nullopt},
             TemplateHold{0.2, 0.3, HoldGrip::hard, 2, Polygon{0.1, 0.1, 0.300004, 0.1, 0.2, 0.2}}};
  t.feet = ZoneLine{0.84, 0.86, false, false};
  t.top = ZoneLine{0.7, 0.75, true, true};
  t.startLo = ZoneLine{0.3, 0.35, true, false};
  t.startArea = Polygon{-0.2, 0.1, 1.2, 0.1, 0.5, 0.9};
  return t;
}

TEST(WallTemplateCodec, WritesRoundedValuesAndOnlyThePresentKeys) {
  const Map m = sample().toMap();
  EXPECT_EQ(m.value("v"), Value(1));
  // Lengths keep two decimals, angles one, and bounds and coordinates four: 2.3456 becomes 2.35,
  // -5.55 becomes -5.6 and 0.91234 becomes 0.9123.
  EXPECT_EQ(m.value("lengths"), Value(Array{2.35, 3.0}));
  EXPECT_EQ(m.value("angles"), Value(Array{12.3, -5.6}));
  EXPECT_EQ(m.value("bounds"), Value(Array{0.9123, 0.5, 0.05}));
  EXPECT_EQ(m.value("reach").toMap().value("x"), Value(0.5123));
  EXPECT_EQ(m.value("photoW"), Value(0));
  EXPECT_EQ(m.value("photoH"), Value(0));
  for (const char* key : {"camMake", "camModel", "focalMm", "focal35", "mapX", "mapY"}) {
    // The key is checked before its value, to tell a stored null from a key that was never
    // written.
    ASSERT_TRUE(m.contains(key)) << key;
    EXPECT_TRUE(m.value(key).isNull()) << key;
  }
  for (const char* key : {"wideLens", "startHi", "feetArea", "topArea", "routeCount", "createdAt", "updatedAt"})
    EXPECT_FALSE(m.contains(key)) << key;

  const Array holds = m.value("holds").toArray();
  // Size 1 is what reading assumes, so it is not written. The grip is written even when it is
  // medium.
  EXPECT_EQ(keysOf(holds[0].toMap()), (QSet<QString>{"x", "y", "d"}));
  EXPECT_EQ(holds[0].toMap().value("x"), Value(0.1235));
  EXPECT_EQ(keysOf(holds[1].toMap()), (QSet<QString>{"x", "y", "d", "r", "o"}));
  EXPECT_EQ(holds[1].toMap().value("o").toArray()[2], Value(0.3));

  // A horizontal line never carries "v" or "z"; a vertical one to the right only "v".
  EXPECT_EQ(keysOf(m.value("feet").toMap()), (QSet<QString>{"l", "r"}));
  EXPECT_EQ(keysOf(m.value("top").toMap()), (QSet<QString>{"l", "r", "v"}));
  EXPECT_EQ(m.value("startLo").toMap().value("z"), Value(-1));
  EXPECT_EQ(m.value("startArea"), Value(Array{-0.2, 0.1, 1.2, 0.1, 0.5, 0.9}));
}

TEST(WallTemplateCodec, WriteReadWriteIsStable) {
  const Map first = sample().toMap();
  const WallTemplate read = WallTemplate::fromMap(QStringLiteral("t1"), first);
  const Map second = read.toMap();
  // The first write has already rounded everything, so reading it back and rounding again must
  // change nothing. A difference here would mean that each load and save alters the template a
  // little.
  EXPECT_EQ(first, second);
  EXPECT_EQ(read.sections[0].angleDeg, 12.3);
  EXPECT_EQ(read.sections[0].length, 2.35);
  EXPECT_EQ(read.feet, (ZoneLine{0.84, 0.86, false, true}));  // a horizontal line keeps no direction
}

}  // namespace
}  // namespace dorv::generator
