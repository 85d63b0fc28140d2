// Decoding and encoding walls: the tolerant reading of every field, the fallbacks of older
// documents, and what toMap writes back.
#include <gtest/gtest.h>

#include "features/walls/domain/wall_entity.h"
#include "platform/docdb/timestamp.h"

namespace dorv::walls {
namespace {

using platform::docdb::Array;
using platform::docdb::Timestamp;

// Feeds plain document maps to the wall and deletion request models and checks the decoded fields,
// the values derived from them and the map written back. Many cases go through read, which fixes
// the document id and the current time, so the result depends on the map alone. Together they pin
// down the tolerance of the reading: a value of the wrong type, blank or out of range becomes an
// absent value, a default or the next key's value, and does not stop the rest of the wall from
// being read.
const QDateTime kNow(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);

WallEntity read(const Map& data) { return WallEntity::fromMap(QStringLiteral("w1"), data, kNow); }

TEST(WallEntityTest, PhotosComeFromTheNewerKeyAndFallBackToTheMainPicture) {
  struct Case {
    const char* name;
    Map data;
    QStringList photos;
    std::optional<QString> image;
  };
  // The list wins over the single picture, which serves as the one photo only when no list entry
  // is there. In the third case the number 7 becomes "7" and the empty string keeps its place; the
  // null alone goes.
  const Case cases[] = {
      {"photos before photoUrls", {{"photos", Array{"a"}}, {"photoUrls", Array{"b"}}}, {"a"}, std::nullopt},
      {"photoUrls without photos", {{"photoUrls", Array{"b", "c"}}}, {"b", "c"}, std::nullopt},
      {"empty entries kept, nulls dropped", {{"photoUrls", Array{"", Value(), "c", 7}}}, {"", "c", "7"}, std::nullopt},
      {"empty list takes the trimmed picture", {{"photoUrls", Array{}}, {"imageUrl", "  p.jpg "}}, {"p.jpg"}, "p.jpg"},
      {"no picture at all", {{"photoUrls", Array{}}}, {}, std::nullopt},
      {"blank picture is none", {{"imageUrl", "   "}}, {}, std::nullopt},
  };
  for (const Case& c : cases) {
    const WallEntity w = read(c.data);
    EXPECT_EQ(w.photoUrls, c.photos) << c.name;
    EXPECT_EQ(w.imageUrl, c.image) << c.name;
  }
}

TEST(WallEntityTest, CoordinatesAreNumbersWithinTheirBounds) {
  struct Case {
    Value lat, lng;
    std::optional<double> wantLat, wantLng;
  };
  // Both bounds are inclusive: 90 and -180 stay, while 90.0000001 is dropped, not clamped to 90.
  // The text "48.1" is not parsed, and the integers 17 and -90 widen to doubles.
  const Case cases[] = {
      {90.0, -180.0, 90.0, -180.0},
      {90.0000001, 180.0000001, std::nullopt, std::nullopt},
      {Value("48.1"), Value(17), std::nullopt, 17.0},
      {Value(std::nan("")), Value(), std::nullopt, std::nullopt},
      {-90, 0.5, -90.0, 0.5},
  };
  for (const Case& c : cases) {
    const WallEntity w = read({{"lat", c.lat}, {"lng", c.lng}});
    EXPECT_EQ(w.lat, c.wantLat) << c.lat.debugString().toStdString();
    EXPECT_EQ(w.lng, c.wantLng) << c.lng.debugString().toStdString();
  }
  // Coordinates are written as a pair, so a latitude without its longitude leaves both keys out of
  // the map.
  WallEntity half = read({{"lat", 48.0}});
  EXPECT_FALSE(half.toMap().contains("lat"));
  EXPECT_FALSE(half.toMap().contains("lng"));
}

TEST(WallEntityTest, TextFieldsFallBackAsOlderDocumentsStoredThem) {
  struct Case {
    const char* name;
    Map data;
    std::optional<QString> description;
    QString country;
    std::optional<QString> location;
  };
  // Unlike a photo entry, a description of 5 is not turned into text. It counts as missing, and "
  // Old " is taken from rockBio and trimmed.
  const Case cases[] = {
      {"own description trimmed", {{"description", "  Nice  "}, {"rockBio", "old"}}, "Nice", "Slovensko", std::nullopt},
      {"a number falls back to rockBio", {{"description", 5}, {"rockBio", " Old "}}, "Old", "Slovensko", std::nullopt},
      {"blanks fall back to rockBio", {{"description", "   "}, {"rockBio", "Old"}}, "Old", "Slovensko", std::nullopt},
      {"neither", {{"description", "  "}}, std::nullopt, "Slovensko", std::nullopt},
      {"blank country", {{"country", "  "}}, std::nullopt, "Slovensko", std::nullopt},
      {"country trimmed", {{"country", " Česko "}}, std::nullopt, "Česko", std::nullopt},
      {"region when no location", {{"region", "Bratislava"}}, std::nullopt, "Slovensko", "Bratislava"},
      {"location before region", {{"location", "Nitra"}, {"region", "Bratislava"}}, std::nullopt, "Slovensko", "Nitra"},
  };
  for (const Case& c : cases) {
    const WallEntity w = read(c.data);
    EXPECT_EQ(w.description, c.description) << c.name;
    EXPECT_EQ(w.country, c.country) << c.name;
    EXPECT_EQ(w.location, c.location) << c.name;
  }
  // Setting the field directly goes round fromMap, which shows that toMap trims by itself.
  WallEntity w = read({});
  w.country = QStringLiteral("  Polska ");
  EXPECT_EQ(w.toMap().value("country"), Value("Polska"));
}

TEST(WallEntityTest, FlagsHoursPlacesAndCountsReadTolerantly) {
  // The text "true" does not hide a wall and a time given as text is no visibleSince, yet the text
  // "12" is accepted as a count.
  const WallEntity w = read({{"hidden", "true"},
                             {"openingHours", Map{{"Pondelok", "16-22"}, {"Utorok", Value()}, {"Streda", 9}}},
                             {"placeId", "none"},
                             {"problemCount", "12"},
                             {"visibleSince", "2026-01-01T00:00:00Z"}});
  EXPECT_FALSE(w.hidden);
  EXPECT_FALSE(w.visibleSince);
  EXPECT_EQ(w.openingHours.value("Pondelok"), "16-22");
  EXPECT_EQ(w.openingHours.value("Utorok"), "");
  // value() also gives an empty string for a missing key, so contains is what proves that the null
  // day was kept.
  EXPECT_TRUE(w.openingHours.contains("Utorok"));
  EXPECT_EQ(w.openingHours.value("Streda"), "9");
  // The word "none" in placeId is a marker: it turns the Google photos off and names no place, but
  // it must survive toMap or the choice would be lost at the next save.
  EXPECT_TRUE(w.googlePhotosOff());
  EXPECT_EQ(w.linkedPlaceId(), std::nullopt);
  EXPECT_EQ(w.toMap().value("placeId"), Value("none"));
  EXPECT_EQ(w.routeCount, 12);

  EXPECT_EQ(read({{"googlePlaceId", "ChIJabc"}}).linkedPlaceId(), "ChIJabc");
  EXPECT_EQ(read({{"placeId", "  "}}).linkedPlaceId(), std::nullopt);
  EXPECT_TRUE(read({{"hidden", true}}).hidden);
  // problemCount counts only while routeCount is absent: 3 wins over 9.
  EXPECT_EQ(read({{"routeCount", 3}, {"problemCount", 9}}).routeCount, 3);
  EXPECT_FALSE(read({}).toMap().contains("placeId"));
}

TEST(WallEntityTest, CreationTimeAndItsRoundTrip) {
  const Timestamp stored = Timestamp::fromMicros(1'767'225'600'123'456);
  const WallEntity w = read({{"createdAt", stored}});
  // QDateTime holds milliseconds, so the last three digits, 456, are lost on the way. Dividing
  // both sides by 1000 compares what can survive.
  EXPECT_EQ(w.toMap().value("createdAt").toTimestamp().micros / 1000, stored.micros / 1000);
  EXPECT_EQ(read({{"createdAt", "2026-02-03T04:05:06Z"}}).createdAt,
            QDateTime(QDate(2026, 2, 3), QTime(4, 5, 6), Qt::UTC));
  // Unreadable or missing: the current time, so two reads can differ.
  EXPECT_EQ(read({{"createdAt", "yesterday"}}).createdAt, kNow);
  EXPECT_EQ(read({{"createdAt", 5}}).createdAt, kNow);
  EXPECT_NE(WallEntity::fromMap("w", {}, kNow).createdAt, WallEntity::fromMap("w", {}, kNow.addSecs(1)).createdAt);
}

TEST(WallEntityTest, CoverPhotoAndCandidates) {
  // photoUrls keeps its empty entry, but the cover skips it. "b.jpg" stands both in the list and
  // as the main picture and is offered once, with the automatic picture last.
  WallEntity w = read({{"photoUrls", Array{"", "b.jpg"}}, {"imageUrl", "b.jpg"}, {"autoImageUrl", "auto.jpg"}});
  EXPECT_EQ(w.coverPhotoUrl(), "b.jpg");
  EXPECT_EQ(w.coverPhotoCandidates(), QStringList({"b.jpg", "auto.jpg"}));
  // The community picture goes before the wall's own photos.
  w.communityImageUrl = QStringLiteral("c.jpg");
  EXPECT_EQ(w.coverPhotoUrl(), "c.jpg");
  EXPECT_EQ(read({{"autoImageUrl", "auto.jpg"}}).coverPhotoUrl(), "auto.jpg");
  EXPECT_EQ(read({}).coverPhotoUrl(), std::nullopt);
  // toMap takes the first photo as the main picture when none is held.
  EXPECT_EQ(read({{"photoUrls", Array{"x.jpg"}}}).toMap().value("imageUrl"), Value("x.jpg"));
}

TEST(WallEntityTest, SectorsAndTheirCovers) {
  // Two of the five entries survive: a missing id, an empty id and a text in place of a map are
  // dropped. The numeric id 7 becomes "7", which lets it match the text key in sectorCommunity.
  const WallEntity w = read({{"sectors", Array{Map{{"name", "No id"}}, Map{{"id", ""}, {"name", "Empty"}},
                                               Map{{"id", 7}, {"name", "Seven"}, {"imageUrl", "  s7.jpg "}},
                                               Map{{"id", "a"}, {"name", Value()}}, "not a map"}},
                             {"sectorCovers", Map{{"a", " cover-a "}, {"b", "  "}}},
                             {"sectorCommunity", Map{{"7", "community-7"}}}});
  ASSERT_EQ(w.sectors.size(), 2);
  EXPECT_EQ(w.sectors[0].id, "7");
  EXPECT_EQ(w.sectors[0].imageUrl, "s7.jpg");
  EXPECT_EQ(w.sectors[1].name, "");
  // The community cover wins over the sector's own "s7.jpg". Sector "a" has neither, so its
  // trimmed entry in sectorCovers is used.
  EXPECT_EQ(w.sectorCoverUrl(w.sectors[0]), "community-7");
  EXPECT_EQ(w.sectorCoverUrl(w.sectors[1]), "cover-a");
  EXPECT_FALSE(w.sectorCovers.contains("b"));
  // The result points into the wall's own list, so it must not be used after the wall is gone.
  EXPECT_EQ(w.sectorById(QStringLiteral("a")), &w.sectors[1]);
  EXPECT_EQ(w.sectorById(std::nullopt), nullptr);
  EXPECT_EQ(read({{"rock", "  žula"}}).rock, "Žula");
}

TEST(WallEntityTest, DeletionRequestStatus) {
  // An empty or missing status counts as pending.
  EXPECT_TRUE(DeletionRequest::fromMap("w1", {{"status", ""}}).isPending());
  EXPECT_TRUE(DeletionRequest::fromMap("w1", {}).isPending());
  EXPECT_TRUE(DeletionRequest::fromMap("w1", {{"status", "rejected"}}).isRejected());
  // The document's id decides which wall is meant, even when the stored wallId says otherwise.
  EXPECT_EQ(DeletionRequest::fromMap("w1", {{"wallId", "other"}}).wallId, "w1");
}

}  // namespace
}  // namespace dorv::walls
