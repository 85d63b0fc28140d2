/*
 * Checks the figures drawn from a climber's route records: sends, attempts, flashes, the average
 * and hardest level, the grade chart's counts and the text of a training duration. Two helpers
 * build the records in memory, one for a sent route and one for a route that was only tried, and
 * the tests hand lists of them straight to the functions and compare the plain results. The table
 * test runs one list after another and names the failing case in its messages.
 */
#include <gtest/gtest.h>

#include "features/users/domain/profile_stats.h"

namespace dorv::users {
namespace {

using platform::docdb::Map;

// Without a grade the originalGrade field is left out of the record altogether, which is not the
// same record as one graded "?".
Map send(int attempts, const char* grade = nullptr) {
  Map m{{"sent", true}, {"attempts", attempts}};
  if (grade) m.insert("originalGrade", grade);
  return m;
}
Map tried(int attempts) { return {{"sent", false}, {"attempts", attempts}}; }

TEST(ProfileStatsTest, CountsSendsAttemptsAndFlashes) {
  // 0 + 2 + 3 + 5 + 1 + 1 = 12 attempts count the two unsent records as well, and 12 over the 4
  // sends gives 3.0. The send with 0 attempts is the one flash, 1 of 4 or 25 percent.
  const ProfileStats s = computeProfileStats({send(0), send(2), send(3), send(5), tried(1), tried(1)});
  EXPECT_EQ(s.sends, 4);
  EXPECT_EQ(s.attempts, 12);
  EXPECT_EQ(s.flashes, 1);
  EXPECT_EQ(s.flashRate, 25);
  EXPECT_EQ(s.averageAttempts, "3.0");
}

TEST(ProfileStatsTest, EdgeCases) {
  Map imported = send(0);
  imported.insert("triesUnknown", true);
  Map importedWithTries = send(4);
  importedWithTries.insert("triesUnknown", true);
  Map olderImport = send(3);  // imported before the flag existed: known by its source
  olderImport.insert("source", "logbook-import");
  Map unknownGrade = send(1, "?");
  unknownGrade.insert("userGrade", "6B");
  struct Case {
    const char* name;
    QList<Map> entries;
    int sends, flashes;
    qint64 attempts;
    std::optional<int> average, hardest;
    QString averageAttempts;
  };
  // The two level rows pin the rounding: 5+ is level 2 and 6A level 3, so (2 + 3) / 2 = 2.5 goes
  // up to 3 and (2 + 2 + 3) / 3 = 2.33 goes down to 2.
  const Case cases[] = {
      {"nothing", {}, 0, 0, 0, std::nullopt, std::nullopt, "0"},
      {"imported send adds no attempts", {importedWithTries}, 1, 0, 0, std::nullopt, std::nullopt, "0.0"},
      {"imported flash", {imported}, 1, 1, 0, std::nullopt, std::nullopt, "0.0"},
      {"an older import adds no attempts either", {olderImport, send(2)}, 2, 0, 2, std::nullopt, std::nullopt, "1.0"},
      {"unknown grade counts as a send but has no level", {unknownGrade}, 1, 0, 1, std::nullopt, std::nullopt, "1.0"},
      {"levels 2 and 3 average 3", {send(1, "5+"), send(1, "6A")}, 2, 0, 2, 3, 3, "1.0"},
      {"levels 2, 2 and 3 average 2", {send(1, "5+"), send(1, "5+"), send(1, "6A")}, 3, 0, 3, 2, 3, "1.0"},
  };
  for (const Case& c : cases) {
    const ProfileStats s = computeProfileStats(c.entries);
    EXPECT_EQ(s.sends, c.sends) << c.name;
    EXPECT_EQ(s.flashes, c.flashes) << c.name;
    EXPECT_EQ(s.attempts, c.attempts) << c.name;
    EXPECT_EQ(s.averageLevel, c.average) << c.name;
    EXPECT_EQ(s.hardestLevel, c.hardest) << c.name;
    EXPECT_EQ(s.averageAttempts, c.averageAttempts) << c.name;
  }
}

TEST(ProfileStatsTest, GradeChartPrefersTheUsersGrade) {
  Map own = send(1, "?");
  own.insert("userGrade", "6B");
  Map empty = send(1, "6A");
  empty.insert("userGrade", "");
  // The last record has no grade at all: it still raises the total to 4 but adds nothing to
  // perGrade.
  const GradeChartCounts counts = gradeChartCounts({own, empty, send(1, "6A"), send(1)});
  EXPECT_EQ(counts.total, 4);
  EXPECT_EQ(counts.perGrade, (QMap<QString, int>{{"6B", 1}, {"6A", 1}}));
}

TEST(ProfileStatsTest, TrainingDuration) {
  // 3725 is 1 × 3600 + 2 × 60 + 5. The hours do not wrap at a day: 400000 is 111 × 3600 + 6 × 60 +
  // 40.
  EXPECT_EQ(formatTrainingDuration(3725), "01:02:05");
  EXPECT_EQ(formatTrainingDuration(400000), "111:06:40");
  EXPECT_EQ(formatTrainingDuration(0), "00:00:00");
}

}  // namespace
}  // namespace dorv::users
