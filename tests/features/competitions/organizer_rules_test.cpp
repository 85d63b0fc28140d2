// The organizers' rules without a view: web addresses and their encoding, the password checks,
// the full-screen code size, the panel's and the home card's lists, the prepared mail, the
// missing-items sentence of a draft and the migration confirmation in every language.
#include <gtest/gtest.h>

#include <QTimeZone>
#include <QUrl>

#include "core/config/app_hosts.h"
#include "core/utils/dorv_link.h"
#include "features/auth/domain/app_user.h"
#include "features/competitions/domain/organizer_rules.h"
#include "features/competitions/presentation/organizer/comp_draft_widgets.h"
#include "features/competitions/presentation/organizer/organizer_access_sheet.h"
#include "l10n/app_localizations.h"
#include "l10n/app_localizations_delegate.h"

namespace dorv::competitions {
namespace {

// The result is used without a null check by the callers, so `language` has to be a code the
// lookup knows. Each call looks the catalogue up afresh, and tests that need it more than once
// keep the shared pointer.
std::shared_ptr<const l10n::AppLocalizations> catalogue(const char* language) {
  return l10n::lookupAppLocalizations(l10n::Locale::parse(QString::fromLatin1(language)));
}

TEST(OrganizerRulesTest, AddressesEncodeEveryInsertedValue) {
  const QString link = QStringLiteral("https://") + core::AppConfig::linkHost();
  const QString web = QStringLiteral("https://") + core::AppConfig::webHost();
  // Join addresses are expected on the link host, board and console addresses on the web host. If
  // the configuration gave both the same value, the checks below could not tell a swapped host
  // from a right one, so the test stops here.
  ASSERT_NE(link, web);
  struct Case {
    QString id, password, join;
  };
  // The dot between id and password is plain text, and a dot inside the password stays plain too,
  // as in "c1.%C5%BE.ok", so only the first dot after a dotless id separates the two. Other
  // reserved characters become percent-coded UTF-8: ž is U+017E, two bytes, C5 BE. The percent
  // sign itself has to be coded, or "100%" would end in a broken escape.
  const Case cases[] = {
      {"c1", "abc", "/comp/c1.abc"},
      {"c1", "a b", "/comp/c1.a%20b"},
      {"c1", "a/b", "/comp/c1.a%2Fb"},
      {"c1", "a#b", "/comp/c1.a%23b"},
      {"c1", "a?b", "/comp/c1.a%3Fb"},
      {"c1", "100%", "/comp/c1.100%25"},
      {"c1", QStringLiteral("ž.ok"), "/comp/c1.%C5%BE.ok"},
      {"c1", "-_.!~*'()", "/comp/c1.-_.!~*'()"},
      {"a b/#?%", "pw1", "/comp/a%20b%2F%23%3F%25.pw1"},
  };
  for (const Case& c : cases) EXPECT_EQ(compJoinUrl(c.id, c.password), link + c.join) << c.password.toStdString();
  // Here the id stands behind the "#", inside the fragment that the web page reads as its route. A
  // raw slash in an id would add a route segment, hence "x/y" becomes "x%2Fy".
  EXPECT_EQ(compBoardUrl("c1"), web + "/host/#/board/c1");
  EXPECT_EQ(compHostUrl("c1"), web + "/host/#/c/c1");
  EXPECT_EQ(compBoardUrl(QStringLiteral("a b#ž")), web + "/host/#/board/a%20b%23%C5%BE");
  EXPECT_EQ(compHostUrl("x/y"), web + "/host/#/c/x%2Fy");
  // The shared encoding is the one the link parser's join paths use.
  EXPECT_EQ(core::DorvLink::encodeComponent(QStringLiteral(" /#?%ž.")), "%20%2F%23%3F%25%C5%BE.");
}

TEST(OrganizerRulesTest, PasswordChecksAndDots) {
  struct Case {
    std::optional<QString> stored;
    bool counts;
  };
  // A password counts from three characters after trimming. "  ab  " has six characters but only
  // two remain, while " a c " keeps its inner space and reaches three. An absent password and an
  // empty one are treated alike.
  const Case cases[] = {{std::nullopt, false}, {"", false},   {"ab", false},
                        {"  ab  ", false},     {"abc", true}, {" a c ", true}};
  for (const Case& c : cases) EXPECT_EQ(compHasPassword(c.stored), c.counts) << c.stored.value_or("-").toStdString();
  // The number of dots follows the length only between 4 and 12: two characters show 4 dots, six
  // show 6 and thirty show 12. Very short and very long passwords therefore do not give their
  // length away.
  EXPECT_EQ(compPasswordDots("ab"), QString(4, QChar(0x2022)));
  EXPECT_EQ(compPasswordDots("abcdef"), QString(6, QChar(0x2022)));
  EXPECT_EQ(compPasswordDots(QString(30, 'x')), QString(12, QChar(0x2022)));
}

TEST(OrganizerRulesTest, FullScreenCodeSide) {
  // The code takes 0.62 of the side, held between 160 and 520. 500 gives 310; 200 would give 124
  // and is raised to 160; 1000 would give 620 and is cut to 520. 258 (159.96) and 839 (520.18) lie
  // right at the two limits.
  const std::pair<double, int> cases[] = {{200, 160}, {500, 310}, {1000, 520}, {258, 160}, {839, 520}};
  for (const auto& [side, expected] : cases) EXPECT_EQ(compPasswordQrSide(side), expected) << side;
}

// Without `createdMs` all competitions share one creation time, so a test about order has to pass
// it. The time is built in UTC to keep it independent of the machine's zone.
CompetitionEntity comp(const QString& id, bool draft, const QString& creator = "org", QStringList coAuthors = {},
                       CompetitionStatus status = CompetitionStatus::scheduled, qint64 createdMs = 0) {
  CompetitionEntity c;
  c.id = id;
  c.draft = draft;
  c.creatorId = creator;
  c.coAuthorIds = coAuthors;
  c.status = status;
  c.createdAt = QDateTime::fromMSecsSinceEpoch(createdMs, Qt::UTC);
  return c;
}

// The order of the list is kept, so comparing the result with a literal list checks the sorting as
// well as the selection.
QStringList ids(const QList<CompetitionEntity>& comps) {
  QStringList out;
  for (const CompetitionEntity& c : comps) out << c.id;
  return out;
}

TEST(OrganizerRulesTest, PanelShowsDraftsOnlyToTheirTeamAndAdministrators) {
  // "x" is a co-author of the draft "others" and the creator of the published "running". "ola"
  // owns one draft and co-authors another, which covers both ways of belonging to a team.
  const QList<CompetitionEntity> all{comp("mine", true, "ola"), comp("team", true, "org", {"ola"}),
                                     comp("others", true, "org", {"x"}), comp("published", false, "org"),
                                     comp("running", false, "x", {}, CompetitionStatus::running)};
  struct Case {
    const char* who;
    bool admin;
    std::optional<QString> uid;
    QStringList shown;
  };
  // The expected ids stand in the order of `all`, as the filter does not sort. Published
  // competitions pass for everyone, drafts only for creator, co-author or administrator. An empty
  // uid is a present optional with nothing in it, and it must match no team, just like an absent
  // one.
  const Case cases[] = {
      {"organizer", false, "ola", {"mine", "team", "published", "running"}},
      {"administrator", true, "adm", {"mine", "team", "others", "published", "running"}},
      {"co-organizer", false, "x", {"others", "published", "running"}},
      {"no uid", false, std::nullopt, {"published", "running"}},
      {"empty uid", false, QString(), {"published", "running"}},
  };
  for (const Case& c : cases) EXPECT_EQ(ids(compPanelList(all, c.admin, c.uid)), c.shown) << c.who;
}

TEST(OrganizerRulesTest, HomeCardListsTheThreeNewestUnfinished) {
  const QList<CompetitionEntity> five{comp("a", false, "o", {}, CompetitionStatus::scheduled, 1000),
                                      comp("b", true, "o", {}, CompetitionStatus::scheduled, 5000),
                                      comp("c", false, "o", {}, CompetitionStatus::running, 3000),
                                      comp("d", false, "o", {}, CompetitionStatus::scheduled, 4000),
                                      comp("e", false, "o", {}, CompetitionStatus::scheduled, 2000),
                                      comp("f", false, "o", {}, CompetitionStatus::finished, 9000)};
  // The finished "f" is the newest of all at 9000 and must be dropped before the list is cut to
  // three; cutting first would leave only "b" and "d". Of the rest, 5000, 4000 and 3000 win, and
  // the draft "b" counts like any other.
  EXPECT_EQ(ids(coOrganizedCardList(five)), (QStringList{"b", "d", "c"}));
  // Finished and migrated both count as over, so a list of nothing else comes out empty rather
  // than falling back to old entries.
  const QList<CompetitionEntity> over{comp("f", false, "o", {}, CompetitionStatus::finished, 1),
                                      comp("m", false, "o", {}, CompetitionStatus::migrated, 2)};
  EXPECT_TRUE(coOrganizedCardList(over).isEmpty());
}

TEST(OrganizerRulesTest, AccessMailCarriesTheAccountEncoded) {
  auth::AppUser withMail;
  withMail.email = "ada@example.org";
  withMail.displayName = "Ada";
  auth::AppUser withoutMail;
  withoutMail.displayName = "Ada Lovelace";
  // The mail address is preferred, the display name stands in when there is none, and without a
  // signed-in user the account is an empty text, which still gives a usable mail.
  EXPECT_EQ(organizerAccessAccount(withMail), "ada@example.org");
  EXPECT_EQ(organizerAccessAccount(withoutMail), "Ada Lovelace");
  EXPECT_EQ(organizerAccessAccount(std::nullopt), "");

  const auto en = catalogue("en");
  // The account without a mail address is used on purpose: the space in "Ada Lovelace" shows that
  // inserted values are encoded too. Spaces have to become %20, because a plus sign in a mailto
  // link is read as a plus.
  const QString link = organizerAccessMailLink("team@example.org", en->compAccessMailSubject(),
                                               en->compAccessMailBody(organizerAccessAccount(withoutMail)));
  EXPECT_TRUE(
      link.startsWith("mailto:team@example.org?subject=I%20want%20to%20organize%20a%20competition%20in%20Dorv"
                      "&body=Hi%2C%20I%20would"))
      << link.toStdString();
  // The account ends its line and a blank line follows, so the two line breaks must arrive as
  // %0A%0A.
  EXPECT_TRUE(link.contains("My%20account%3A%20Ada%20Lovelace%0A%0AI%20plan")) << link.toStdString();
  EXPECT_FALSE(link.contains(' '));
  EXPECT_FALSE(link.contains('\n'));
  // The mail program gets the texts back unchanged.
  const QUrl url(link, QUrl::StrictMode);
  // Strict mode does not repair bad characters, so a valid result means the link was well formed
  // as built. The path must be the bare recipient, with subject and body left in the query.
  ASSERT_TRUE(url.isValid());
  EXPECT_EQ(url.scheme(), "mailto");
  EXPECT_EQ(url.path(), "team@example.org");
  const auto ru = catalogue("ru");
  const QString ruLink =
      organizerAccessMailLink("team@example.org", ru->compAccessMailSubject(), ru->compAccessMailBody(""));
  EXPECT_TRUE(ruLink.contains("%D0%A5%D0%BE%D1%87%D1%83")) << "Хочу, in UTF-8";
}

TEST(OrganizerRulesTest, MissingTextNamesEachItemAndThePlannedBoulders) {
  const auto en = catalogue("en");
  CompetitionEntity noPlan;
  // A competition without a plan is measured against one boulder, so nothing done reads as 0/1.
  EXPECT_EQ(compMissingText(*en, {CompMissing::boulders}, 0, noPlan), "Still missing: boulders (0/1)");
  CompetitionEntity zeroPlan;
  zeroPlan.plannedBoulders = 0;
  // A plan of zero is raised to one as well, and the count is not capped by it. The sentence
  // prints the items it is given and does not check whether they are really missing, hence 2/1.
  EXPECT_EQ(compMissingText(*en, {CompMissing::boulders}, 2, zeroPlan), "Still missing: boulders (2/1)");
  CompetitionEntity planned;
  planned.plannedBoulders = 20;
  EXPECT_EQ(compMissingText(*en, {CompMissing::name, CompMissing::password, CompMissing::boulders}, 3, planned),
            "Still missing: name, password, boulders (3/20)");
  // The counts belong to the boulder item alone. Without it, the passed 0 and the planned 20 do
  // not appear in the sentence.
  EXPECT_EQ(compMissingText(*en, {CompMissing::location, CompMissing::cover}, 0, planned),
            "Still missing: place, cover photo");
  EXPECT_EQ(compMissingText(*catalogue("sk"), {CompMissing::name, CompMissing::boulders}, 1, planned),
            "Ešte chýba: názov, bouldre (1/20)");
}

TEST(OrganizerRulesTest, BoulderCounts) {
  CompetitionBoulder done;
  CompetitionBoulder unfinished;
  unfinished.incomplete = true;
  // Only boulders marked incomplete are left out; one with default values counts as done.
  EXPECT_EQ(compCompleteBoulderCount({done, unfinished, done}), 2);
  CompetitionEntity c;
  // The plan never goes below one: unset and -3 both give 1, while 12 is passed through.
  EXPECT_EQ(compPlannedBoulderCount(c), 1);
  c.plannedBoulders = -3;
  EXPECT_EQ(compPlannedBoulderCount(c), 1);
  c.plannedBoulders = 12;
  EXPECT_EQ(compPlannedBoulderCount(c), 12);
}

TEST(OrganizerCatalogueTest, ImportConfirmationFollowsEachLanguagesPluralRules) {
  struct Case {
    const char* language;
    const char* one;
    const char* two;
    const char* five;
    const char* twentyOne;
  };
  // The four numbers separate the plural classes. 1, 2 and 5 take three different forms in the
  // Slavic languages. 21 follows its last digit in Russian and Ukrainian and takes the form of 1,
  // but in Czech, Slovak and Polish it takes the form of 5. English, Spanish and French need only
  // two forms.
  const Case cases[] = {
      {"en", "Import 1 route into the wall “W”?", "Import 2 routes into the wall “W”?",
       "Import 5 routes into the wall “W”?", "Import 21 routes into the wall “W”?"},
      {"cs", "Importovat 1 cestu do stěny „W“?", "Importovat 2 cesty do stěny „W“?", "Importovat 5 cest do stěny „W“?",
       "Importovat 21 cest do stěny „W“?"},
      {"sk", "Importovať 1 cestu do steny „W“?", "Importovať 2 cesty do steny „W“?", "Importovať 5 ciest do steny „W“?",
       "Importovať 21 ciest do steny „W“?"},
      {"es", "¿Importar 1 ruta al rocódromo «W»?", "¿Importar 2 rutas al rocódromo «W»?",
       "¿Importar 5 rutas al rocódromo «W»?", "¿Importar 21 rutas al rocódromo «W»?"},
      {"fr", "Importer 1 voie dans le mur « W » ?", "Importer 2 voies dans le mur « W » ?",
       "Importer 5 voies dans le mur « W » ?", "Importer 21 voies dans le mur « W » ?"},
      {"pl", "Zaimportować 1 trasę do ścianki „W”?", "Zaimportować 2 trasy do ścianki „W”?",
       "Zaimportować 5 tras do ścianki „W”?", "Zaimportować 21 tras do ścianki „W”?"},
      {"ru", "Импортировать 1 маршрут в стену «W»?", "Импортировать 2 маршрута в стену «W»?",
       "Импортировать 5 маршрутов в стену «W»?", "Импортировать 21 маршрут в стену «W»?"},
      {"uk", "Імпортувати 1 маршрут до стіни «W»?", "Імпортувати 2 маршрути до стіни «W»?",
       "Імпортувати 5 маршрутів до стіни «W»?", "Імпортувати 21 маршрут до стіни «W»?"},
  };
  for (const Case& c : cases) {
    const auto l = catalogue(c.language);
    // The expected texts hold letters and quotation marks outside Latin-1, so they are read as
    // UTF-8. The wall name stands inside the quotation marks of each language.
    EXPECT_EQ(l->compImportConfirm(1, "W"), QString::fromUtf8(c.one)) << c.language;
    EXPECT_EQ(l->compImportConfirm(2, "W"), QString::fromUtf8(c.two)) << c.language;
    EXPECT_EQ(l->compImportConfirm(5, "W"), QString::fromUtf8(c.five)) << c.language;
    EXPECT_EQ(l->compImportConfirm(21, "W"), QString::fromUtf8(c.twentyOne)) << c.language;
  }
  // Each language writes the same formula after its own word for points.
  EXPECT_TRUE(catalogue("cs")->expFormula().startsWith("body = (T × 1 000 000)"));
  EXPECT_TRUE(catalogue("ru")->expFormula().startsWith(QStringLiteral("баллы = ")));
}

}  // namespace
}  // namespace dorv::competitions
