// The home screen's rules that need no view: layout by width, the bell's badge, the greeting's
// first name, the recency window and size of the latest sends query, projects, bold parts, the
// week line, the compact statistics, the getting-started steps, the route card's mark and the
// home texts of the catalogue.
#include <gtest/gtest.h>

#include "features/home/presentation/home_rules.h"
#include "features/home/presentation/home_sends.h"
#include "features/routes/domain/climbing_route.h"
#include "l10n/app_localizations.h"
#include "l10n/app_localizations_delegate.h"
#include "platform/docdb/error.h"
#include "features/home/presentation/home_layout.h"

namespace dorv::home {
namespace {

using platform::docdb::Array;
using platform::docdb::Map;
using routes::RouteStat;

// Checks the home screen's decisions as plain functions: values go in, a label, list, count or
// state comes out, and no widget is built. Rules about age measure from one fixed moment, and the
// records they judge are made by a helper that places them a number of seconds before it, so the
// edges of a window can be hit to the second. Most tests walk a table of cases and name the
// failing one in the message. The last test reads the sentences from the catalogue, language by
// language.
const QDateTime kNow = QDateTime(QDate(2026, 6, 1), QTime(12, 0), Qt::UTC);

// Without secondsAgo the record has neither time. With sentTime false it gets lastTryAt alone,
// which is how a try without a send looks; the default sets both times, even when sent is false.
RouteStat stat(const QString& routeId, qint64 attempts, bool sent, std::optional<qint64> secondsAgo,
               bool sentTime = true) {
  RouteStat s;
  s.uid = QStringLiteral("u");
  s.routeId = routeId;
  s.wallId = QStringLiteral("w");
  s.attempts = attempts;
  s.sent = sent;
  if (secondsAgo) {
    if (sentTime) s.sentAt = kNow.addSecs(-*secondsAgo);
    s.lastTryAt = kNow.addSecs(-*secondsAgo);
  }
  return s;
}

// Keeps the order of the list, so comparing the ids checks sorting as well as filtering.
QStringList ids(const QList<RouteStat>& stats) {
  QStringList out;
  for (const RouteStat& s : stats) out << s.routeId;
  return out;
}

TEST(HomeLayout, ColumnsAndSideMarginsByWidth) {
  struct Case {
    double width;
    int columns;
    double side;
  };
  // The pairs 807/808 and 1203/1204 stand on both sides of a step. The numbers agree with columns
  // of at least 380 px, 16 px apart: 808 less two sides of 16 is 776, which is 380 + 16 + 380. At
  // 3400 the sides grow to 200, leaving 3000 for seven columns. Width 0 still gives one column.
  const Case cases[] = {
      {0, 1, 16}, {360, 1, 16}, {807, 1, 16}, {808, 2, 16}, {1203, 2, 16}, {1204, 3, 16}, {3400, 7, 200},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(homeColumnsFor(c.width), c.columns) << c.width;
    EXPECT_DOUBLE_EQ(homeSideFor(c.width), c.side) << c.width;
  }
}

TEST(HomeRules, BellGreetingAndStatusMark) {
  struct Bell {
    int unread;
    std::optional<QString> label;
  };
  // Zero unread gives no label at all rather than "0", and 99 is the last number written out.
  for (const Bell& b : {Bell{0, std::nullopt}, Bell{1, "1"}, Bell{99, "99"}, Bell{100, "99+"}, Bell{250, "99+"}})
    EXPECT_EQ(bellBadgeLabel(b.unread), b.label) << b.unread;

  struct Greeting {
    const char* name;
    std::optional<QString> profile, user;
    QString expected;
  };
  // The profile's name goes before the user's, and a name of blanks counts as missing, so it falls
  // through to the next source.
  const Greeting greetings[] = {
      {"three words: the first", QString("Anna Mária Nová"), QString("Ann"), "Anna"},
      {"before the profile: the user's first name", std::nullopt, QString("Ada"), "Ada"},
      {"a blank profile name: the user's", QString("   "), QString("Ada"), "Ada"},
      {"neither: the fallback", std::nullopt, std::nullopt, "Climber"},
  };
  for (const Greeting& g : greetings) EXPECT_EQ(greetingFirstName(g.profile, g.user, "Climber"), g.expected) << g.name;

  struct Mark {
    const char* name;
    std::optional<RouteStat> stat;
    RouteFeedStatus expected;
  };
  // A send decides before the attempts do: with sent true, 0 attempts is a flash and 3 a plain
  // send. Attempts matter by themselves when there is no send.
  const Mark marks[] = {
      {"no record", std::nullopt, RouteFeedStatus::none},
      {"a send with 0 attempts is a flash", stat("r", 0, true, 10), RouteFeedStatus::flash},
      {"a send after 3 attempts", stat("r", 3, true, 10), RouteFeedStatus::sent},
      {"attempts and no send", stat("r", 2, false, 10), RouteFeedStatus::tried},
      {"a record without attempts or send", stat("r", 0, false, 10), RouteFeedStatus::none},
  };
  for (const Mark& m : marks) EXPECT_EQ(routeFeedStatusOf(m.stat), m.expected) << m.name;
}

TEST(HomeRules, LatestSendsWindowAndQuerySize) {
  // The limits agree with one and a half times the count, rounded up and capped at 100: 5 gives
  // 7.5 and so 8, 80 would give 120 and stays at 100. The surplus leaves room for records that are
  // dropped after the query.
  for (const auto& [count, limit] :
       {std::pair{5, 8}, std::pair{50, 75}, std::pair{80, 100}, std::pair{1, 2}, std::pair{100, 100}})
    EXPECT_EQ(latestSendsQueryLimit(count), limit) << count;

  // Besides age, a record is dropped for having no send, no route id or no send time. "past" is
  // one second too old for home's window but comes back under the longer one of the full page.
  const QList<RouteStat> stats = {
      stat("edge", 1, true, kHomeSendsWindowSeconds),
      stat("past", 1, true, kHomeSendsWindowSeconds + 1),
      stat("unsent", 1, false, 10),
      stat("", 1, true, 10),
      stat("noTime", 1, true, std::nullopt),
      stat("recent", 0, true, 60),
  };
  EXPECT_EQ(ids(recentSends(stats, kNow, kHomeSendsWindowSeconds)), QStringList({"edge", "recent"}))
      << "exactly at the window's edge stays; order kept";
  EXPECT_EQ(ids(recentSends(stats, kNow, kFullSendsWindowSeconds)), QStringList({"edge", "past", "recent"}));
}

TEST(HomeRules, ProjectsAreTriedUnsentRecentAndByAttempts) {
  const qint64 day = 86'400;
  RouteStat hidden = stat("hidden", 4, false, day);
  hidden.projectHidden = true;
  // The limit is 60 days and excludes its own edge: 59 days stays, 60 goes in spite of its 5
  // attempts. A record without a last try stays, since its age can't be judged. What remains is
  // sorted by attempts: 9, 2, 1.
  const QList<RouteStat> stats = {
      stat("59d", 2, false, 59 * day, false), stat("60d", 5, false, 60 * day, false),
      stat("noTry", 1, false, std::nullopt),  stat("sent", 6, true, day),
      stat("zero", 0, false, day, false),     hidden,
      stat("most", 9, false, day, false),
  };
  EXPECT_EQ(ids(HomeProjectsSection::projectsOf(stats, kNow)), QStringList({"most", "59d", "noTry"}));
}

TEST(HomeRules, EmphasizeMarksTheFirstOccurrencesWithoutOverlap) {
  struct Case {
    const char* name;
    QString text;
    QStringList parts;
    QList<TextSpan> expected;
  };
  // A part is looked for at its first occurrence. If that lies inside text already marked, the
  // part is dropped and not moved to a later match: "Ann" is first found within "Anna", so the
  // later "Ann" stays plain.
  const Case cases[] = {
      {"both parts",
       "Ada flashed Orange!",
       {"Ada", "Orange"},
       {{"Ada", true}, {" flashed ", false}, {"Orange", true}, {"!", false}}},
      {"the route named like the climber: only the first occurrence",
       "Ada sent Ada in 3 tries",
       {"Ada", "Ada"},
       {{"Ada", true}, {" sent Ada in 3 tries", false}}},
      {"overlapping parts: the earlier part wins",
       "Anna sent Ann in 2 tries",
       {"Anna", "Ann"},
       {{"Anna", true}, {" sent Ann in 2 tries", false}}},
      {"a missing part stays plain",
       "¡Bea hizo flash en la ruta X!",
       {"Bea", "Y"},
       {{"¡", false}, {"Bea", true}, {" hizo flash en la ruta X!", false}}},
      {"empty parts are skipped", "Bea flashed !", {"Bea", ""}, {{"Bea", true}, {" flashed !", false}}},
  };
  for (const Case& c : cases) EXPECT_EQ(emphasize(c.text, c.parts), c.expected) << c.name;
  // The text is escaped span by span, so a name holding "<b>" shows as typed and the bold tags
  // come from the span's flag alone.
  EXPECT_EQ(spansToHtml({{"<b>", true}, {" & x", false}}), "<b>&lt;b&gt;</b> &amp; x");
  EXPECT_EQ(firstWordOr("  Bea \t Nováková ", "Climber"), "Bea");
  EXPECT_EQ(firstWordOr(" \n ", "Climber"), "Climber");
}

TEST(HomeRules, WeekLineStatisticsAndGettingStarted) {
  const qint64 hour = 3600;
  // "d" is a send without a time and can't be placed in a week. "a" and "c" remain: two sends, of
  // which "a" with 0 attempts is the one flash.
  const QList<RouteStat> sends = {
      stat("a", 0, true, 6 * 24 * hour + 23 * hour),
      stat("b", 2, true, 7 * 24 * hour + 1),
      stat("c", 3, true, 60),
      stat("d", 1, true, std::nullopt),
  };
  EXPECT_EQ(weekSummaryOf(sends, kNow), (WeekSummary{2, 1})) << "6 d 23 h counts, 7 d + 1 s does not";

  // With triesUnknown the stored 7 is not added up, and the send is no flash either, although its
  // attempts show as 0.
  RouteStat imported = stat("imported", 7, true, 10);
  imported.triesUnknown = true;
  EXPECT_EQ(compactStatsOf({imported}, {imported}), (CompactStatValues{1, 0, 0})) << "tries unknown: 0 attempts";
  // The first list holds the sends, the second all records: 2 sends, 0 + 2 + 4 = 6 attempts
  // including the unsent "z", and 1 flash.
  EXPECT_EQ(compactStatsOf({stat("x", 0, true, 1), stat("y", 2, true, 1)},
                           {stat("x", 0, true, 1), stat("y", 2, true, 1), stat("z", 4, false, 1)}),
            (CompactStatValues{2, 6, 1}));

  struct Steps {
    const char* name;
    int walls, stats, routes;
    bool generator;
    int done;
  };
  // The third step is done by a route of one's own or by opening the generator, which is why the
  // last case reaches 3 with no routes.
  const Steps steps[] = {
      {"a new user: 0 of 3", 0, 0, 0, false, 0},
      {"the generator opened: 1 of 3", 0, 0, 0, true, 1},
      {"a route made without the generator", 0, 0, 1, false, 1},
      {"all three", 2, 5, 0, true, 3},
  };
  for (const Steps& s : steps)
    EXPECT_EQ(startStepsOf(s.walls, s.stats, s.routes, s.generator).done(), s.done) << s.name;
}

TEST(HomeRules, ThumbnailPictureAndPoints) {
  const Map hold0{{"x", 0.2}, {"y", 0.3}, {"photoIndex", 0}};
  const Map hold1{{"x", 0.2}, {"y", 0.3}, {"photoIndex", 1}};
  // Four entries go in and two come out: a hold without photoIndex counts for photo 0, hold1 lies
  // on photo 1, and the string is no hold.
  EXPECT_EQ(firstPhotoPoints(Array{hold0, hold1, "junk", Map{{"x", 0.5}}}).size(), 2) << "holds of photo 0 only";
  EXPECT_TRUE(firstPhotoPoints("not a list").isEmpty());
  struct Case {
    const char* name;
    Map route;
    std::optional<QString> expected;
  };
  // Holds are placed by coordinates on the route's own photo, so a hold on photo 0 rules out the
  // community picture. hold1 lies on another photo and does not. An empty imageUrls falls back to
  // imageUrl, and a blank address counts as none.
  const Case cases[] = {
      {"the community photo without holds on the first photo",
       {{"communityPhotoUrl", "c.jpg"}, {"imageUrls", Array{"a.jpg"}}, {"points", Array{hold1}}},
       QString("c.jpg")},
      {"holds on the first photo: the route photo",
       {{"communityPhotoUrl", "c.jpg"}, {"imageUrls", Array{"a.jpg"}}, {"points", Array{hold0}}},
       QString("a.jpg")},
      {"the single image field", {{"imageUrl", "s.jpg"}, {"imageUrls", Array{}}}, QString("s.jpg")},
      {"nothing", {{"communityPhotoUrl", "  "}}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(routeThumbPicture(c.route), c.expected) << c.name;
  // The parent is the document that owns the subcollection; a document at the top level has none
  // and gives an empty id.
  EXPECT_EQ(parentDocumentId("walls/w1/routes/r1"), "w1");
  EXPECT_EQ(parentDocumentId("routes/r1"), "");
  // A refusal must be told from a failed connection, although both arrive as a DocdbError; the
  // code makes the difference.
  EXPECT_TRUE(isPermissionDenied(
      std::make_exception_ptr(platform::docdb::DocdbError(platform::docdb::ErrorCode::PermissionDenied, "no"))));
  EXPECT_FALSE(isPermissionDenied(
      std::make_exception_ptr(platform::docdb::DocdbError(platform::docdb::ErrorCode::Unavailable, "offline"))));
}

TEST(HomeTexts, SendSentencesAndPluralsInEveryLanguage) {
  struct Case {
    const char* language;
    QString tries2;
    QString weekFive;
  };
  // 2 and 5 take different plural forms in the Slavic languages, as in Czech "2 pokusy" but "5
  // přelezů", so the table reaches both forms there.
  const Case cases[] = {
      {"en", "Ada sent Orange in 2 tries", "This week 5 sends"},
      {"cs", "Ada přelezl cestu Orange na 2 pokusy", "Tento týden 5 přelezů"},
      {"sk", "Ada preliezol cestu Orange na 2 pokusy", "Tento týždeň 5 prelezov"},
      {"pl", "Ada przeszedł trasę Orange w 2 próbach", "W tym tygodniu 5 przejść"},
      {"ru", "Ada пролез маршрут Orange за 2 попытки", "На этой неделе 5 пролазов"},
      {"uk", "Ada проліз маршрут Orange за 2 спроби", "Цього тижня 5 пролазів"},
      {"es", "Ada encadenó la ruta Orange en 2 intentos", "Esta semana 5 encadenes"},
      {"fr", "Ada a enchaîné la voie Orange en 2 essais", "Cette semaine 5 réussites"},
  };
  for (const Case& c : cases) {
    const auto l = l10n::lookupAppLocalizations(l10n::Locale::fromSubtags(c.language));
    EXPECT_EQ(l->homeSendTries(2, "Ada", "Orange"), c.tries2) << c.language;
    EXPECT_EQ(l->homeWeekSends(5), c.weekFive) << c.language;
    // Both names stand unchanged in the sentence, so the card can mark them.
    for (const QString& sentence : {l->homeSendFlash("Ada", "Orange"), l->homeSendTries(3, "Ada", "Orange")}) {
      EXPECT_TRUE(sentence.contains("Ada") && sentence.contains("Orange"))
          << c.language << ": " << sentence.toStdString();
    }
    // An empty route name must still replace its placeholder; a leftover brace would show in the
    // sentence.
    EXPECT_FALSE(l->homeSendFlash("Ada", "").contains("{")) << c.language;
  }
  // English needs the singular checked apart, since the table above uses 2 and 5.
  const auto en = l10n::lookupAppLocalizations(l10n::Locale::fromSubtags("en"));
  EXPECT_EQ(en->homeSendFlash("Ada", "Orange"), "Ada flashed Orange!");
  EXPECT_EQ(en->startProgress(1, 3), "1 of 3");
  EXPECT_EQ(en->homeProjectTries(1), "1 try");
  EXPECT_EQ(en->homeWeekFlashes(1), "1 flash");
}

}  // namespace
}  // namespace dorv::home
