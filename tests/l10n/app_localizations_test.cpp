/*
 * Checks the translated message catalogues: which locales find one, how unsupported locales are
 * refused, and what the messages say once counts and parameters are filled in. Most tests fetch a
 * catalogue by language code through catalogue() and compare whole sentences, so a change of
 * wording, spacing or quotation marks in a quoted text shows up here. Rules that hold for every
 * language are checked in loops over kLanguages, and the forms that differ between languages are
 * listed in tables. The delegate is tested against the same locales as the direct lookup, since
 * the two must agree.
 */
#include "l10n/app_localizations.h"

#include <gtest/gtest.h>

#include "l10n/app_localizations_delegate.h"
#include "l10n/app_localizations_sk.h"

namespace dorv::l10n {
namespace {

// A language added to the lookup is covered by the loops below only once its code is added here
// too.
const char* const kLanguages[] = {"cs", "en", "es", "fr", "pl", "ru", "sk", "uk"};

// An unsupported code makes the lookup throw, so a mistyped language fails the test instead of
// falling back to another one. The returned shared pointer keeps the catalogue alive while a
// message is read from the temporary.
std::shared_ptr<const AppLocalizations> catalogue(const char* language) {
  return lookupAppLocalizations(Locale::fromSubtags(QString::fromLatin1(language)));
}

TEST(LookupAppLocalizations, SelectsTheLanguageWhateverScriptAndCountry) {
  struct Case {
    const char* tag;
    const char* localeName;
  };
  // Both "_" and "-" are accepted as separators. The language subtag alone decides: "cs_SK" gives
  // Czech although its country is Slovakia.
  const Case cases[] = {
      {"sk", "sk"},    {"sk_SK", "sk"}, {"sk_Latn_SK", "sk"}, {"sk-Latn", "sk"}, {"uk_UA", "uk"}, {"cs_CZ", "cs"},
      {"cs_SK", "cs"}, {"en_US", "en"}, {"es_MX", "es"},      {"fr_CA", "fr"},   {"pl_PL", "pl"}, {"ru_RU", "ru"},
  };
  for (const Case& c : cases) {
    const auto l10n = lookupAppLocalizations(Locale::parse(QString::fromLatin1(c.tag)));
    EXPECT_EQ(l10n->localeName(), QString::fromLatin1(c.localeName)) << c.tag;
  }
  // The locale name alone could be right on the wrong class, so the concrete type is checked as
  // well.
  EXPECT_NE(dynamic_cast<const AppLocalizationsSk*>(catalogue("sk").get()), nullptr);
  EXPECT_EQ(catalogue("sk")->commonCancel(), "Zrušiť");
}

TEST(LookupAppLocalizations, RejectsEveryOtherLanguage) {
  // The second member is the locale as the error message must spell it, quotes included. It shows
  // the locale after deprecated codes are replaced, so "iw" is reported as "he". An empty language
  // is refused like any other; there is no default.
  const struct {
    Locale locale;
    const char* named;
  } cases[] = {
      {Locale::fromSubtags("de"), "\"de\""},
      {Locale::fromSubtags("CS"), "\"CS\""},  // compared case-sensitively
      {Locale::fromSubtags("Sk", {}, "SK"), "\"Sk_SK\""},
      {Locale::fromSubtags("iw"), "\"he\""},  // deprecated code, replaced first
      {Locale::fromSubtags("in", {}, "ID"), "\"id_ID\""},
      {Locale::fromSubtags("mo"), "\"ro\""},
      {Locale::fromSubtags(""), "\"\""},
  };
  for (const auto& c : cases) {
    // EXPECT_THROW would discard the exception, and its text and locale are needed here. The
    // failure line is reached only when the lookup returns normally.
    try {
      lookupAppLocalizations(c.locale);
      ADD_FAILURE() << c.named << " was accepted";
    } catch (const UnsupportedLocaleError& error) {
      const std::string message = error.what();
      // rfind with position 0 can match only at the start, so this is a prefix check that doesn't
      // search the rest of the text.
      EXPECT_EQ(message.rfind("AppLocalizations.delegate failed to load unsupported locale ", 0), 0u) << message;
      EXPECT_NE(message.find(std::string(c.named) + ". This is likely an issue with the "
                                                    "localizations generation tool."),
                std::string::npos)
          << message;
      EXPECT_EQ(error.locale(), c.locale);
    }
    EXPECT_FALSE(AppLocalizations::delegate.isSupported(c.locale)) << c.named;
    // The refusal comes out of load() itself, not through the future it would otherwise return.
    EXPECT_THROW(AppLocalizations::delegate.load(c.locale), UnsupportedLocaleError) << c.named;
  }
}

TEST(AppLocalizationsDelegate, SupportsTheEightLanguagesAndLoadsAtOnce) {
  for (const char* language : kLanguages) {
    // The made-up country shows that support depends on the language alone.
    const Locale locale = Locale::fromSubtags(QString::fromLatin1(language), {}, "XX");
    EXPECT_TRUE(AppLocalizations::delegate.isSupported(locale)) << language;
    const auto future = AppLocalizations::delegate.load(locale);
    // No event loop runs in this test, so the future must already be finished when load() returns;
    // the assertion comes before result() is read.
    ASSERT_TRUE(future.isFinished()) << language;
    EXPECT_EQ(future.result()->localeName(), QString::fromLatin1(language));
  }
  EXPECT_TRUE(AppLocalizations::delegate.isSupported(Locale::parse("pl_PL")));
  const AppLocalizationsDelegate other;
  EXPECT_FALSE(AppLocalizations::delegate.shouldReload(other));
  EXPECT_FALSE(AppLocalizations::delegate.shouldReload(AppLocalizations::delegate));
}

// Replacement covers countries as well as languages: "DD" becomes "DE" just as "iw" becomes "he".
// Letter case is left alone, which is why "CS" stays "CS" and is refused by the lookup. Equality
// is judged after replacement.
TEST(Locale, KeepsSubtagsAndReplacesDeprecatedCodes) {
  EXPECT_EQ(Locale::parse("sk_Latn_SK").toString(), "sk_Latn_SK");
  EXPECT_EQ(Locale::parse("sr-Latn").scriptCode(), "Latn");
  EXPECT_EQ(Locale::parse("pt-BR").countryCode(), "BR");
  EXPECT_EQ(Locale::parse("es_419").countryCode(), "419");
  EXPECT_EQ(Locale::parse("iw_IL").languageCode(), "he");
  EXPECT_EQ(Locale::parse("de_DD").countryCode(), "DE");
  EXPECT_EQ(Locale::parse("CS").languageCode(), "CS");
  EXPECT_EQ(Locale::parse("iw"), Locale::parse("he"));
}

// The plural forms per language: {count, expected text}.
TEST(PluralMessages, TimeAgoDaysInEveryLanguage) {
  struct Case {
    const char* language;
    qint64 count;
    const char* expected;
  };
  // The counts sit where plural rules part. 21 takes the form of 1 in Russian and Ukrainian ("21
  // день") but not in Polish ("21 dni"); 0 is singular in French and plural in English. The
  // million rows matter because the Unicode plural rules give Spanish and French a category of
  // their own there, and the text must still read as an ordinary plural, with no digit grouping.
  const Case cases[] = {
      {"en", 1, "1 day ago"},
      {"en", 2, "2 days ago"},
      {"en", 21, "21 days ago"},
      {"en", 0, "0 days ago"},
      {"es", 1, "hace 1 día"},
      {"es", 5, "hace 5 días"},
      {"es", 1000000, "hace 1000000 días"},
      {"fr", 0, "il y a 0 jour"},
      {"fr", 1, "il y a 1 jour"},
      {"fr", 2, "il y a 2 jours"},
      {"fr", 1000000, "il y a 1000000 jours"},
      {"cs", 1, "před 1 dnem"},
      {"cs", 2, "před 2 dny"},
      {"cs", 5, "před 5 dny"},
      {"cs", 21, "před 21 dny"},
      {"cs", 0, "před 0 dny"},
      {"sk", 1, "pred 1 dňom"},
      {"sk", 4, "pred 4 dňami"},
      {"sk", 21, "pred 21 dňami"},
      {"pl", 1, "1 dzień temu"},
      {"pl", 2, "2 dni temu"},
      {"pl", 5, "5 dni temu"},
      {"pl", 21, "21 dni temu"},
      {"pl", 22, "22 dni temu"},
      {"ru", 1, "1 день назад"},
      {"ru", 2, "2 дня назад"},
      {"ru", 5, "5 дней назад"},
      {"ru", 21, "21 день назад"},
      {"ru", 22, "22 дня назад"},
      {"ru", 0, "0 дней назад"},
      {"ru", 1000, "1000 дней назад"},
      {"uk", 1, "1 день тому"},
      {"uk", 21, "21 день тому"},
      {"uk", 22, "22 дні тому"},
      {"uk", 5, "5 днів тому"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(catalogue(c.language)->timeAgoDays(c.count), QString::fromUtf8(c.expected))
        << c.language << " " << c.count;
  }
}

TEST(PluralMessages, FormsChosenAcrossLanguagesAndCounts) {
  struct Case {
    const char* language;
    qint64 count;
    const char* expected;
  };
  // 22 separates the Slavic languages: Polish, Russian and Ukrainian use the form for 2 to 4
  // again, while Czech keeps the one used for 5. A single form chosen from the last digit would
  // therefore be wrong for Czech.
  const Case cases[] = {
      {"cs", 1, "1 přelezená cesta"},
      {"cs", 22, "22 přelezených cest"},
      {"cs", 5, "5 přelezených cest"},
      {"cs", 1000000, "1000000 přelezených cest"},
      {"sk", 3, "3 prelezené cesty"},
      {"sk", 1000000, "1000000 prelezených ciest"},
      {"pl", 1, "1 przejście trasy"},
      {"pl", 22, "22 przejścia tras"},
      {"pl", 25, "25 przejść tras"},
      {"ru", 21, "21 пройденный маршрут"},
      {"ru", 22, "22 пройденных маршрута"},
      {"ru", 1000000, "1000000 пройденных маршрутов"},
      {"uk", 21, "21 пройдений маршрут"},
      {"uk", 22, "22 пройдені маршрути"},
      {"en", 1, "1 route sent"},
      {"en", 1000, "1000 routes sent"},
      {"es", 1000000, "1000000 rutas encadenadas"},
      {"fr", 1, "1 voie réalisée"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(catalogue(c.language)->profileSentRoutesCount(c.count), QString::fromUtf8(c.expected))
        << c.language << " " << c.count;
  }
  EXPECT_EQ(catalogue("fr")->timeAgoMonths(1), "il y a 1 mois");
  EXPECT_EQ(catalogue("fr")->timeAgoMonths(7), "il y a 7 mois");
  EXPECT_EQ(catalogue("pl")->timeAgoYears(5), "5 lat temu");
  EXPECT_EQ(catalogue("sk")->timeAgoMinutes(30), "pred 30 minútami");
}

TEST(MessagesWithParameters, InsertTheParametersVerbatim) {
  for (const char* language : kLanguages) {
    const auto l10n = catalogue(language);
    const QString step = l10n->confirmStepOf(2, 3);
    // The two numbers are different digits, so their positions prove that the current step comes
    // before the total in each language.
    EXPECT_TRUE(step.contains("2") && step.contains("3") && step.indexOf("2") < step.indexOf("3"))
        << language << ": " << step.toStdString();
    for (const int percent : {25, 50, 75}) {
      EXPECT_TRUE(l10n->photoLookDim(percent).endsWith(QString::number(percent) + " %")) << language;
    }
    const QString body = l10n->authAccountExistsBody({}, "Apple");
    // The body names the provider twice, so a translation that drops or repeats it fails. The
    // e-mail is passed empty here, and the Czech text below shows it filled in.
    EXPECT_EQ(body.count("Apple"), 2) << language;
    EXPECT_TRUE(l10n->updateWindowsBody("1.13.0").contains("1.13.0")) << language;
    EXPECT_TRUE(l10n->updateNewVersionTitle(QVariant(qint64(2))).endsWith(" 2")) << language;
    // Backslashes and braces in the path must come out as they went in; "{b}" is not to be read as
    // another placeholder.
    EXPECT_TRUE(l10n->routePostSavedFile("C:\\Users\\a {b}\\route.png").endsWith(": C:\\Users\\a {b}\\route.png"))
        << language;
  }
  const auto en = catalogue("en");
  EXPECT_EQ(en->confirmStepOf(2, 3), "Confirmation 2 of 3");
  // Numbers are inserted as given: 1000 gets no thousands separator, and the negative day count is
  // neither clamped nor refused.
  EXPECT_EQ(en->timeLeftMinutes(1000), "1000 min");
  EXPECT_EQ(en->timeLeftDaysHours(-1, 0), "-1 d 0 h");
  EXPECT_EQ(en->authContinueWith(""), "Continue with ");
  EXPECT_EQ(catalogue("ru")->timeLeftHoursMinutes(3, 5), "3 ч 5 мин");
  EXPECT_EQ(catalogue("uk")->timeLeftDaysHours(1, 23), "1 дн. 23 год");
  EXPECT_EQ(catalogue("pl")->unitSecondsShort(9), "9 s");
  EXPECT_EQ(catalogue("cs")->authAccountExistsBody("a@b.cz", "Google"),
            "E-mail a@b.cz už má účet Dorv, který se přihlašuje přes Google. Pokračujte přes Google – "
            "nový způsob přihlášení se propojí automaticky, takže vám zůstane jediný účet.");
}

// What a climber wrote is isolated inside the text that shows it: an override left open in a name
// turns neither the route's name nor the excerpt after it; plain left-to-right words stay as typed.
TEST(MessagesWithParameters, IsolateWhatClimbersWrote) {
  // U+2068 opens a first-strong isolate and U+2069 closes it, keeping the direction of the
  // enclosed text from affecting what surrounds it. U+202E, used in the name below, forces
  // right-to-left display of what follows it.
  const QString fsi(QChar(0x2068));
  const QString pdi(QChar(0x2069));
  const QString override = QStringLiteral("Eve") + QChar(0x202E) + QStringLiteral("lin");
  const QString hebrew = QString::fromUtf8("\u05D0\u05D1");
  const auto en = catalogue("en");
  // Only the name holding the override is wrapped; "Crimpy" and "nice" in the same sentence gain
  // no extra characters.
  EXPECT_EQ(en->notifComment(override, "Crimpy", "nice"),
            "" + fsi + override + pdi + " commented on your route Crimpy: \u201cnice\u201d");
  EXPECT_EQ(en->notifFlash("Ada", hebrew), "Flash! Ada \u2013 your route " + fsi + hebrew + pdi + " on the first try.");
  // A value that arrives already isolated must not be wrapped a second time.
  EXPECT_EQ(en->woDeleteBody1(fsi + hebrew + pdi).count(fsi), 1) << "isolated once";
  for (const char* language : kLanguages) {
    const auto l10n = catalogue(language);
    // Comparing the two counts allows a translation to use a name once, repeatedly or not at all:
    // every occurrence needs its own isolate. The reply message gets the same text for all three
    // parameters, so each of them is covered.
    for (const QString& text :
         {l10n->notifCommentReply(override, override, override), l10n->notifNewFollower(override),
          l10n->homeSendFlash(override, override), l10n->photoUnreadableNamed(override), l10n->photoCredit(override)})
      EXPECT_EQ(text.count(fsi), text.count(override)) << language << ": " << text.toStdString();
    EXPECT_EQ(l10n->notifNewFollower("Ada").count(fsi), 0) << language;
  }
}

TEST(MessagesWithParameters, QuoteWithTheMarksOfEachLanguage) {
  struct Case {
    const char* language;
    const char* expected;
  };
  // Czech and Slovak close with the mark that opens an English quotation, while Polish closes with
  // the English closing mark. French also has spaces inside its guillemets, and these belong to
  // the expected text.
  const Case cases[] = {
      {"en", "No results for “x”"},
      {"cs", "Pro „x“ se nic nenašlo"},
      {"sk", "Pre „x“ sa nič nenašlo"},
      {"pl", "Brak wyników dla „x”"},
      {"es", "No hay resultados para «x»"},
      {"ru", "Нет результатов по запросу «x»"},
      {"uk", "Немає результатів за запитом «x»"},
      {"fr", "Aucun résultat pour « x »"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(catalogue(c.language)->usersNoResult("x"), QString::fromUtf8(c.expected)) << c.language;
  }
  EXPECT_EQ(catalogue("fr")->usersNoResult(qint64(1000)), "Aucun résultat pour « 1000 »");
}

TEST(PlainTexts, QuotedTextsAndSharedLabels) {
  const auto en = catalogue("en");
  EXPECT_EQ(en->usersSearch(), "Search climbers...");
  EXPECT_EQ(en->profileAvgAttempts(), "Avg attempts/send");
  EXPECT_EQ(en->timeAgoNow(), "just now");
  EXPECT_EQ(en->reportSent(), "Thanks — we'll review it within 24 hours.");
  // These pairs are separate messages that must read the same, so a translation changed in one has
  // to be changed in the other.
  for (const char* language : kLanguages) {
    const auto l10n = catalogue(language);
    EXPECT_EQ(l10n->commonCancel(), l10n->commonCancelLabel()) << language;
    EXPECT_EQ(l10n->commonClose(), l10n->welcomeClose()) << language;
    EXPECT_EQ(l10n->commonRetry(), l10n->errorRetry()) << language;
    EXPECT_FALSE(l10n->roleClimber().isEmpty()) << language;
  }
}

}  // namespace
}  // namespace dorv::l10n
