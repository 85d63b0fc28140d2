// The rules behind the route's community card, its grade window, the grade chart and the sends
// list: opinion scores, the statistics of a route's sends, the backend's vote tally, when a grade
// may still change, the chart's rows in either scale, and the order and labels of the sends.
#include <gtest/gtest.h>

#include "core/localization/app_localizations_x.h"
#include "features/ascents/presentation/widgets/grade_frequency_chart.h"
#include "features/routes/presentation/screens/route_sends_screen.h"
#include "features/routes/presentation/widgets/route_community_stats_card.h"
#include "features/routes/presentation/widgets/tappable_grade.h"
#include "l10n/app_localizations.h"
#include "tests/support/scoped_language.h"

namespace dorv::routes {
namespace {
using ascents::GradeFrequencyChart;

using platform::docdb::Array;
using platform::docdb::Map;

// Feeds small tables of inputs to the pure functions behind the route's community views and
// compares each result with a value worked out by hand. Each test keeps its own local Case table
// and loops over it, streaming the case name or opinion so that a failed row can be told from its
// neighbours. The tests share no state, and times are fixed UTC instants instead of the clock, so
// their order and the day they run do not matter. This helper builds sends for the statistics
// test, where an opinion of nullopt means the climber gave none.
RouteStat sendWith(qint64 attempts, std::optional<QString> opinion = std::nullopt) {
  RouteStat s;
  s.sent = true;
  s.attempts = attempts;
  s.difficultyOpinion = std::move(opinion);
  return s;
}

// No score and a score of 0 are different results: "ok" is a vote of 0, while an empty, blank or
// unknown text is no vote. The mixed rows require trimming, case folding beyond ASCII (Ľ, Š, Ť, Ž)
// and acceptance with or without diacritics. The text "1" is not read as a number.
TEST(DifficultyOpinion, EnglishAndTheOlderSlovakFormsInAnyCase) {
  struct Case {
    std::optional<QString> opinion;
    std::optional<int> score;
  } cases[] = {
      {std::nullopt, std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"easier", -1},
      {" Lahsie ", -1},
      {"ĽAHŠIE", -1},
      {"ok", 0},
      {"Akurat", 0},
      {"akurát", 0},
      {"harder", 1},
      {"tazsie", 1},
      {"Ťažšie", 1},
      {"medium", std::nullopt},
      {"1", std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(difficultyOpinionToScore(c.opinion), c.score) << c.opinion.value_or("<none>").toStdString();
}

// A send with 0 attempts counts as a flash, and its 0 also goes into the average. Attempts 0, 0, 1
// and 3 give 2 flashes of 4, so 50 percent, and an average of 4 / 4 = "1.0".
TEST(CommunityStats, FlashRateAverageAttemptsAndTheOpinionAverage) {
  // The exact-half row has attempts 1, 1, 1 and 2, so 5 / 4 = 1.25, which must become "1.3";
  // rounding half to even would print "1.2". For opinions, harder, ok and ťažšie score 1, 0 and 1,
  // so the average is 2 / 3 over 3 votes. "medium" adds neither to the sum nor to the votes, which
  // leaves -1 over 1 vote.
  struct Case {
    const char* name;
    QList<RouteStat> sends;
    CommunityStats expected;
  } cases[] = {
      {"no sends", {}, {0, 0, "0", 0, 0}},
      {"two flashes of four", {sendWith(0), sendWith(0), sendWith(1), sendWith(3)}, {4, 50, "1.0", 0, 0}},
      {"an average with a repeating decimal", {sendWith(1), sendWith(2), sendWith(2)}, {3, 0, "1.7", 0, 0}},
      {"one flash of three rounds to 33", {sendWith(0), sendWith(2), sendWith(2)}, {3, 33, "1.3", 0, 0}},
      {"two flashes of three round to 67", {sendWith(0), sendWith(0), sendWith(5)}, {3, 67, "1.7", 0, 0}},
      {"an exact half rounds up", {sendWith(1), sendWith(1), sendWith(1), sendWith(2)}, {4, 0, "1.3", 0, 0}},
      {"opinions in both languages",
       {sendWith(1, "harder"), sendWith(2, "ok"), sendWith(3, "ťažšie")},
       {3, 0, "2.0", 2.0 / 3, 3}},
      {"unknown opinions are no votes",
       {sendWith(0, "medium"), sendWith(0, "easier"), sendWith(0)},
       {3, 100, "0.0", -1, 1}},
  };
  for (const Case& c : cases) {
    const CommunityStats s = communityStatsOf(c.sends);
    EXPECT_EQ(s.climbs, c.expected.climbs) << c.name;
    EXPECT_EQ(s.flashRate, c.expected.flashRate) << c.name;
    EXPECT_EQ(s.averageAttempts, c.expected.averageAttempts) << c.name;
    // The opinion average is a fraction such as 2 / 3, so it is compared with a tolerance; the
    // average of attempts is already rounded text and must match exactly.
    EXPECT_NEAR(s.opinionAverage, c.expected.opinionAverage, 1e-9) << c.name;
    EXPECT_EQ(s.opinionVotes, c.expected.opinionVotes) << c.name;
  }
}

// The expected pair is the average and the number of votes. Each vote is cut before averaging:
// 1.9, -1.7 and 0.4 become 1, -1 and 0, so the average is 0 over 3 votes, where the uncut numbers
// would give 0.2. A text among the votes is skipped, and a missing or wrongly typed field gives
// {0, 0} without dividing by zero.
TEST(GradeVoteTally, TheNumericVotesCutToWholeNumbers) {
  struct Case {
    const char* name;
    Map document;
    GradeVoteTally expected;
  } cases[] = {
      {"two votes and a text", {{"votes", Map{{"a", 1}, {"b", 1}, {"c", "harder"}}}}, {1, 2}},
      {"no votes field", {{"round", 3}}, {0, 0}},
      {"votes that are no map", {{"votes", Array{1, 1}}}, {0, 0}},
      {"an empty map", {{"votes", Map{}}}, {0, 0}},
      {"fractions cut toward zero", {{"votes", Map{{"a", 1.9}, {"b", -1.7}, {"c", 0.4}}}}, {0, 3}},
      {"easier and as graded", {{"votes", Map{{"a", -1}, {"b", 0}}}}, {-0.5, 2}},
  };
  for (const Case& c : cases) EXPECT_EQ(gradeVoteTallyOf(c.document), c.expected) << c.name;
}

// The limit is strict: an age of kGradeWindowMs is closed and one millisecond less is open. A time
// in the future has a negative age, which is below the limit and therefore open. A grade that was
// never set has no window.
TEST(GradeWindow, OpenForLessThanSeventyTwoHoursAndInTheFuture) {
  const QDateTime now(QDate(2026, 6, 1), QTime(12, 0), Qt::UTC);
  struct Case {
    const char* name;
    std::optional<QDateTime> setAt;
    bool open;
  } cases[] = {
      {"never set", std::nullopt, false},
      {"71 hours ago", now.addSecs(-71 * 3600), true},
      {"a millisecond before 72 hours", now.addMSecs(-kGradeWindowMs + 1), true},
      {"exactly 72 hours ago", now.addMSecs(-kGradeWindowMs), false},
      {"73 hours ago", now.addSecs(-73 * 3600), false},
      {"in the future", now.addSecs(5 * 3600), true},
  };
  for (const Case& c : cases) EXPECT_EQ(gradeWindowOpen(c.setAt, now), c.open) << c.name;
}

// Keys that name the same grade in the viewer's scale are added into one row, and each fraction is
// the row's count over the largest row. Unknown grades are dropped before that maximum is taken:
// "?" has 5, yet 6A with 2 + 1 = 3 still gets 1.0. A tiny share is raised to 0.02, as 1 / 100 =
// 0.01 shows.
TEST(GradeFrequencyChartRows, BucketsInTheViewersScaleLowestFirst) {
  using Row = GradeFrequencyChart::Row;
  struct Case {
    const char* name;
    QMap<QString, int> counts;
    core::GradeScale scale;
    QList<Row> rows;
  } cases[] = {
      {"one grade written two ways, unknown left out",
       {{"6A", 2}, {"6a", 1}, {"?", 5}},
       core::GradeScale::font,
       {{"6A", 3, 1.0}}},
      {"only unknown", {{"?", 4}, {" ? ", 1}}, core::GradeScale::font, {}},
      {"nothing", {}, core::GradeScale::font, {}},
      {"a V grade counted under its Font grade",
       {{"V3", 1}, {"6A+", 1}, {"6B", 2}},
       core::GradeScale::font,
       {{"6A", 1, 0.5}, {"6A+", 1, 0.5}, {"6B", 2, 1.0}}},
      {"a Font grade counted under its V grade", {{"6A+", 1}, {"V3", 1}}, core::GradeScale::v, {{"V3", 2, 1.0}}},
      {"a sliver beside a long bar",
       {{"7A", 100}, {"5", 1}},
       core::GradeScale::font,
       {{"5", 1, 0.02}, {"7A", 100, 1.0}}},
  };
  for (const Case& c : cases) {
    const QList<Row> rows = GradeFrequencyChart::rowsFor(c.counts, c.scale);
    // The sizes must agree before the loop indexes both lists by the same i.
    ASSERT_EQ(rows.size(), c.rows.size()) << c.name;
    for (qsizetype i = 0; i < rows.size(); ++i) {
      EXPECT_EQ(rows[i].label, c.rows[i].label) << c.name;
      EXPECT_EQ(rows[i].count, c.rows[i].count) << c.name;
      EXPECT_NEAR(rows[i].fraction, c.rows[i].fraction, 1e-9) << c.name;
    }
  }
}

// Undated sends go last and keep their incoming order, so the sort has to be stable; "b" before
// "a" shows that the uid is not used to break ties.
TEST(RouteSendsOrder, DatedNewestFirstThenTheUndatedInTheirOrder) {
  const auto at = [](int day) { return QDateTime(QDate(2026, 5, day), QTime(9, 0), Qt::UTC); };
  const auto send = [](const char* uid, std::optional<QDateTime> sentAt) {
    RouteStat s;
    s.uid = QString::fromLatin1(uid);
    s.sentAt = sentAt;
    return s;
  };
  struct Case {
    const char* name;
    QList<RouteStat> sends;
    QStringList order;
  } cases[] = {
      {"3 May, 1 May and none",
       {send("first", at(1)), send("none", std::nullopt), send("third", at(3))},
       {"third", "first", "none"}},
      {"two undated keep their order",
       {send("b", std::nullopt), send("a", std::nullopt), send("c", at(2))},
       {"c", "b", "a"}},
      {"nothing", {}, {}},
  };
  for (const Case& c : cases) {
    QStringList order;
    for (const RouteStat& s : RouteSendsScreen::orderSends(c.sends)) order << s.uid;
    EXPECT_EQ(order, c.order) << c.name;
  }
}

// Recognised opinions are matched after trimming and case folding and get the catalogue's word. An
// unknown text comes back exactly as stored, with its spaces: " Medium " stays " Medium ".
TEST(RouteSendsOpinionLabel, TheCataloguesWordOrTheStoredText) {
  // The language has to be set before the texts are looked up and stay set during the loop,
  // because the expected labels are the English ones.
  const ::dorv::test::ScopedLanguage english("en");
  const l10n::AppLocalizations& l = core::l10nOf(nullptr);
  struct Case {
    std::optional<QString> opinion;
    const char* label;
  } cases[] = {
      {std::nullopt, ""},     {"", ""},
      {" Ľahšie ", "Easier"}, {"lahsie", "Easier"},
      {"EASIER", "Easier"},   {"ok", "Spot on"},
      {"akurát", "Spot on"},  {"Akurat ", "Spot on"},
      {"harder", "Harder"},   {"ťažšie", "Harder"},
      {"medium", "medium"},   {" Medium ", " Medium "},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RouteSendsScreen::difficultyLabel(l, c.opinion).toStdString(), c.label)
        << c.opinion.value_or("<none>").toStdString();
}

}  // namespace
}  // namespace dorv::routes
