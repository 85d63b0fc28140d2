// The competition texts: the topped summary's forms by language, the numbers put first as
// ordinals, the short rank heads and the words that stay the same, and the English texts the
// screens quote.
#include <gtest/gtest.h>

#include "l10n/app_localizations.h"
#include "l10n/app_localizations_delegate.h"

namespace dorv::l10n {
namespace {

// Turns a plain language code such as "sk" into a locale and returns the catalogue found for it.
// The shared pointer keeps the catalogue alive, so a test may hold it in a variable or call a
// message on the temporary within one expression.
std::shared_ptr<const AppLocalizations> in(const char* language) {
  return lookupAppLocalizations(Locale::fromSubtags(QString::fromLatin1(language)));
}

// The same eight languages as the rows of the tables below. A language added to the catalogue
// needs an entry here and a row in each per-language table to be checked.
const char* const kLanguages[] = {"cs", "en", "es", "fr", "pl", "ru", "sk", "uk"};

// Runs each language against each count. Only the number of failed attempts, the first argument,
// picks the form; the zone attempt is fixed at 3 and is merely inserted.
TEST(CompetitionsMessages, ToppedSummaryTakesTheOneFormOnlyWhereTheLanguageCountsOne) {
  // A phrase only the one form has, and one only the other form has.
  struct Forms {
    const char* language;
    // The phrases must not occur inside each other. In English "failed attempt" is the beginning
    // of "failed attempts", so the opening bracket that follows is part of both phrases to tell
    // them apart.
    QString one;
    QString other;
  } forms[] = {
      {"cs", "neúspěšným pokusem", "neúspěšnými pokusy"},  {"en", "failed attempt (", "failed attempts ("},
      {"es", "intento fallido", "intentos fallidos"},      {"fr", "essai raté (", "essais ratés ("},
      {"pl", "nieudaną próbą", "nieudanymi próbami"},      {"ru", "неудачной попыткой", "неудачными попытками"},
      {"sk", "neúspešným pokusom", "neúspešnými pokusmi"}, {"uk", "невдалою спробою", "невдалими спробами"},
  };
  struct Case {
    qint64 failed;
    // Languages in which this count takes the one form; in the remaining ones the other phrase is
    // expected. French counts 0 as one. Russian and Ukrainian do so for 21 and 31, which end in 1,
    // but not for 11. An empty list means that no language uses the one form.
    QStringList oneIn;
  } cases[] = {
      {1, {"cs", "en", "es", "fr", "pl", "ru", "sk", "uk"}},
      {0, {"fr"}},
      {21, {"ru", "uk"}},
      {31, {"ru", "uk"}},
      {2, {}},
      {5, {}},
      {11, {}},
      {22, {}},
  };
  for (const Forms& f : forms) {
    const auto l10n = in(f.language);
    for (const Case& c : cases) {
      const QString text = l10n->compSummaryTopped(c.failed, 3);
      // For 21 the list holds "ru" and "uk", so Russian must show "неудачной попыткой" while
      // Polish must show "nieudanymi próbami".
      const bool one = c.oneIn.contains(QString::fromLatin1(f.language));
      EXPECT_TRUE(text.contains(one ? f.one : f.other)) << f.language << " " << c.failed << ": " << text.toStdString();
      // The count has to appear in the one form too. That form also serves 21 in Russian and 0 in
      // French, where a text with a fixed 1 would state a wrong number.
      EXPECT_TRUE(text.contains(QString::number(c.failed))) << f.language << " " << c.failed;
      EXPECT_TRUE(text.contains(QStringLiteral("3"))) << f.language << ": the zone attempt";
    }
  }
  // One sentence compared in full: the 2 selects the plural, while the zone attempt 1 is inserted
  // without choosing a form.
  EXPECT_EQ(in("en")->compSummaryTopped(2, 1),
            "You sent the route after 2 failed attempts (1 successful attempt), reaching the zone on attempt 1.");
}

TEST(CompetitionsMessages, TheAttemptNumberComesFirstAsAnOrdinalWhereTheLanguageSaysSo) {
  struct Case {
    const char* language;
    QString expected;
  } cases[] = {
      {"cs", "3. pokus"},   {"sk", "3. pokus"},  {"pl", "3. próba"},  {"ru", "3-я попытка"},
      {"uk", "3-а спроба"}, {"en", "attempt 3"}, {"es", "intento 3"}, {"fr", "essai 3"},
  };
  // Equality rather than a search, so the order of number and word, the dot and the endings "-я"
  // and "-а" are all fixed.
  for (const Case& c : cases) EXPECT_EQ(in(c.language)->compAttemptNo(3), c.expected) << c.language;
}

TEST(CompetitionsMessages, ShortHeadsAndFixedWords) {
  struct Case {
    const char* language;
    // The heads with an arrow are written out because they can't be built from the first two:
    // French has T for tops but S after the arrow. The Russian and Ukrainian rows use escapes
    // since a Cyrillic letter can look exactly like the Latin T, and the comparison tells them
    // apart.
    QString tops, zones, attTop, attZone, top;
  } cases[] = {
      {"cs", "T", "Z", "P→T", "P→Z", "Top"},
      {"pl", "T", "Z", "P→T", "P→Z", "Top"},
      {"sk", "T", "Z", "P→T", "P→Z", "Top"},
      {"en", "T", "Z", "A→T", "A→Z", "Top"},
      {"es", "C", "Z", "I→C", "I→Z", "Top"},
      {"fr", "T", "Z", "T→S", "T→Z", "Top"},
      {"ru", "\u0422", "\u0417", "\u041F→\u0422", "\u041F→\u0417", "\u0422\u043E\u043F"},
      {"uk", "\u0422", "\u0417", "\u0421→\u0422", "\u0421→\u0417", "\u0422\u043E\u043F"},
  };
  for (const Case& c : cases) {
    const auto l10n = in(c.language);
    EXPECT_EQ(l10n->compRankTops(), c.tops) << c.language;
    EXPECT_EQ(l10n->compRankZones(), c.zones) << c.language;
    EXPECT_EQ(l10n->compRankAttTop(), c.attTop) << c.language;
    EXPECT_EQ(l10n->compRankAttZone(), c.attZone) << c.language;
    // The statistics and the live screen must use the same word for a top, so both are held
    // against one expected value.
    EXPECT_EQ(l10n->compStatTop(), c.top) << c.language;
    EXPECT_EQ(l10n->compLiveTop(), c.top) << c.language;
  }
  for (const char* language : kLanguages) {
    const auto l10n = in(language);
    // The suffix stays untranslated and includes its leading space.
    EXPECT_TRUE(l10n->compDefaultCopyName().endsWith(QStringLiteral(" v2"))) << language;
    // The legend keeps the Latin letters in every language.
    EXPECT_TRUE(l10n->compRankingInfo().contains(QStringLiteral("T = "))) << language;
    EXPECT_TRUE(l10n->compRankingInfo().contains(QStringLiteral("Z = "))) << language;
    // The 5 is part of the text, not a parameter: in English it is the interval in seconds between
    // recalculations. If the interval changes, the text of every language has to change with it.
    EXPECT_TRUE(l10n->compRankingInfo().contains(QStringLiteral("5"))) << language;
    // From here on only the inserted value is looked for, because the words around it differ by
    // language.
    EXPECT_TRUE(l10n->compRankingRefreshIn(4).contains(QStringLiteral("4"))) << language;
    EXPECT_TRUE(l10n->compRankingFrozen(15).contains(QStringLiteral("15"))) << language;
    EXPECT_TRUE(l10n->compWaitSeconds(2).contains(QStringLiteral("2"))) << language;
    EXPECT_TRUE(l10n->compClimbersCount(7).contains(QStringLiteral("7"))) << language;
    EXPECT_TRUE(l10n->compBoulderDefaultName(12).contains(QStringLiteral("12"))) << language;
    EXPECT_TRUE(l10n->compMigratedRouteName(QStringLiteral("Slab")).contains(QStringLiteral("Slab"))) << language;
    // The argument is itself a translated text, taken from the same catalogue, so the whole line
    // stays in one language.
    EXPECT_TRUE(l10n->compSyncNow(l10n->commonSaved()).contains(l10n->commonSaved())) << language;
  }
}

// Slovak calls a competition "súťaž" (singular) on every organizer screen, as elsewhere in the
// program: the organizer panel's title is the profile row's name, and one competition is "ju".
TEST(CompetitionsMessages, SlovakNamesACompetitionOneWay) {
  const auto sk = in("sk");
  // Compares two catalogue entries with each other instead of a literal, so the title may be
  // reworded as long as both entries change together.
  EXPECT_EQ(sk->compPanelTitle(), sk->navCompPanel());
  EXPECT_EQ(sk->compVisibleAll(), QStringLiteral("Vidí ju každý"));
  // The searched fragments leave out the first letter of the other Slovak word, "preteky". The
  // search is case-sensitive, and this way it also catches "Preteky" at the start of a title.
  for (const QString& text : {sk->compCreate(), sk->compPanelEmpty(), sk->compDraftTitle(), sk->compDuplicateTitle(),
                              sk->compDeleteTitle(), sk->homeCoOrganizedComps(), sk->compAccessTitle()})
    EXPECT_FALSE(text.contains(QStringLiteral("retek")) || text.contains(QStringLiteral("retk"))) << text.toStdString();
}

// Texts are compared whole, including dashes, the ellipsis character and line breaks. A deliberate
// rewording in the English catalogue therefore needs the same change here. The compSyncNow row
// nests one message in another and expects "Now: Saving…".
TEST(CompetitionsMessages, EnglishTextsAsTheScreensShowThem) {
  const auto en = in("en");
  struct Case {
    QString actual;
    QString expected;
  } cases[] = {
      {en->compEnterPassword(), "Enter password"},
      {en->compPasswordWrong(), "Wrong password"},
      {en->compJoinOffline(), "You need an internet connection to join."},
      {en->compLiveFinish(), "I'm done"},
      {en->compPausedBanner(), "The competition is paused – the clock stands still, results cannot be entered now"},
      {en->compFinishConfirmAction(), "Yes, I'm done"},
      {en->compWaitSeconds(3), "Wait 3 s"},
      {en->compAttemptNo(1), "attempt 1"},
      {en->compZoneInfo(),
       "The zone is the number of attempts it took to hold the purple hold securely. With a top on the 1st attempt, "
       "the zone is automatically 1."},
      {en->compSyncOffline(), "Saved on your phone · will sync when online"},
      {en->compSyncNow(en->compSyncSaving()), "Now: Saving…"},
      {en->compOvertimeLabel(), "Over the limit · runs until the organizer ends it"},
      {en->compClimbersCount(12), "12 climbers"},
      {en->compRankingFrozen(10),
       "The ranking is hidden for the last 10 min of the competition. You will see the results after it ends."},
      {en->compRankingRefreshIn(5), "Results refresh in 5 s"},
      {en->compRankingInfo(),
       "Decided in this order:\n1. more tops\n2. more zones\n3. fewer tries to the tops\n4. fewer tries to the "
       "zones\n\nThe same result = the same place.\nT = tops, Z = zones, the numbers below them are tries.\n\nThe "
       "ranking is recalculated at most once every 5 seconds after somebody enters a result. It is provisional – it "
       "is final only after the competition ends."},
      {en->compStatusInfo(),
       "Grey – you haven't tried the boulder yet.\nBlue – you have tries, no zone so far.\nPurple – you reached the "
       "zone.\nGreen – top (you climbed it).\nOrange – flash, a top on the first try.\n\nThe numbers at the top show "
       "how many boulders you have in each state."},
      {en->compBoulderDefaultName(4), "Boulder 4"},
      {en->compDefaultCopyName(), "Competition v2"},
      {en->compMigratedRouteName(QStringLiteral("Slab")), "Competition: Slab"},
      {en->compMigrateCreatorName(), "Organizer"},
      {en->compTitle(), "Competition"},
      {en->roleClimber(), "Climber"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected);
}

}  // namespace
}  // namespace dorv::l10n
