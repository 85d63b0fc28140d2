/*
 * Checks the text helpers for ages, time windows, route tags and names. The time functions take
 * the current moment as an argument, so the tests measure from the fixed kNow and not from the
 * clock. Expected labels come from the same English localization that the helpers receive, so the
 * tests mostly check which message and number is chosen, not its wording.
 */
#include "core/utils/name_utils.h"
#include "core/utils/route_tag_utils.h"
#include "core/utils/time_ago.h"
#include "l10n/app_localizations_delegate.h"

#include <gtest/gtest.h>

using namespace dorv::core;
using namespace std::chrono_literals;

namespace {

const dorv::l10n::AppLocalizations& en() {
  // Loaded on the first call and kept until the program ends, so the returned reference stays
  // valid.
  static auto l = dorv::l10n::lookupAppLocalizations(dorv::l10n::Locale::parse(QStringLiteral("en")));
  return *l;
}

const QDateTime kNow = QDateTime(QDate(2026, 6, 1), QTime(12, 0), Qt::UTC);

TEST(TimeAgoTest, Boundaries) {
  const auto& t = en();
  struct Case {
    const char* name;
    std::chrono::seconds ago;
    QString label;
  };
  // Units are rounded down, with months of 30 days and years of 365: 364 / 30 gives 12 months and
  // 800 / 365 gives 2 years. A future time reads as now.
  const Case cases[] = {
      {"in the future", -30s, t.timeAgoNow()},
      {"59 s", 59s, t.timeAgoNow()},
      {"60 s", 60s, t.timeAgoMinutes(1)},
      {"59 min 59 s", 3599s, t.timeAgoMinutes(59)},
      {"23 h 59 min", 23h + 59min, t.timeAgoHours(23)},
      {"24 h", 24h, t.timeAgoDays(1)},
      {"29 d", 29 * 24h, t.timeAgoDays(29)},
      {"30 d", 30 * 24h, t.timeAgoMonths(1)},
      {"364 d", 364 * 24h, t.timeAgoMonths(12)},
      {"365 d", 365 * 24h, t.timeAgoYears(1)},
      {"800 d", 800 * 24h, t.timeAgoYears(2)},
  };
  for (const Case& c : cases) EXPECT_EQ(formatTimeAgo(t, kNow.addSecs(-c.ago.count()), kNow), c.label) << c.name;
}

TEST(TimeAgoTest, AddedAgo) {
  const auto& t = en();
  struct Case {
    int days;
    std::optional<QString> label;
  };
  // Weeks start at 7 days and round down, so 55 / 7 gives 7. At 56 days there is no label any
  // more.
  const Case cases[] = {{6, t.timeAgoDays(6)},   {7, t.timeAgoWeeks(1)},  {13, t.timeAgoWeeks(1)},
                        {49, t.timeAgoWeeks(7)}, {55, t.timeAgoWeeks(7)}, {56, std::nullopt}};
  for (const Case& c : cases) EXPECT_EQ(formatAddedAgo(t, kNow.addDays(-c.days), kNow), c.label) << c.days;
  EXPECT_EQ(formatAddedAgo(t, kNow.addSecs(120), kNow), t.timeAgoNow());
}

TEST(AuthorWindowTest, SeventyTwoHours) {
  const auto& t = en();
  // This leaves 30 seconds of the 72 hours. They read as 1 minute, yet 59 min 59 s below reads as
  // 59, so 1 is a minimum and not the result of rounding up.
  const QDateTime almost = kNow.addSecs(-(71 * 3600 + 59 * 60 + 30));
  EXPECT_EQ(hideTimeLeft(almost, kNow), std::chrono::milliseconds(30s));
  EXPECT_EQ(formatTimeLeft(t, *hideTimeLeft(almost, kNow)), t.timeLeftMinutes(1));
  EXPECT_TRUE(canHideAgain(almost, kNow));
  const QDateTime exactly = kNow.addSecs(-72 * 3600);
  // The limit itself is still inside the window with zero left, but hiding again needs time left.
  // One second later there is no value at all.
  EXPECT_EQ(hideTimeLeft(exactly, kNow), std::chrono::milliseconds(0));
  EXPECT_FALSE(canHideAgain(exactly, kNow));
  EXPECT_EQ(hideTimeLeft(exactly.addSecs(-1), kNow), std::nullopt);
  EXPECT_EQ(hideTimeLeft(std::nullopt, kNow), std::nullopt);
  EXPECT_FALSE(canHideAgain(std::nullopt, kNow));
  EXPECT_TRUE(canAuthorDeleteWall(exactly, true, kNow));
  EXPECT_FALSE(canAuthorDeleteWall(exactly, false, kNow));
  EXPECT_EQ(formatTimeLeft(t, 26h + 5min), t.timeLeftDaysHours(1, 2));
  EXPECT_EQ(formatTimeLeft(t, 3h + 12min), t.timeLeftHoursMinutes(3, 12));
  EXPECT_EQ(formatTimeLeft(t, 59min + 59s), t.timeLeftMinutes(59));
}

TEST(AuthorWindowTest, Visibility) {
  EXPECT_TRUE(isVisibleTo(QStringLiteral("a"), false, false, std::nullopt));
  EXPECT_TRUE(isVisibleTo(QStringLiteral("a"), true, true, std::nullopt));
  // With the first flag set and the second clear, only a viewer whose id equals the given one
  // passes.
  EXPECT_TRUE(isVisibleTo(QStringLiteral("a"), true, false, QStringLiteral("a")));
  EXPECT_FALSE(isVisibleTo(QStringLiteral("a"), true, false, QStringLiteral("b")));
  EXPECT_FALSE(isVisibleTo(QString(), true, false, std::nullopt));
  // Two empty ids are equal as strings but must not count as a match.
  EXPECT_FALSE(isVisibleTo(QString(), true, false, QString()));
}

TEST(RouteTagTest, LabelsAndSynonyms) {
  const auto& t = en();
  struct Case {
    QString tag;
    QString label;
  };
  // The lookup ignores case and outer blanks and knows synonyms in several languages. A tag
  // without a known synonym comes back as typed.
  const Case cases[] = {
      {QStringLiteral("Dynamické"), t.tagDynamic()},
      {QStringLiteral("DYNO"), t.tagDynamic()},
      {QStringLiteral("dynamic "), t.tagDynamic()},
      {QStringLiteral("Динамика"), t.tagDynamic()},
      {QStringLiteral("Práca nôh"), t.tagFootwork()},
      {QStringLiteral("práca nôh"), t.tagFootwork()},
      {QStringLiteral("Footwork"), t.tagFootwork()},
      {QStringLiteral("робота ніг"), t.tagFootwork()},
      {QStringLiteral("Travail des pieds"), t.tagFootwork()},
      {QStringLiteral("Previs"), t.tagOverhang()},
      {QStringLiteral("Krawędziówka"), QStringLiteral("Krawędziówka")},
      {QStringLiteral("Fero's line"), QStringLiteral("Fero's line")},
      {QStringLiteral(" ✨ "), t.routeGeneratorTag()},
  };
  for (const Case& c : cases) EXPECT_EQ(RouteTagUtils::localizedLabel(t, c.tag), c.label) << c.tag.toStdString();
}

TEST(RouteTagTest, GeneratorTagsGoLast) {
  // The order within each group is kept, and " ✨ " counts as a generator tag yet keeps its blanks.
  EXPECT_EQ(RouteTagUtils::ordered(
                {QStringLiteral("✨"), QStringLiteral("Crimp"), QStringLiteral(" ✨ "), QStringLiteral("x")}),
            (QStringList{QStringLiteral("Crimp"), QStringLiteral("x"), QStringLiteral("✨"), QStringLiteral(" ✨ ")}));
}

TEST(CapitalizeNameTest, Words) {
  struct Case {
    QString in, out;
  };
  // Only the first letter of each word is raised and the rest stays, so "jÁN" becomes "JÁN" and
  // "o'neil" becomes "O'neil". Runs of blanks and tabs shrink to one space.
  const Case cases[] = {
      {QStringLiteral("  jÁN   de\tla  cruz "), QStringLiteral("JÁN De La Cruz")},
      {QStringLiteral("   "), QString()},
      {QString(), QString()},
      {QStringLiteral("élise o'neil"), QStringLiteral("Élise O'neil")},
      {QStringLiteral("юрий"), QStringLiteral("Юрий")},
  };
  for (const Case& c : cases) EXPECT_EQ(capitalizeName(c.in), c.out) << c.in.toStdString();
}

}  // namespace
