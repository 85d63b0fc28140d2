// The texts of the walls feature: plural forms, parameters, quotation marks and the English texts
// that the screens rely on word for word.
#include "l10n/app_localizations.h"

#include <gtest/gtest.h>

#include "l10n/app_localizations_delegate.h"

namespace dorv::l10n {
namespace {

// Tests that loop over this array check what has to hold in every listed language, so a language
// left out of it escapes those loops. The tests built on tables of cases name their languages row
// by row and do not read it.
const char* const kLanguages[] = {"cs", "en", "es", "fr", "pl", "ru", "sk", "uk"};

// The locale is built from the language code alone, with no script or region. The codes are plain
// ASCII, so fromLatin1 is enough here, while expected texts need fromUtf8. A call such as
// catalogue("en")->commonDelete() is fine because the temporary pointer lives until the end of the
// full expression.
std::shared_ptr<const AppLocalizations> catalogue(const char* language) {
  return lookupAppLocalizations(Locale::fromSubtags(QString::fromLatin1(language)));
}

// One row of a plural table: the expected text holds the number together with its noun, in UTF-8.
struct CountCase {
  const char* language;
  qint64 count;
  const char* expected;
};

// The counts sit at the borders of the plural rules. Russian and Ukrainian go by the last digits:
// 21 ends in 1 and takes the singular, but 11 and 112 take the form for many. Polish treats 22
// like 2, yet gives 21 the form of 5. Czech and Slovak look at the whole number, so 21 in Czech is
// "cest", not "cesta". French uses the singular for 0.
TEST(WallsMessages, RoutesCountChoosesTheFormOfEachLanguage) {
  // The large counts also pin the number format: 1000 and 1000000 appear as bare digits, without a
  // grouping separator. For Spanish and French a million is also a category of its own in the
  // common plural rules, and these rows require the ordinary plural there.
  const CountCase cases[] = {
      // 0 has no form of its own: each language's rule for 0 decides.
      {"cs", 0, "0 cest"},
      {"en", 0, "0 routes"},
      {"es", 0, "0 rutas"},
      {"sk", 0, "0 ciest"},
      {"pl", 0, "0 tras"},
      {"ru", 0, "0 маршрутов"},
      {"uk", 0, "0 маршрутів"},
      {"fr", 0, "0 voie"},
      {"cs", 1, "1 cesta"},
      {"cs", 3, "3 cesty"},
      {"cs", 5, "5 cest"},
      {"cs", 21, "21 cest"},
      {"cs", 1000000, "1000000 cest"},
      {"sk", 1, "1 cesta"},
      {"sk", 4, "4 cesty"},
      {"sk", 5, "5 ciest"},
      {"sk", 1000000, "1000000 ciest"},
      {"en", 1, "1 route"},
      {"en", 2, "2 routes"},
      {"en", 1000, "1000 routes"},
      {"es", 1, "1 ruta"},
      {"es", 1000000, "1000000 rutas"},
      {"fr", 1, "1 voie"},
      {"fr", 2, "2 voies"},
      {"fr", 1000000, "1000000 voies"},
      {"pl", 1, "1 trasa"},
      {"pl", 2, "2 trasy"},
      {"pl", 5, "5 tras"},
      {"pl", 12, "12 tras"},
      {"pl", 21, "21 tras"},
      {"pl", 22, "22 trasy"},
      {"ru", 1, "1 маршрут"},
      {"ru", 3, "3 маршрута"},
      {"ru", 11, "11 маршрутов"},
      {"ru", 21, "21 маршрут"},
      {"ru", 112, "112 маршрутов"},
      {"uk", 1, "1 маршрут"},
      {"uk", 21, "21 маршрут"},
      {"uk", 22, "22 маршрути"},
      {"uk", 25, "25 маршрутів"},
  };
  // All rows share one assertion, so the language and count are streamed to tell which row failed.
  for (const CountCase& c : cases) {
    EXPECT_EQ(catalogue(c.language)->routesCount(c.count), QString::fromUtf8(c.expected))
        << c.language << " " << c.count;
  }
}

// The sector noun declines separately from the route noun, so its forms need their own rows. For
// instance, 31 in Russian ends in 1 without ending in 11 and gives the singular "сектор", while 11
// in Ukrainian gives the form for many.
TEST(WallsMessages, SectorsCountChoosesTheFormOfEachLanguage) {
  const CountCase cases[] = {
      {"cs", 1, "1 sektor"},     {"cs", 2, "2 sektory"},  {"cs", 5, "5 sektorů"},  {"sk", 4, "4 sektory"},
      {"sk", 7, "7 sektorov"},   {"en", 1, "1 sector"},   {"en", 3, "3 sectors"},  {"es", 2, "2 sectores"},
      {"fr", 0, "0 secteur"},    {"fr", 2, "2 secteurs"}, {"pl", 3, "3 sektory"},  {"pl", 5, "5 sektorów"},
      {"ru", 2, "2 сектора"},    {"ru", 31, "31 сектор"}, {"ru", 0, "0 секторов"}, {"uk", 3, "3 сектори"},
      {"uk", 11, "11 секторів"},
  };
  for (const CountCase& c : cases) {
    EXPECT_EQ(catalogue(c.language)->outdoorSectorsCount(c.count), QString::fromUtf8(c.expected))
        << c.language << " " << c.count;
  }
}

// The photo limits are enforced elsewhere; the texts state them and ignore the number passed.
TEST(WallsMessages, PhotoLimitTextsIgnoreTheNumberPassed) {
  for (const char* language : kLanguages) {
    const auto l10n = catalogue(language);
    // Passing 10 and finding "10" does not yet show that the number is fixed in the text, since an
    // inserted argument would look the same. This string becomes the reference that the loop below
    // compares with other arguments.
    const QString hint = l10n->wallPhotosHint(10);
    EXPECT_TRUE(hint.contains("10")) << language;
    const QString personLimit = l10n->wallPhotosPersonLimit(5);
    EXPECT_TRUE(personLimit.contains("5")) << language;
    // These values would fall into different plural forms or print differently if the argument
    // were used. A hint that inserted it would contain 7 instead of 10 for the argument 7, and the
    // comparison of whole texts would fail. Zero and -1 show that even senseless counts leave the
    // texts alone.
    for (const qint64 other : {0, 1, 3, 7, 1000, -1}) {
      EXPECT_EQ(l10n->wallPhotosHint(other), hint) << language << " " << other;
      EXPECT_EQ(l10n->wallPhotosPersonLimit(other), personLimit) << language << " " << other;
    }
  }
}

// The loop checks where a parameter lands and which punctuation surrounds it, not the wording
// around it. A translation can therefore be reworded freely as long as these marks stay in place.
TEST(WallsMessages, MessagesInsertTheirParameters) {
  for (const char* language : kLanguages) {
    const auto l10n = catalogue(language);
    // The brackets are part of the searched text, so the check covers both the inserted reason and
    // its parentheses. The reason is free text: a status code and a sentence must both fit.
    EXPECT_TRUE(l10n->googlePlaceKeyRefused("502").contains("(502)")) << language;
    EXPECT_TRUE(l10n->googlePlaceKeyRefused("API key expired").contains("(API key expired)")) << language;
    EXPECT_TRUE(l10n->wallFromCompetitionNamed("Boulder **** Cup").contains("(Boulder **** Cup)")) << language;
    // The accented name shows that letters outside ASCII come through the insertion unchanged.
    EXPECT_TRUE(l10n->photoCredit("Ján Novák").endsWith(QString::fromUtf8("Ján Novák"))) << language;
    // The number stands last after a colon, so no noun has to agree with it and no plural form is
    // needed. It is also printed without a grouping separator.
    EXPECT_TRUE(l10n->wallMapRoutesCount(1000).endsWith(": 1000")) << language;
    EXPECT_TRUE(l10n->outdoorSectorRemoveRoutes(7).contains(": 7.")) << language;
    // The leading space is part of the check: a text that ran the duration into the word before it
    // would fail.
    EXPECT_TRUE(l10n->woDeleteYourself("2 d 5 h").contains(" 2 d 5 h")) << language;
  }
  EXPECT_EQ(catalogue("en")->googlePlaceKeyRefused("502"), "Google refused the server's request (502).");
  EXPECT_EQ(catalogue("sk")->googlePlaceKeyRefused("quota"),
            QString::fromUtf8("Google odmietol požiadavku servera (quota)."));
}

// Every language but English puts the time left inside the parentheses with no word after it.
TEST(WallsMessages, HideAgainPutsTheTimeLeftLastInTheParentheses) {
  EXPECT_EQ(catalogue("en")->woHideAgain("1 d 4 h"), "Hide again (1 d 4 h left)");
  EXPECT_EQ(catalogue("sk")->woHideAgain("1 d 4 h"), QString::fromUtf8("Skryť späť (ešte 1 d 4 h)"));
  for (const char* language : kLanguages) {
    // English ends in "left)", so the check for a text that ends with the duration and a bracket
    // cannot hold for it.
    if (QLatin1String(language) == "en") continue;
    EXPECT_TRUE(catalogue(language)->woHideAgain("3 h 5 min").endsWith(" 3 h 5 min)")) << language;
  }
}

// The closing mark is where languages with the same opening mark differ: Polish closes „ with ”,
// Czech and Slovak with “. The French marks include the spaces inside them, and since strings are
// compared character by character, a different kind of space would fail.
TEST(WallsMessages, QuotedNamesUseTheMarksOfEachLanguage) {
  struct Case {
    const char* language;
    const char* quoted;
    const char* deleteBody1;
  };
  const Case cases[] = {
      {"en", "“Bloc 9”", "The wall “Bloc 9” and ALL its routes will be deleted for good."},
      {"cs", "„Bloc 9“", "Stěna „Bloc 9“ a VŠECHNY její cesty budou natrvalo smazány."},
      {"sk", "„Bloc 9“", "Stena „Bloc 9“ a VŠETKY jej cesty budú natrvalo zmazané."},
      {"pl", "„Bloc 9”", "Ściana „Bloc 9” i WSZYSTKIE jej trasy zostaną usunięte na zawsze."},
      {"es", "«Bloc 9»", "El muro «Bloc 9» y TODAS sus rutas se eliminarán para siempre."},
      {"ru", "«Bloc 9»", "Стена «Bloc 9» и ВСЕ её маршруты будут удалены навсегда."},
      {"uk", "«Bloc 9»", "Стіну «Bloc 9» і ВСІ її маршрути буде видалено назавжди."},
      {"fr", "« Bloc 9 »", "Le mur « Bloc 9 » et TOUTES ses voies seront supprimés définitivement."},
  };
  for (const Case& c : cases) {
    const auto l10n = catalogue(c.language);
    const QString quoted = QString::fromUtf8(c.quoted);
    // This text is compared whole, which also pins the capitals that stress the loss of all
    // routes.
    EXPECT_EQ(l10n->woDeleteBody1("Bloc 9"), QString::fromUtf8(c.deleteBody1)) << c.language;
    // For these four texts it is enough that the name stands in the right marks, so their wording
    // is not pinned here.
    for (const QString& text : {l10n->woDeleteBody3("Bloc 9"), l10n->outdoorSectorAddConfirm("Bloc 9"),
                                l10n->outdoorSectorExists("Bloc 9"), l10n->outdoorSectorRemoveConfirm("Bloc 9")}) {
      EXPECT_TRUE(text.contains(quoted)) << c.language << ": " << text.toStdString();
    }
  }
}

// The exceptions compare two labels of one catalogue instead of literals, so both may be reworded
// together, but not apart.
TEST(WallsMessages, StandardLabelsAndTheirExceptions) {
  EXPECT_EQ(catalogue("sk")->commonDelete(), QString::fromUtf8("Zmazať"));
  EXPECT_EQ(catalogue("en")->commonDelete(), "Delete");
  // Czech clears the search with its delete label, French undoes with its cancel label.
  EXPECT_EQ(catalogue("cs")->wallSearchClear(), catalogue("cs")->commonDelete());
  EXPECT_EQ(catalogue("fr")->commonUndoAction(), catalogue("fr")->commonCancel());
  EXPECT_EQ(catalogue("en")->commonUndoAction(), "Undo");
  EXPECT_EQ(catalogue("en")->wallSearchClear(), "Clear");
}

// English texts that state limits and formats, and the messages quoted with their parameters.
TEST(WallsMessages, EnglishTextsAsTheScreensShowThem) {
  // Limits such as 30 walls and 3 days reach these getters through no parameter; they are part of
  // the text. When such a limit changes, the text and its row here have to change with it.
  const auto en = catalogue("en");
  // The message calls run while the array is being built, so every text is already made before the
  // first comparison.
  const struct {
    QString actual;
    const char* expected;
  } cases[] = {
      {en->wallLimitReached(), "Weekly limit of 30 walls reached.\nTry again next week."},
      {en->wallPhotosHint(10), "The first photo is used as the cover. You can add up to 10 photos."},
      {en->wallPhotosPersonLimit(5), "You can add at most 5 photos to one wall."},
      {en->woCannotDelete(), "The wall can no longer be deleted (3 days passed). You can request deletion."},
      {en->woCannotDeleteYourself(), "You can no longer delete the wall yourself (3 days passed since creating it)."},
      {en->woRequestBody(),
       "You can no longer delete the wall yourself (3 days passed since creating it). An admin "
       "will review your request."},
      {en->woCannotHideLater(), "The wall has been visible for more than 3 days; it can no longer be hidden."},
      {en->woHideBody(),
       "The wall and your routes in it disappear for others. You can only hide it within 3 days "
       "of publishing."},
      {en->woPublishBody(),
       "Everyone will see the wall and your routes in it. You can hide it again for 3 days, then "
       "it stays visible for good."},
      {en->woServerRefused(), "The server did not allow this change (3 days passed?)."},
      {en->googlePlaceFieldHint(), "Paste a Google Maps link or ChIJ..."},
      {en->example_hours(), "e.g. 16:00 - 22:00 / Closed"},
      {en->openingHoursDescription(), "Fill in the days you want to show (e.g. 16:00-22:00)."},
      {en->outdoorSectorAddConfirm("Main"), "Add the sector “Main”?"},
      {en->outdoorSectorExists("Main"), "The sector “Main” is already in the area."},
      {en->outdoorSectorRemoveRoutes(4), "Routes in the sector: 4. They stay in the area, just without a sector."},
      {en->wallFromCompetitionNamed("Spring Cup"), "Routes from the competition (Spring Cup)"},
      {en->wallMapRoutesCount(12), "Routes on the map: 12"},
      {en->photoCredit("A. Climber"), "Photo: A. Climber"},
      {en->woDeleteBody3("Bloc 9"), "The wall “Bloc 9” will now be deleted for good."},
      {en->woDeleteYourself("2 d 5 h"),
       "You can delete the wall yourself for another 2 d 5 h. After that you can only request "
       "deletion."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.actual, QString::fromUtf8(c.expected));
  }
}

}  // namespace
}  // namespace dorv::l10n
