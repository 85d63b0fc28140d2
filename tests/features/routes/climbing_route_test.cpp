// Decoding and encoding routes: holds and their outlines, photos with the community photo, crop
// backups, and the fields copyWith keeps or changes.
#include <gtest/gtest.h>

#include "features/routes/domain/climbing_route.h"
#include "platform/docdb/timestamp.h"

namespace dorv::routes {
namespace {

using platform::docdb::Array;
using platform::docdb::Timestamp;

// Handed to each ClimbingRoute::fromMap by read(), so a createdAt that is missing or unreadable
// gets a known value: the tests expect kNow itself both for the number 17 and for an empty map.
const QDateTime kNow(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);

ClimbingRoute read(const Map& data) { return ClimbingRoute::fromMap(QStringLiteral("r1"), data, kNow); }

// Takes Values instead of doubles, so one list can mix numbers with a text such as "0.1".
Array numbers(std::initializer_list<Value> values) { return Array(values); }

// Four entries go in and two come out: the one without y and the plain text are dropped, while the
// other two stay and have their bad fields replaced.
TEST(ClimbingRouteTest, HoldsReadTolerantly) {
  // The text "0,5" with a decimal comma reads as 0.5. In the third entry 1.4 and -0.1 are clamped
  // to 1.0 and 0.0.
  const ClimbingRoute r = read(
      {{"points", Array{Map{{"x", "0,5"}, {"y", 0.25}, {"type", "top"}, {"size", "large"}, {"photoIndex", 2}},
                        Map{{"x", 0.3}}, Map{{"x", 1.4}, {"y", -0.1}, {"type", "Top"}, {"size", "xl"}}, "not a map"}}});
  // Stops the test on a wrong count, because the lines below index into the list.
  ASSERT_EQ(r.points.size(), 2);
  EXPECT_DOUBLE_EQ(r.points[0].x, 0.5);
  EXPECT_EQ(r.points[0].type, HoldType::top);
  EXPECT_EQ(r.points[0].size, HoldMarkerSize::large);
  EXPECT_EQ(r.points[0].photoIndex, 2);
  EXPECT_DOUBLE_EQ(r.points[1].x, 1.0);
  EXPECT_DOUBLE_EQ(r.points[1].y, 0.0);
  // "Top" does not match "top": the case of the name counts, and an unknown type falls back to
  // movement just as the unknown size "xl" falls back to medium.
  EXPECT_EQ(r.points[1].type, HoldType::movement);
  EXPECT_EQ(r.points[1].size, HoldMarkerSize::medium);
}

// The list is flat, two numbers per vertex, so 3 to 120 vertices means 6 to 240 numbers. An
// outline that breaks a rule is dropped whole, not shortened.
TEST(ClimbingRouteTest, OutlinesNeedAnEvenCountOfThreeToOneHundredTwentyVertices) {
  Array six = numbers({0.1, 0.1, 0.2, 0.1, -0.2, 0.3});
  Array tooMany;
  // 242 is even, so the upper limit alone can reject it; 241 would also fail for being odd.
  for (int i = 0; i < 242; ++i) tooMany.append(0.5);
  Array atMost;
  for (int i = 0; i < 240; ++i) atMost.append(0.5);
  struct Case {
    const char* name;
    Value outline;
    int expected;  // numbers kept, -1 for none
  };
  // "seven (odd)" is long enough and fails for its odd count; "one text" has a valid count and
  // fails for its text element, although a hold's own x may be text.
  const Case cases[] = {
      {"five", numbers({0.1, 0.1, 0.2, 0.1, 0.3}), -1},
      {"six", six, 6},
      {"seven (odd)", numbers({0.1, 0.1, 0.2, 0.1, 0.3, 0.3, 0.4}), -1},
      {"one text", numbers({0.1, 0.1, 0.2, "0.1", 0.3, 0.3}), -1},
      {"240", atMost, 240},
      {"242", tooMany, -1},
  };
  for (const Case& c : cases) {
    const RoutePoint p = RoutePoint::fromMap({{"x", 0.5}, {"y", 0.5}, {"outline", c.outline}});
    // Using -1 for a missing outline keeps it apart from an empty one, which would count 0.
    EXPECT_EQ(p.outline ? int(p.outline->size()) : -1, c.expected) << c.name;
  }
  const RoutePoint p = RoutePoint::fromMap({{"x", 0.5}, {"y", 0.5}, {"outline", six}});
  EXPECT_DOUBLE_EQ(p.outline->at(4), 0.0);  // clamped
  EXPECT_TRUE(p.toMap().contains("outline"));
  EXPECT_FALSE(RoutePoint::fromMap({{"x", 0.5}, {"y", 0.5}}).toMap().contains("outline"));

  // Moving a hold takes its outline along, clamped at the edge.
  const RoutePoint moved = p.copyWith({.x = 0.6});
  // The shift is the new x less the old, 0.6 - 0.5 = 0.1, so the first vertex goes from 0.1 to
  // 0.2. No y was given, so the y values stay. The sums are not exact in binary, hence the
  // tolerance.
  EXPECT_NEAR(moved.outline->at(0), 0.2, 1e-12);
  EXPECT_NEAR(moved.outline->at(1), 0.1, 1e-12);
  const RoutePoint edge =
      RoutePoint::fromMap({{"x", 0.5}, {"y", 0.5}, {"outline", numbers({0.95, 0.1, 0.9, 0.2, 0.85, 0.3})}})
          .copyWith({.x = 0.6});
  // 0.95 + 0.1 would be 1.05, beyond the photo's edge, so it stops at 1.0.
  EXPECT_DOUBLE_EQ(edge.outline->at(0), 1.0);
  EXPECT_EQ(p.copyWith({.type = HoldType::feet}).outline, p.outline);
}

// The community photo is merged into the list on reading and taken out again on writing. Holds
// carry a photoIndex, so when there are holds it goes last and the stored photos keep their
// positions; without holds it may come first.
TEST(ClimbingRouteTest, PhotosAndTheCommunityPhoto) {
  struct Case {
    const char* name;
    Map data;
    QStringList read;
    QStringList written;
  };
  // Its presence is what separates the "holds" cases from the "no holds" one.
  const Map hold{{"x", 0.1}, {"y", 0.1}};
  const Case cases[] = {
      {"empty list ignores the legacy key", {{"imageUrls", Array{}}, {"imageUrl", "old.jpg"}}, {}, {}},
      {"legacy key when no list", {{"imageUrl", " old.jpg "}}, {"old.jpg"}, {"old.jpg"}},
      {"holds: community photo last, dropped on write",
       {{"imageUrls", Array{"a.jpg"}}, {"points", Array{hold}}, {"communityPhotoUrl", "c.jpg"}},
       {"a.jpg", "c.jpg"},
       {"a.jpg"}},
      {"no holds: community photo first, once",
       {{"imageUrls", Array{"a.jpg", "c.jpg"}}, {"communityPhotoUrl", "c.jpg"}},
       {"c.jpg", "a.jpg"},
       {"a.jpg"}},
      {"holds on the community photo as first photo: kept",
       {{"imageUrls", Array{"c.jpg", "a.jpg"}}, {"points", Array{hold}}, {"communityPhotoUrl", "c.jpg"}},
       {"c.jpg", "a.jpg"},
       {"c.jpg", "a.jpg"}},
  };
  for (const Case& c : cases) {
    const ClimbingRoute r = read(c.data);
    EXPECT_EQ(r.imageUrls, c.read) << c.name;
    QStringList written;
    // The map is kept: a range over a value inside a temporary would outlive it.
    const auto map = r.toMap();
    for (const Value& v : map.value("imageUrls").toArray()) written.append(v.toString());
    EXPECT_EQ(written, c.written) << c.name;
  }
}

TEST(ClimbingRouteTest, FlagsTimesGradesAndAuthors) {
  const ClimbingRoute r = read({{"hidden", "true"},
                                {"authorGrade", "6A"},
                                {"tags", Array{"crimp", "✨"}},
                                {"coAuthorIds", Array{"a", "b"}},
                                {"coAuthorNames", Array{"anna nováková"}},
                                {"createdAt", 17},
                                {"visibleSince", "2026-01-01T00:00:00Z"},
                                {"gradeSetAt", Timestamp::fromDateTime(kNow)}});
  // The text "true" is not accepted for a flag; it has to be a real boolean.
  EXPECT_FALSE(r.hidden);
  // The author's grade counts only together with gradeByVotes, as the read with both keys below
  // shows.
  EXPECT_EQ(r.authorGrade, std::nullopt);
  // No generator key is given here; the ✨ tag marks the route as generated.
  EXPECT_TRUE(r.isGenerated());
  // Ids lead and names follow by position: "b" has no name at index 1 and is paired with an empty
  // one instead of being lost. Names are capitalised on the way.
  EXPECT_EQ(r.coAuthors(), (QList<QPair<QString, QString>>{{"a", "Anna Nováková"}, {"b", ""}}));
  EXPECT_EQ(r.createdAt, kNow);
  EXPECT_FALSE(r.visibleSince);
  // QDateTime compares the moment and not the zone, so this holds in whatever time zone the test
  // runs.
  EXPECT_EQ(r.gradeSetAt, kNow.toLocalTime());
  EXPECT_EQ(read({{"authorGrade", "6A"}, {"gradeByVotes", true}}).authorGrade, "6A");
  EXPECT_EQ(read({}).createdAt, kNow);

  EXPECT_TRUE(r.isAuthor("a"));
  EXPECT_FALSE(r.isAuthor("c"));
  // An empty user id is no author, even where creatorId is empty too and the two would compare
  // equal.
  EXPECT_FALSE(read({{"creatorId", ""}}).isAuthor(""));
  EXPECT_TRUE(read({{"creatorId", "me"}}).isAuthor("me"));
}

TEST(ClimbingRouteTest, WrittenMapCarriesOnlyWhatIsSet) {
  ClimbingRoute r = read({{"name", "Crimpy"}, {"grade", "6A"}, {"creatorId", "me"}});
  Map m = r.toMap();
  for (const char* absent : {"generator", "templateId", "coAuthorIds", "coAuthorNames", "sectorId", "sectorName",
                             "hidden", "visibleSince", "order", "photoBackups"})
    EXPECT_FALSE(m.contains(absent)) << absent;
  EXPECT_TRUE(m.value("description").isNull());
  EXPECT_TRUE(m.value("routeDate").isNull());
  // Single-digit parts show the padding in the written text: 4:05:06 and 7 ms become 04:05:06.007,
  // with Z for UTC.
  r.routeDate = QDateTime(QDate(2026, 2, 3), QTime(4, 5, 6, 7), Qt::UTC);
  r.generator = true;
  r.coAuthorIds = {"a"};
  r.coAuthorNames = {"Anna"};
  r.sectorId = "s1";
  m = r.toMap();
  EXPECT_EQ(m.value("routeDate"), Value("2026-02-03T04:05:06.007Z"));
  EXPECT_EQ(m.value("generator"), Value(true));
  EXPECT_EQ(m.value("coAuthorIds").toArray().size(), 1);
  EXPECT_EQ(m.value("sectorId"), Value("s1"));
  // Each sector field is written on its own: setting the id does not bring an empty name along.
  EXPECT_FALSE(m.contains("sectorName"));
}

TEST(ClimbingRouteTest, CopyWithKeepsWhatIsNotGiven) {
  ClimbingRoute r = read({{"description", "old"}, {"routeDate", "2026-01-02T00:00:00Z"}, {"mapX", 0.2}});
  const ClimbingRoute same = r.copyWith({.name = "New"});
  EXPECT_EQ(same.name, "New");
  EXPECT_EQ(same.description, "old");
  EXPECT_EQ(same.mapX, 0.2);
  // A field left out means "keep", so emptying the date needs a flag of its own, and that flag
  // wins over a date given in the same call.
  EXPECT_FALSE(r.copyWith({.routeDate = kNow, .clearRouteDate = true}).routeDate);
  EXPECT_EQ(r.copyWith({.routeDate = kNow}).routeDate, kNow);
}

TEST(ClimbingRouteTest, CropBackups) {
  const ClimbingRoute r =
      read({{"photoBackups",
             Array{Map{{"url", "u1"}, {"cropped", "c1"}, {"rect", Map{}}, {"until", 99}},
                   Map{{"url", "u2"}, {"cropped", ""}, {"rect", Map{}}}, Map{{"url", "u3"}, {"cropped", "c3"}},
                   Map{{"url", "u4"}, {"cropped", "c4"}, {"rect", Map{{"l", 0.1}, {"b", "x"}}}}}}});
  // u1 and u4 remain. u2 has an empty cropped address and u3 has no rect, and either is enough to
  // drop a backup.
  ASSERT_EQ(r.photoBackups.size(), 2);
  EXPECT_EQ(r.photoBackups[0].until, 99);
  // An empty rect is still a rect: the missing right edge becomes 1.0, and so does the unreadable
  // bottom edge "x" of u4.
  EXPECT_DOUBLE_EQ(r.photoBackups[0].rect.r, 1.0);
  EXPECT_DOUBLE_EQ(r.photoBackups[1].rect.l, 0.1);
  EXPECT_DOUBLE_EQ(r.photoBackups[1].rect.b, 1.0);
  EXPECT_EQ(PhotoBackupInfo::listFrom(Value("x")).size(), 0);
}

}  // namespace
}  // namespace dorv::routes
