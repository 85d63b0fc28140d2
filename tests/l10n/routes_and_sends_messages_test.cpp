// The texts of routes and sends: the two attempt-count plurals, the parameters of the grade, author
// and byline messages, the quoted unknown grade, and the English texts the screens rely on word for word.
#include "l10n/app_localizations.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QVariant>

#include <gtest/gtest.h>

#include "l10n/app_localizations_delegate.h"

namespace dorv::l10n {
namespace {

// The languages for checks that hold everywhere. Tests with a table of their own list their
// languages there instead.
const char* const kLanguages[] = {"cs", "en", "es", "fr", "pl", "ru", "sk", "uk"};

// Finds the catalogue of a bare language code. The tests call it again for each row or language,
// so no row depends on the one before it.
std::shared_ptr<const AppLocalizations> catalogue(const char* language) {
  return lookupAppLocalizations(Locale::fromSubtags(QString::fromLatin1(language)));
}

// A row for the two attempt-count tests below: the count goes into the message and the complete
// sentence, as UTF-8, must come out.
struct CountCase {
  const char* language;
  qint64 count;
  const char* expected;
};

// The callers never pass 0 (a flash shows its own texts), so the tables start at 1.
TEST(RoutesAndSendsMessages, SentAfterAttemptsChoosesTheFormOfEachLanguage) {
  // The rows sit where a plural category changes. In Czech, Slovak and Polish 2 and 5 belong to
  // different categories, but after "po" the sentence reads the same, so both forms must carry the
  // same wording. In Russian 21 reads like 1 while 11 reads like 5. A million is a category of its
  // own in Spanish and French and must still give the ordinary plural. Large counts are written
  // without separators.
  const CountCase cases[] = {
      {"cs", 1, "Tuto cestu jsi přelezl/a po 1 neúspěšném pokusu."},
      {"cs", 2, "Tuto cestu jsi přelezl/a po 2 neúspěšných pokusech."},
      {"cs", 5, "Tuto cestu jsi přelezl/a po 5 neúspěšných pokusech."},
      {"cs", 21, "Tuto cestu jsi přelezl/a po 21 neúspěšných pokusech."},
      {"sk", 1, "Túto cestu si preliezol po 1 neúspešnom pokuse."},
      {"sk", 2, "Túto cestu si preliezol po 2 neúspešných pokusoch."},
      {"sk", 5, "Túto cestu si preliezol po 5 neúspešných pokusoch."},
      {"sk", 21, "Túto cestu si preliezol po 21 neúspešných pokusoch."},
      {"sk", 1000000, "Túto cestu si preliezol po 1000000 neúspešných pokusoch."},
      {"en", 1, "You sent this route after 1 failed attempt."},
      {"en", 2, "You sent this route after 2 failed attempts."},
      {"en", 21, "You sent this route after 21 failed attempts."},
      {"en", 1000, "You sent this route after 1000 failed attempts."},
      {"es", 1, "Encadenaste esta ruta tras 1 intento fallido."},
      {"es", 5, "Encadenaste esta ruta tras 5 intentos fallidos."},
      {"es", 1000000, "Encadenaste esta ruta tras 1000000 intentos fallidos."},
      {"fr", 1, "Tu as réalisé cette voie après 1 essai raté."},
      {"fr", 2, "Tu as réalisé cette voie après 2 essais ratés."},
      {"fr", 1000000, "Tu as réalisé cette voie après 1000000 essais ratés."},
      {"pl", 1, "Przeszedłeś/przeszłaś tę trasę po 1 nieudanej próbie."},
      {"pl", 2, "Przeszedłeś/przeszłaś tę trasę po 2 nieudanych próbach."},
      {"pl", 5, "Przeszedłeś/przeszłaś tę trasę po 5 nieudanych próbach."},
      {"pl", 21, "Przeszedłeś/przeszłaś tę trasę po 21 nieudanych próbach."},
      {"pl", 22, "Przeszedłeś/przeszłaś tę trasę po 22 nieudanych próbach."},
      {"ru", 1, "Ты прошёл/прошла этот маршрут после 1 неудачной попытки."},
      {"ru", 2, "Ты прошёл/прошла этот маршрут после 2 неудачных попыток."},
      {"ru", 5, "Ты прошёл/прошла этот маршрут после 5 неудачных попыток."},
      {"ru", 11, "Ты прошёл/прошла этот маршрут после 11 неудачных попыток."},
      {"ru", 21, "Ты прошёл/прошла этот маршрут после 21 неудачной попытки."},
      {"ru", 22, "Ты прошёл/прошла этот маршрут после 22 неудачных попыток."},
      {"uk", 1, "Ти пройшов/пройшла цей маршрут після 1 невдалої спроби."},
      {"uk", 3, "Ти пройшов/пройшла цей маршрут після 3 невдалих спроб."},
      {"uk", 5, "Ти пройшов/пройшла цей маршрут після 5 невдалих спроб."},
      {"uk", 21, "Ти пройшов/пройшла цей маршрут після 21 невдалої спроби."},
      {"uk", 22, "Ти пройшов/пройшла цей маршрут після 22 невдалих спроб."},
      {"uk", 111, "Ти пройшов/пройшла цей маршрут після 111 невдалих спроб."},
  };
  for (const CountCase& c : cases) {
    // Full equality covers the form, the inserted number and the rest of the sentence at once.
    EXPECT_EQ(catalogue(c.language)->ascentSentAfter(c.count), QString::fromUtf8(c.expected))
        << c.language << " " << c.count;
  }
}

TEST(RoutesAndSendsMessages, RouteImageAttemptsLineChoosesTheFormOfEachLanguage) {
  // The same boundaries for the shorter line on the image. Polish 12 and 22 differ in category but
  // not in wording, and in Ukrainian 1000 takes the wording of 5 and has no separator.
  const CountCase cases[] = {
      {"cs", 1, "Přelezeno po 1 pokusu"},        {"cs", 3, "Přelezeno po 3 pokusech"},
      {"cs", 5, "Přelezeno po 5 pokusech"},      {"cs", 21, "Přelezeno po 21 pokusech"},
      {"sk", 1, "Prelezené po 1 pokuse"},        {"sk", 2, "Prelezené po 2 pokusoch"},
      {"sk", 5, "Prelezené po 5 pokusoch"},      {"sk", 22, "Prelezené po 22 pokusoch"},
      {"en", 1, "Sent after 1 attempt"},         {"en", 2, "Sent after 2 attempts"},
      {"en", 21, "Sent after 21 attempts"},      {"es", 1, "Encadenada tras 1 intento"},
      {"es", 2, "Encadenada tras 2 intentos"},   {"fr", 1, "Réalisé après 1 essai"},
      {"fr", 5, "Réalisé après 5 essais"},       {"pl", 1, "Zaliczone po 1 próbie"},
      {"pl", 2, "Zaliczone po 2 próbach"},       {"pl", 12, "Zaliczone po 12 próbach"},
      {"pl", 22, "Zaliczone po 22 próbach"},     {"ru", 1, "Пройдено после 1 попытки"},
      {"ru", 2, "Пройдено после 2 попыток"},     {"ru", 5, "Пройдено после 5 попыток"},
      {"ru", 21, "Пройдено после 21 попытки"},   {"ru", 22, "Пройдено после 22 попыток"},
      {"uk", 1, "Пройдено після 1 спроби"},      {"uk", 4, "Пройдено після 4 спроб"},
      {"uk", 5, "Пройдено після 5 спроб"},       {"uk", 21, "Пройдено після 21 спроби"},
      {"uk", 1000, "Пройдено після 1000 спроб"},
  };
  for (const CountCase& c : cases) {
    EXPECT_EQ(catalogue(c.language)->routePostAfterAttempts(c.count), QString::fromUtf8(c.expected))
        << c.language << " " << c.count;
  }
}

// 21 shares the form of 5 in Czech, Slovak and English, and the form of 1 (with the count inserted,
// not a fixed 1) in Russian and Ukrainian; checked on both messages without restating their texts.
TEST(RoutesAndSendsMessages, TwentyOneFollowsFiveOrOneByLanguage) {
  const struct {
    const char* language;
    // The count whose sentence should be the same as that of 21 except for the number.
    qint64 sameFormAs;
  } cases[] = {{"cs", 5}, {"sk", 5}, {"en", 5}, {"es", 5}, {"fr", 5}, {"pl", 5}, {"ru", 1}, {"uk", 1}};
  for (const auto& c : cases) {
    const auto l10n = catalogue(c.language);
    const QString model = QString::number(c.sameFormAs);
    // Takes the sentence for the model count and swaps the number. In Russian, "после 1 неудачной
    // попытки" becomes "после 21 неудачной попытки", which must equal the real text for 21. This
    // works because the model digit occurs in the sentence only as the count, and the replacement
    // does not search the text it has just inserted.
    EXPECT_EQ(l10n->ascentSentAfter(21), l10n->ascentSentAfter(c.sameFormAs).replace(model, "21")) << c.language;
    EXPECT_EQ(l10n->routePostAfterAttempts(21), l10n->routePostAfterAttempts(c.sameFormAs).replace(model, "21"))
        << c.language;
  }
}

// A count of 0 never reaches the plurals: the sheet and the image have flash texts of their own,
// which state no number and differ from the texts of a send after attempts.
TEST(RoutesAndSendsMessages, FlashTextsStandApartFromTheTextsOfASendAfterAttempts) {
  // Matches one ASCII digit, which is enough to notice a count in a text.
  const QRegularExpression digit(QStringLiteral("\\d"));
  for (const char* language : kLanguages) {
    const auto l10n = catalogue(language);
    // The list holds its own copies of the three texts and lives as long as the loop, so the
    // references stay valid.
    for (const QString& flash : {l10n->ascentFlashMessage(), l10n->routePostFlash(), l10n->routePostTagFlash()}) {
      EXPECT_FALSE(flash.isEmpty()) << language;
      // A number here would mean that a text with a count had been used for a flash.
      EXPECT_FALSE(flash.contains(digit)) << language << ": " << flash.toStdString();
    }
    // Compared with count 1, the smallest one the callers pass.
    EXPECT_NE(l10n->ascentFlashMessage(), l10n->ascentSentAfter(1)) << language;
    EXPECT_NE(l10n->routePostFlash(), l10n->routePostAfterAttempts(1)) << language;
    // These pairs take no count. Each holds two states that a reader must be able to tell apart,
    // so a translation with the same word for both fails.
    EXPECT_NE(l10n->routePostTagFlash(), l10n->routePostTag()) << language;
    EXPECT_NE(l10n->ascentFlash(), l10n->ascentSend()) << language;
    EXPECT_NE(l10n->flash_exclamation(), l10n->climbed_exclamation()) << language;
    EXPECT_NE(l10n->commentBadgeFlash(), l10n->commentBadgeTried()) << language;
    // The badge for a tried route is held against the flash badge above and the text for a route
    // not sent here, so it must differ from both.
    EXPECT_NE(l10n->commentBadgeTried(), l10n->dojmyNotSent()) << language;
  }
}

TEST(RoutesAndSendsMessages, MessagesInsertTheirParameters) {
  for (const char* language : kLanguages) {
    const auto l10n = catalogue(language);
    // The space in the searched text shows that the grade is separated from the word before it.
    EXPECT_TRUE(l10n->gradeAuthorOriginal("6B+").contains(" 6B+")) << language;
    // Grade and names come last in these two messages in every language, with nothing after them,
    // not even a full stop.
    EXPECT_TRUE(l10n->gradeSetDone("7A+").endsWith(" 7A+")) << language;
    EXPECT_TRUE(l10n->routePostBy("Jana, Peter").endsWith(" Jana, Peter")) << language;
    // The count of further authors comes as a number or as a text; a thousand has no separator.
    EXPECT_TRUE(l10n->authorsMore(QVariant(qint64(3))).contains(" 3")) << language;
    // The text variant must be inserted just like the number, so a caller may pass a count it has
    // already formatted.
    EXPECT_TRUE(l10n->authorsMore(QVariant(QStringLiteral("12"))).contains(" 12")) << language;
    // Written as "1 000" or "1,000" the number would not match.
    EXPECT_TRUE(l10n->authorsMore(QVariant(qint64(1000))).contains(" 1000")) << language;
    // An empty grade inserts nothing: the text is its fixed part alone.
    EXPECT_EQ(l10n->gradeSetDone("7A+"), l10n->gradeSetDone("") + "7A+") << language;
  }
  // Whole sentences for a few languages, where the loop above checks only the inserted part. The
  // French one has a space before the colon, and that space is compared too.
  EXPECT_EQ(catalogue("sk")->gradeSetDone("6A"), QString::fromUtf8("Obťažnosť nastavená: 6A"));
  EXPECT_EQ(catalogue("cs")->gradeAuthorOriginal("6C"), QString::fromUtf8("Autor původně určil obtížnost 6C."));
  EXPECT_EQ(catalogue("fr")->gradeSetDone("6A"), QString::fromUtf8("Cotation définie : 6A"));
  EXPECT_EQ(catalogue("ru")->authorsMore(QVariant(qint64(2))), QString::fromUtf8("и ещё 2"));
  EXPECT_EQ(catalogue("uk")->authorsMore(QVariant(qint64(2))), QString::fromUtf8("і ще 2"));
}

// A byline of one author is that author's first name alone: no and-word comes with it.
TEST(RoutesAndSendsMessages, BylineOfASingleAuthorHasNoAndWord) {
  for (const char* language : kLanguages) {
    const auto l10n = catalogue(language);
    // The message receives the names as one finished text; joining several authors is left to the
    // caller.
    const QString byline = l10n->routePostBy("Jana");
    EXPECT_TRUE(byline.endsWith(" Jana")) << language;
    // The boundaries keep a short and-word from matching inside another word: the letter "a" alone
    // would be found in "Jana". The option makes the boundaries respect Cyrillic letters. Without
    // it they know only ASCII ones, a Cyrillic word would never match, and the check would pass
    // whatever the byline said. Escaping makes the word literal, whatever characters it has.
    const QRegularExpression andWord(QStringLiteral("\\b%1\\b").arg(QRegularExpression::escape(l10n->authorsAnd())),
                                     QRegularExpression::UseUnicodePropertiesOption);
    EXPECT_FALSE(byline.contains(andWord)) << language << ": " << byline.toStdString();
  }
  // The start differs, a preposition in English and a label with a colon in Slovak, but the name
  // is last in both.
  EXPECT_EQ(catalogue("en")->routePostBy("Jana"), "by Jana");
  EXPECT_EQ(catalogue("sk")->routePostBy("Jana"), "Autor: Jana");
}

TEST(RoutesAndSendsMessages, UnknownGradeIsQuotedWithTheMarksOfEachLanguage) {
  const struct {
    const char* language;
    // The question mark within the marks of the language, including the inner spaces in French.
    const char* quoted;
    const char* backUnknown;
  } cases[] = {
      {"en", "“?”", "Grade set back to “?”"},    {"cs", "„?“", "Obtížnost vrácena na „?“"},
      {"sk", "„?“", "Obťažnosť vrátená na „?“"}, {"pl", "„?”", "Wycena przywrócona do „?”"},
      {"es", "«?»", "Grado devuelto a «?»"},     {"ru", "«?»", "Категория сброшена на «?»"},
      {"uk", "«?»", "Категорію скинуто до «?»"}, {"fr", "« ? »", "Cotation remise à « ? »"},
  };
  for (const auto& c : cases) {
    const auto l10n = catalogue(c.language);
    const QString quoted = QString::fromUtf8(c.quoted);
    // Compared in full, while the two longer texts below only need to contain the same quoted
    // mark. A grade quoted in different ways across the three messages therefore fails.
    EXPECT_EQ(l10n->gradeSetBackUnknown(), QString::fromUtf8(c.backUnknown)) << c.language;
    EXPECT_TRUE(l10n->gradeSetHintWheel().contains(quoted)) << c.language;
    EXPECT_TRUE(l10n->perceivedDifficultyInfo().contains(quoted)) << c.language;
  }
}

// The texts state the limits the program keeps: grades stay open to change for 3 days, the
// misclick note speaks of 5 minutes, and the vote steps are 3, 5, 7.
TEST(RoutesAndSendsMessages, TextsStateTheirNumbersInEveryLanguage) {
  for (const char* language : kLanguages) {
    const auto l10n = catalogue(language);
    // The spaces on both sides keep a number such as 13 or 30 from passing as 3.
    EXPECT_TRUE(l10n->gradeSetHintWheel().contains(" 3 ")) << language;
    EXPECT_TRUE(l10n->gradeAwareInfo().contains(" 5 ")) << language;
    // The text must keep its blank line between paragraphs in each translation.
    EXPECT_TRUE(l10n->gradeAwareInfo().contains("\n\n")) << language;
    // The bracket is left open in the search because the list may go on: in English an ellipsis
    // follows the 7.
    EXPECT_TRUE(l10n->perceivedDifficultyInfo().contains("(3, 5, 7")) << language;
    EXPECT_TRUE(l10n->routePostDownload().endsWith("PNG")) << language;
  }
}

// The word goes into the saved image's file name ("dorv-<word>.png"), so it stays plain ASCII.
TEST(RoutesAndSendsMessages, ImageFileWordIsSafeInAFileName) {
  // One or more lowercase Latin letters and nothing else. Capitals, accents, digits, spaces and an
  // empty word all fail, so Russian and Ukrainian need a word in Latin letters here.
  const QRegularExpression plain(QStringLiteral("^[a-z]+$"));
  for (const char* language : kLanguages) {
    const QString word = catalogue(language)->routePostFileWord();
    EXPECT_TRUE(plain.match(word).hasMatch()) << language << ": " << word.toStdString();
  }
}

// The copy chip of the route's QR sheet uses the toolkit's copy label of each language.
TEST(RoutesAndSendsMessages, QrCopyUsesTheToolkitsCopyLabel) {
  const struct {
    const char* language;
    const char* label;
  } cases[] = {{"cs", "Kopírovat"}, {"en", "Copy"},       {"es", "Copiar"},    {"fr", "Copier"},
               {"pl", "Kopiuj"},    {"ru", "Копировать"}, {"sk", "Kopírovať"}, {"uk", "Копіювати"}};
  for (const auto& c : cases) {
    // The labels are written out here, so the test compares with fixed words and does not ask the
    // toolkit for its own.
    EXPECT_EQ(catalogue(c.language)->routeQrCopy(), QString::fromUtf8(c.label)) << c.language;
  }
}

// Short texts are compared whole, with their parameters already inserted while the table is built.
// The byline row passes three names as one text and expects only "by" in front of it.
TEST(RoutesAndSendsMessages, EnglishTextsAsTheScreensShowThem) {
  const auto en = catalogue("en");
  const struct {
    QString actual;
    const char* expected;
  } cases[] = {
      {en->gradeSetHintWheel(),
       "Scroll the scales and confirm. “?” is first. Anybody can change the grade for 3 days."},
      {en->gradeSetBackUnknown(), "Grade set back to “?”"},
      {en->routePostDownload(), "Download PNG"},
      {en->routePostFileWord(), "send"},
      {en->routePostTagFlash(), "FLASH"},
      {en->routePostTag(), "SENT"},
      {en->routePostFlash(), "Flashed"},
      {en->routePostMadeIn(), "Made in the Dorv app"},
      {en->authorsMore(QVariant(qint64(2))), "and 2 more"},
      {en->gradeAuthorOriginal("6B+"), "The author originally set the grade 6B+."},
      {en->gradeSetDone("7A"), "Grade set: 7A"},
      {en->routePostBy("Peter, Jana and Eva"), "by Peter, Jana and Eva"},
  };
  for (const auto& c : cases) {
    // Both sides are strings of characters by now, so the curly quotes around the question mark
    // are compared as single characters.
    EXPECT_EQ(c.actual, QString::fromUtf8(c.expected));
  }
  // Only the end of this long text is fixed, so the paragraphs before it can be reworded without
  // touching the test.
  EXPECT_TRUE(en->gradeAwareInfo().endsWith(
      "If you misclicked, you can change your mind within 5 minutes (or until you close the app)."));
  // A passage from the middle or the end, wherever it stands. It ties the vote steps 3, 5, 7 to
  // their explanation and is decoded from UTF-8 because of the ellipsis and the curly quotes.
  EXPECT_TRUE(en->perceivedDifficultyInfo().contains(QString::fromUtf8(
      "The further a route is from the author's grade, the more votes the next step needs (3, 5, 7 …). "
      "Routes with the grade “?” are not voted on.")));
}

}  // namespace
}  // namespace dorv::l10n
