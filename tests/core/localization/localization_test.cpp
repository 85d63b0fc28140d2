// Language choice: resolution, the stored choice, the context-free catalogue, short dates and the
// picker.
#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include "core/localization/app_localizations_x.h"
#include "core/localization/app_strings.h"
#include "core/localization/language_picker_screen.h"
#include "core/localization/locale_notifier.h"
#include "core/localization/supported_locales.h"
#include "tests/core/app/shell_fixture.h"
#include "tests/support/render.h"

namespace dorv::core::test {
namespace {

using l10n::Locale;

// An empty tag stands for "no locale", so the tables below can hold plain strings. The pointer is
// dereferenced first and must not be null.
std::optional<Locale> loc(const char* tag) {
  if (!*tag) return std::nullopt;
  return Locale::parse(QString::fromLatin1(tag));
}

TEST(LocalizationTest, SupportedLocalesKeepTheirOrder) {
  QStringList codes;
  // Compared as an ordered list, so moving a language fails the test just as adding or dropping
  // one does.
  for (const auto& entry : supportedAppLocales()) codes << entry.locale.languageCode();
  EXPECT_EQ(codes, QStringList({"sk", "cs", "en", "uk", "pl", "ru", "fr", "es"}));
  EXPECT_EQ(supportedAppLocales()[3].nativeName, QStringLiteral("Українська"));
}

TEST(LocalizationTest, ResolvesTheChoiceThenThePlatformThenSlovak) {
  // An unsupported choice is skipped rather than sent straight to Slovak: with "de" chosen on a
  // "pl_PL" device the answer is "pl". Slovak comes last, as for "pt_BR" with no choice. The
  // country part plays no role in the result, so "cs_CZ" gives "cs".
  const struct {
    const char* chosen;
    const char* platform;
    const char* expected;
  } cases[] = {
      {"", "cs_CZ", "cs"}, {"", "de_DE", "sk"},   {"en", "cs_CZ", "en"}, {"", "en_US", "en"},
      {"", "pt_BR", "sk"}, {"de", "pl_PL", "pl"}, {"", "", "sk"},        {"uk", "", "uk"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(resolveAppLocale(loc(c.chosen), loc(c.platform)).languageCode(), c.expected)
        << c.chosen << " / " << c.platform;
  }
}

TEST(LocalizationTest, AppStringsFollowTheChoiceAndThePlatform) {
  AppStrings::setPlatformLocaleSource([] { return Locale::parse("de_AT"); });
  // A missing choice means following the platform source, which says "de_AT" here.
  AppStrings::update(std::nullopt);
  EXPECT_EQ(AppStrings::locale().languageCode(), "sk") << "an unsupported system language is Slovak";
  // An explicit choice wins while the platform source still answers "de_AT".
  AppStrings::update(Locale::fromSubtags("en"));
  EXPECT_EQ(AppStrings::current().localeName(), "en");
  AppStrings::setPlatformLocaleSource([] { return Locale::parse("cs_CZ"); });
  AppStrings::update(std::nullopt);
  EXPECT_EQ(AppStrings::current().localeName(), "cs");
  QWidget outside;
  // Compares addresses: the widget must get the very same catalogue object, not an equal copy.
  EXPECT_EQ(&l10nOf(&outside), &AppStrings::current()) << "a widget without the catalogue gets AppStrings";
  // AppStrings keeps its source and locale in static state, so both are put back before other
  // tests run.
  AppStrings::setPlatformLocaleSource({});
  AppStrings::update(std::nullopt);
}

TEST(LocalizationTest, LocaleNotifierStoresAndLoadsTheChoice) {
  ShellFixture f({{"app_locale", QStringLiteral("fr")}});
  EXPECT_EQ(f.container->read(localeProvider), Locale::fromSubtags("fr"));
  // The task is detached and no events are processed, so the next read sees only what setLocale
  // does at once.
  platform::async::detach(f.container->notifier(localeProvider).setLocale(Locale::fromSubtags("pl")));
  EXPECT_EQ(f.container->read(localeProvider), Locale::fromSubtags("pl")) << "at once, before it is stored";
  EXPECT_EQ(f.store.getString("app_locale"), "pl");
  // Clearing the choice removes the key instead of storing an empty value, so absence alone means
  // "follow the system".
  platform::async::detach(f.container->notifier(localeProvider).setLocale(std::nullopt));
  EXPECT_FALSE(f.store.containsKey("app_locale"));
  // A second container over the same store has no state of its own, so its answer can only come
  // from what was stored.
  ProviderContainer next({sharedPreferencesProvider.overrideWithValue(static_cast<PreferencesStore*>(&f.store))});
  EXPECT_EQ(next.read(localeProvider), std::nullopt) << "a new session reads the choice again";
}

TEST(LocalizationTest, ShortDatesUseTheLanguagesForms) {
  // Local time keeps the expected digits the same whatever time zone the machine uses.
  const QDateTime when(QDate(2026, 3, 7), QTime(18, 5), Qt::LocalTime);
  EXPECT_TRUE(formatShortDate("en", when).contains("3/7/2026")) << formatShortDate("en", when).toStdString();
  EXPECT_TRUE(formatShortDate("sk", when).contains("7. 3. 2026")) << formatShortDate("sk", when).toStdString();
  // One numeric date in each language: the short date is the one the exports stamp, full year and
  // all (Czech once wrote "07.03.26" here and "7. 3. 2026" there).
  EXPECT_EQ(formatShortDate("cs", when), "7. 3. 2026");
  for (const char* language : {"cs", "en", "es", "fr", "pl", "ru", "sk", "uk"})
    EXPECT_EQ(formatShortDate(language, when), formatDate(language, DatePattern::skeleton("yMd"), when)) << language;
  // The last argument picks the clock: true writes 18:05, false writes 6:05. The two checks cannot
  // pass for each other, since "18:05" does not contain "6:05".
  EXPECT_TRUE(formatShortDateTime("sk", when, true).endsWith("18:05"))
      << formatShortDateTime("sk", when, true).toStdString();
  EXPECT_TRUE(formatShortDateTime("en", when, false).contains("6:05"))
      << formatShortDateTime("en", when, false).toStdString();
  // A time stored in UTC shows the device's local date and time.
  const QDateTime utc = when.toUTC();
  // Both values are the same instant, so equal texts mean the UTC one was converted before it was
  // written.
  EXPECT_EQ(formatShortDateTime("sk", utc, true), formatShortDateTime("sk", when, true));
}

TEST(LocalizationTest, DatesBySkeletonOrPatternInTheLanguageAsked) {
  const QDateTime when(QDate(2026, 3, 7), QTime(18, 5, 9), Qt::LocalTime);
  struct Row {
    const char* language;
    DatePattern pattern;
    const char* expected;
  };
  // A skeleton names the wanted fields and leaves their arrangement to the language, while an
  // exact pattern fixes the order and punctuation. So "EEEE d. MMMM y" in Slovak gives "sobota 7.
  // marca 2026", with the month in the form used after a day number.
  const Row rows[] = {
      {"sk", DatePattern::skeleton("Hms"), "18:05:09"},
      {"en", DatePattern::skeleton("yMMMM"), "March 2026"},
      {"ru", DatePattern::exact("d MMMM"), "7 \u043c\u0430\u0440\u0442\u0430"},
      {"sk", DatePattern::exact("EEEE d. MMMM y"), "sobota 7. marca 2026"},
      // No date data for the language: English names, never "M03".
      {"qx", DatePattern::exact("MMMM"), "March"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.language) + " " + row.pattern.text.toStdString());
    const QString written = formatDate(QString::fromLatin1(row.language), row.pattern, when);
    EXPECT_EQ(written, QString::fromUtf8(row.expected)) << written.toStdString();
    // Asking twice (the second from the kept pattern) writes the same.
    EXPECT_EQ(formatDate(QString::fromLatin1(row.language), row.pattern, when), written);
  }
}

TEST(LanguagePickerTest, MarksTheChoiceAndStoresATap) {
  ShellFixture f({{"app_locale", QStringLiteral("cs")}});
  auto* picker = new LanguagePickerScreen;
  bool closed = false;
  picker->setOnClose([&closed] { closed = true; });
  f.scope->setChild(picker);
  f.scope->show();
  processEvents();
  auto* czech = picker->findChild<LanguageCard*>("languageCard_cs");
  auto* system = picker->findChild<LanguageCard*>("languageSystemCard");
  ASSERT_TRUE(czech && system);
  // isVisibleTo asks whether the mark would show if the picker were shown, so the answer does not
  // depend on the window really being on screen.
  EXPECT_TRUE(czech->check->isVisibleTo(picker));
  EXPECT_FALSE(system->check->isVisibleTo(picker));
  EXPECT_FALSE(picker->findChild<LanguageCard*>("languageCard_sk")->check->isVisibleTo(picker));
  const QString png = dorv::test::renderToPng(f.scope.get(), "language_picker", 400, 800);
  EXPECT_FALSE(png.isEmpty());

  // The system card stands for no choice: the tap removes the stored "cs" and calls the close
  // callback within the click itself.
  QTest::mouseClick(system, Qt::LeftButton);
  EXPECT_TRUE(closed);
  EXPECT_FALSE(f.store.containsKey("app_locale"));
  EXPECT_EQ(f.container->read(localeProvider), std::nullopt);
  // A second tap while closing does nothing.
  QTest::mouseClick(picker->findChild<LanguageCard*>("languageCard_en"), Qt::LeftButton);
  // The close callback here only sets a flag, so the picker is still alive and clickable. It has
  // to ignore the tap on English by itself, or "en" would be stored after closing.
  EXPECT_FALSE(f.store.containsKey("app_locale"));
}

}  // namespace
}  // namespace dorv::core::test
