// Decoding and encoding competitions and their boulders: the defaults, clamps and flags of every
// field, the derived times (planned end, the ranking freeze) and the draft checklist.
#include <gtest/gtest.h>

#include "features/competitions/domain/competition_entity.h"
#include "platform/docdb/timestamp.h"

namespace dorv::competitions {
namespace {

using platform::docdb::Array;
using platform::docdb::Timestamp;

// The entity tests pass this one fixed instant to every decode, so a fallback to "now" can be
// compared exactly instead of within a tolerance.
const QDateTime kNow(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);

// The third argument stands in for an unreadable createdAt, as TimesFollowTheirReadingRules
// checks; the id is the same throughout because no test here depends on it.
CompetitionEntity readComp(const Map& data) { return CompetitionEntity::fromMap(QStringLiteral("c1"), data, kNow); }

TEST(CompetitionEntityTest, FreezeMinutesAreClampedAndWrittenOnlyWhenSet) {
  struct Case {
    Value stored;
    qint64 read;
  };
  // Stored 900 reads as 600 and -5 as 0, the two ends of the range, while the text "45" is parsed
  // to a number. A result of 0 is then left out by toMap, so -5 disappears on the next write
  // rather than being stored as 0.
  const Case cases[] = {{900, 600}, {-5, 0}, {Value(), 0}, {10, 10}, {"45", 45}};
  for (const Case& c : cases) {
    Map data;
    // A null case leaves the key out altogether, so it covers a document that never had the field,
    // not one holding null.
    if (!c.stored.isNull()) data.insert(QStringLiteral("leaderboardFreezeMinutes"), c.stored);
    const CompetitionEntity comp = readComp(data);
    EXPECT_EQ(comp.leaderboardFreezeMinutes, c.read) << c.stored.debugString().toStdString();
    EXPECT_EQ(comp.toMap().contains(QStringLiteral("leaderboardFreezeMinutes")), c.read > 0);
  }
}

TEST(CompetitionEntityTest, StatusIsReadByItsExactName) {
  // The lookup is case-sensitive and does not take numbers as positions: "Running", the unknown
  // "paused", a null and 3 all end as scheduled. An unreadable status therefore never makes a
  // competition look started.
  const std::pair<Value, CompetitionStatus> cases[] = {
      {"running", CompetitionStatus::running},   {"finished", CompetitionStatus::finished},
      {"migrated", CompetitionStatus::migrated}, {"paused", CompetitionStatus::scheduled},
      {"Running", CompetitionStatus::scheduled}, {Value(), CompetitionStatus::scheduled},
      {3, CompetitionStatus::scheduled}};
  for (const auto& [stored, status] : cases)
    EXPECT_EQ(readComp({{"status", stored}}).status, status) << stored.debugString().toStdString();
}

// Two reading rules live side by side. The switches showLiveLeaderboard (on when missing) and
// isHiddenFromWalls (off when missing) also accept numbers or text in any case, as 0, "FALSE" and
// "True" show. The flags in the loop accept a stored boolean alone, so the text "true" leaves them
// off.
TEST(CompetitionEntityTest, FlagsAreTrueOnlyForTheStoredBooleanButSwitchesReadTolerantly) {
  EXPECT_TRUE(readComp({}).showLiveLeaderboard);
  EXPECT_FALSE(readComp({{"showLiveLeaderboard", 0}}).showLiveLeaderboard);
  EXPECT_FALSE(readComp({{"showLiveLeaderboard", "FALSE"}}).showLiveLeaderboard);
  EXPECT_TRUE(readComp({{"isHiddenFromWalls", "True"}}).isHiddenFromWalls);
  EXPECT_FALSE(readComp({}).isHiddenFromWalls);
  for (const char* key : {"draft", "overtime", "showGrades", "showDescription", "showTags", "showAuthors", "showMap",
                          "mapFromWall", "coverFromWall"}) {
    const CompetitionEntity asText = readComp({{key, "true"}});
    const CompetitionEntity asBool = readComp({{key, true}});
    // The last return catches every key without a branch of its own. A key added to the list above
    // needs a branch here too, or the loop would look at coverFromWall in its place.
    const auto flag = [key](const CompetitionEntity& c) {
      const QString k = QString::fromLatin1(key);
      if (k == "draft") return c.draft;
      if (k == "overtime") return c.overtime;
      if (k == "showGrades") return c.showGrades;
      if (k == "showDescription") return c.showDescription;
      if (k == "showTags") return c.showTags;
      if (k == "showAuthors") return c.showAuthors;
      if (k == "showMap") return c.showMap;
      if (k == "mapFromWall") return c.mapFromWall;
      return c.coverFromWall;
    };
    EXPECT_FALSE(flag(asText)) << key;
    EXPECT_TRUE(flag(asBool)) << key;
  }
}

// A document without scoringVersion reads as version 1, which is why the first case keeps its hash
// through a round trip. With version 2 the hash is dropped on writing, even though it was in the
// stored data.
TEST(CompetitionEntityTest, TheOlderJoinHashIsWrittenOnlyBelowScoringVersionTwo) {
  const CompetitionEntity older = readComp({{"climberPasswordHash", "abc"}});
  EXPECT_EQ(older.scoringVersion, 1);
  EXPECT_EQ(older.toMap().value(QStringLiteral("climberPasswordHash")), Value("abc"));
  const CompetitionEntity newer = readComp({{"climberPasswordHash", "abc"}, {"scoringVersion", 2}});
  EXPECT_FALSE(newer.toMap().contains(QStringLiteral("climberPasswordHash")));
}

TEST(CompetitionEntityTest, TimesFollowTheirReadingRules) {
  const QDateTime at(QDate(2026, 2, 1), QTime(9, 30), Qt::UTC);
  // A bare number is not taken as a time, however plausible it looks. What follows depends on the
  // field: the optional startedAt stays empty, while createdAt must hold something and takes kNow.
  EXPECT_FALSE(readComp({{"startedAt", 1700000000}}).startedAt);
  EXPECT_EQ(readComp({{"createdAt", 1700000000}}).createdAt, kNow);
  EXPECT_EQ(readComp({{"createdAt", "not a date"}}).createdAt, kNow);
  EXPECT_EQ(readComp({{"startedAt", Timestamp::fromDateTime(at)}}).startedAt, at);
  EXPECT_EQ(readComp({{"startedAt", "2026-02-01T09:30:00Z"}}).startedAt, at);
  EXPECT_FALSE(readComp({{"startedAt", "soon"}}).startedAt);
  const Map written = readComp({{"startedAt", Timestamp::fromDateTime(at)}}).toMap();
  EXPECT_EQ(written.value(QStringLiteral("startedAt")), Value(Timestamp::fromDateTime(at)));
  EXPECT_TRUE(written.value(QStringLiteral("finishedAt")).isNull());
  // Off flags and empty co-author lists are omitted from the written map, so a reader has to treat
  // a missing key as false or empty.
  EXPECT_FALSE(written.contains(QStringLiteral("overtime")));
  EXPECT_FALSE(written.contains(QStringLiteral("coAuthorIds")));
}

TEST(CompetitionEntityTest, PlannedEndNeedsAStartAndALength) {
  const QDateTime start(QDate(2026, 3, 1), QTime(16, 0), Qt::UTC);
  const Value started = Timestamp::fromDateTime(start);
  EXPECT_FALSE(readComp({{"durationMinutes", 60}}).plannedEndAt());
  EXPECT_FALSE(readComp({{"startedAt", started}}).plannedEndAt());
  // Zero is a real length and gives an end equal to the start; only a missing length means there
  // is no planned end.
  EXPECT_EQ(readComp({{"startedAt", started}, {"durationMinutes", 0}}).plannedEndAt(), start);
  EXPECT_EQ(readComp({{"startedAt", started}, {"durationMinutes", 120}}).plannedEndAt(), start.addSecs(7200));
}

TEST(CompetitionEntityTest, TheRankingFreezesTenMinutesBeforeThePlannedEnd) {
  const QDateTime start(QDate(2026, 3, 1), QTime(16, 0), Qt::UTC);  // planned end 18:00
  const Map running = {{"status", "running"},
                       {"startedAt", Timestamp::fromDateTime(start)},
                       {"durationMinutes", 120},
                       {"leaderboardFreezeMinutes", 10}};
  const QDateTime before(QDate(2026, 3, 1), QTime(17, 49, 59), Qt::UTC);
  const QDateTime from(QDate(2026, 3, 1), QTime(17, 50, 0), Qt::UTC);
  struct Case {
    const char* name;
    Map changes;
    QDateTime now;
    bool frozen;
  };
  // The end at 18:00 minus 10 minutes puts the freeze at 17:50:00, and that second already counts
  // as frozen. In the paused cases pausedAt replaces the asking time: a pause at 17:49:59 is still
  // open when asked at 18:00, and one at 17:50 is frozen even when asked at 16:00.
  const Case cases[] = {
      {"at 17:49:59", {}, before, false},
      {"at 17:50:00", {}, from, true},
      {"long after", {}, from.addSecs(3600), true},
      {"paused before the freeze, asked later",
       {{"pausedAt", Timestamp::fromDateTime(before)}},
       from.addSecs(600),
       false},
      {"paused in the freeze, asked earlier", {{"pausedAt", Timestamp::fromDateTime(from)}}, start, true},
      {"finished", {{"status", "finished"}}, from, false},
      {"no freeze", {{"leaderboardFreezeMinutes", 0}}, from, false},
      {"no time limit", {{"durationMinutes", Value()}}, from, false},
  };
  for (const Case& c : cases) {
    // Each case starts from a fresh copy, and inserting an existing key replaces its value. The
    // null durationMinutes thus removes the time limit, and with it the planned end that the
    // freeze is counted from.
    Map data = running;
    for (auto it = c.changes.constBegin(); it != c.changes.constEnd(); ++it) data.insert(it.key(), it.value());
    EXPECT_EQ(readComp(data).rankingFrozenAt(c.now), c.frozen) << c.name;
  }
}

TEST(CompetitionEntityTest, OrganizersAreTheCreatorAndTheCoAuthors) {
  const CompetitionEntity comp = readComp({{"creatorId", "u1"}, {"coAuthorIds", Array{"u2", ""}}});
  EXPECT_TRUE(comp.isOrganizer(QStringLiteral("u1")));
  EXPECT_TRUE(comp.isOrganizer(QStringLiteral("u2")));
  EXPECT_FALSE(comp.isOrganizer(QStringLiteral("u3")));
  EXPECT_EQ(comp.coAuthorIds, QStringList{QStringLiteral("u2")});
  // A competition without a creator must not match a user without an id; a plain comparison of two
  // empty strings would make that user an organizer. The empty co-author entry above is dropped on
  // reading for the same effect.
  EXPECT_FALSE(readComp({}).isOrganizer(QString()));
}

TEST(CompetitionEntityTest, WallIdFallsBackToTheOlderKeyAndCopyKeepsTheRest) {
  EXPECT_EQ(readComp({{"routesWallId", "w2"}}).wallId(), QStringLiteral("w2"));
  // When both keys are stored, linkedWallId wins over routesWallId.
  EXPECT_EQ(readComp({{"routesWallId", "w2"}, {"linkedWallId", "w1"}}).wallId(), QStringLiteral("w1"));
  const CompetitionEntity comp = readComp({{"name", "Cup"}, {"plannedBoulders", 8}});
  // Passing nullopt means "keep the planned count", not "clear it".
  EXPECT_EQ(comp.copyWith(std::nullopt).plannedBoulders, 8);
  EXPECT_EQ(comp.copyWith(12).plannedBoulders, 12);
  EXPECT_EQ(comp.copyWith(12).name, QStringLiteral("Cup"));
}

TEST(CompetitionBoulderTest, OutlinesCountOnlyWithSixReadableNumbers) {
  struct Case {
    const char* name;
    Value outline;
    std::optional<QList<double>> read;
  };
  // Bad input drops the outline whole instead of being trimmed to its readable part: seven of the
  // eight entries in the second case are numbers, yet nothing is read. Texts may use a decimal
  // comma or surrounding spaces, so "0,25" gives 0.25.
  const Case cases[] = {
      {"five numbers", Array{0.1, 0.2, 0.3, 0.4, 0.5}, std::nullopt},
      {"eight with an x", Array{0.1, 0.2, 0.3, 0.4, 0.5, "x", 0.7, 0.8}, std::nullopt},
      {"comma texts", Array{"0,25", " 0.5 ", 1, 0, 0.75, "1"}, QList<double>{0.25, 0.5, 1, 0, 0.75, 1}},
      {"not a list", "0.1,0.2", std::nullopt},
  };
  for (const Case& c : cases) {
    const CompetitionBoulderPoint p = CompetitionBoulderPoint::fromMap({{"outline", c.outline}});
    EXPECT_EQ(p.outline, c.read) << c.name;
    EXPECT_EQ(p.toMap().contains(QStringLiteral("outline")), c.read.has_value()) << c.name;
  }
  // A blank type counts as missing and gets the default, like the absent size and x.
  const CompetitionBoulderPoint bare = CompetitionBoulderPoint::fromMap({{"type", " "}});
  EXPECT_EQ(bare.type, QStringLiteral("movement"));
  EXPECT_EQ(bare.size, QStringLiteral("medium"));
  EXPECT_EQ(bare.x, 0);
}

TEST(CompetitionBoulderTest, EmptyTagsAndDescriptionAreLeftOut) {
  const CompetitionBoulder b = CompetitionBoulder::fromMap(
      QStringLiteral("b1"), {{"points", Array{Map{{"x", 0.5}}, "junk"}}, {"grade", "  "}, {"tags", Array{}}}, kNow);
  // The "junk" entry is not a map and is skipped without failing the boulder, leaving one point.
  EXPECT_EQ(b.points.size(), 1);
  EXPECT_FALSE(b.grade);
  const Map m = b.toMap();
  EXPECT_FALSE(m.contains(QStringLiteral("tags")));
  EXPECT_FALSE(m.contains(QStringLiteral("description")));
  EXPECT_FALSE(m.contains(QStringLiteral("creatorId")));
  // Unlike the competition, a boulder writes its co-author list even when empty, and a missing
  // grade is written as an explicit null.
  EXPECT_TRUE(m.contains(QStringLiteral("coAuthorIds")));
  EXPECT_TRUE(m.value(QStringLiteral("grade")).isNull());
  EXPECT_EQ(b.copyWith({QStringLiteral("p.jpg")}).photoUrls, QStringList{QStringLiteral("p.jpg")});
}

TEST(CompMissingTest, ListsWhatADraftLacksInOrder) {
  const CompetitionEntity empty = readComp({});
  // The lists are compared in order, so reordering the checks in compMissing breaks this test. The
  // arguments after the entity are the number of boulders present and whether a password is set.
  EXPECT_EQ(compMissing(empty, 0, false),
            (QList<CompMissing>{CompMissing::name, CompMissing::location, CompMissing::cover, CompMissing::password,
                                CompMissing::boulders}));
  const CompetitionEntity ready = readComp({{"name", "Cup"}, {"location", "Gym"}, {"photoUrl", "https://x/p.jpg"}});
  EXPECT_TRUE(compMissing(ready, 1, true).isEmpty());
  // A planned count of 0 sets no target, so one boulder is enough; with 20 planned, 19 still
  // leaves boulders on the list.
  EXPECT_TRUE(compMissing(ready.copyWith(0), 1, true).isEmpty());
  EXPECT_EQ(compMissing(ready.copyWith(20), 19, true), QList<CompMissing>{CompMissing::boulders});
}

}  // namespace
}  // namespace dorv::competitions
