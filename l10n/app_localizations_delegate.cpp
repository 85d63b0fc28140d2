/*
 * Turns a locale into the texts of its language, or into an error when there are none. isSupported
 * answers from a list of codes, while load goes through the comparisons in lookupAppLocalizations.
 * The list and the comparisons are separate, so a new language has to be added to both or the two
 * will disagree. Both read Locale::languageCode(), so a deprecated code is judged by its
 * replacement.
 */
#include "l10n/app_localizations_delegate.h"

#include <QtCore/QStringList>

#include "l10n/app_localizations_cs.h"
#include "l10n/app_localizations_en.h"
#include "l10n/app_localizations_es.h"
#include "l10n/app_localizations_fr.h"
#include "l10n/app_localizations_pl.h"
#include "l10n/app_localizations_ru.h"
#include "l10n/app_localizations_sk.h"
#include "l10n/app_localizations_uk.h"

namespace dorv::l10n {
namespace {

const QStringList& supportedLanguages() {
  static const QStringList languages{"cs", "en", "es", "fr", "pl", "ru", "sk", "uk"};
  return languages;
}

// toString() gives the replaced codes, so a locale made from "iw_IL" is reported as "he_IL".
std::string unsupportedMessage(const Locale& locale) {
  return QStringLiteral(
             "AppLocalizations.delegate failed to load unsupported locale \"%1\". This is likely "
             "an issue with the localizations generation tool. Please report this problem "
             "together with a small sample application that shows it and the catalogue "
             "generator's configuration (l10n/CMakeLists.txt and the sources in l10n/messages/).")
      .arg(locale.toString())
      .toStdString();
}

}  // namespace

AppLocalizations::~AppLocalizations() = default;

const AppLocalizationsDelegate AppLocalizations::delegate;

UnsupportedLocaleError::UnsupportedLocaleError(const Locale& locale)
    : std::runtime_error(unsupportedMessage(locale)), locale_(locale) {}

// Each call builds a new object, so two lookups of one locale give different pointers. The object
// is told the language only: "sk_Latn_SK" and "sk" both pass on "sk".
std::shared_ptr<const AppLocalizations> lookupAppLocalizations(const Locale& locale) {
  const QString language = locale.languageCode();
  if (language == QLatin1String("cs")) return std::make_shared<AppLocalizationsCs>(language);
  if (language == QLatin1String("en")) return std::make_shared<AppLocalizationsEn>(language);
  if (language == QLatin1String("es")) return std::make_shared<AppLocalizationsEs>(language);
  if (language == QLatin1String("fr")) return std::make_shared<AppLocalizationsFr>(language);
  if (language == QLatin1String("pl")) return std::make_shared<AppLocalizationsPl>(language);
  if (language == QLatin1String("ru")) return std::make_shared<AppLocalizationsRu>(language);
  if (language == QLatin1String("sk")) return std::make_shared<AppLocalizationsSk>(language);
  if (language == QLatin1String("uk")) return std::make_shared<AppLocalizationsUk>(language);
  throw UnsupportedLocaleError(locale);
}

bool AppLocalizationsDelegate::isSupported(const Locale& locale) const {
  return supportedLanguages().contains(locale.languageCode());
}

// The lookup runs before the future is made, so an unsupported locale throws out of load() itself
// and not through the returned future.
QFuture<std::shared_ptr<const AppLocalizations>> AppLocalizationsDelegate::load(const Locale& locale) const {
  return QtFuture::makeReadyFuture(lookupAppLocalizations(locale));
}

bool AppLocalizationsDelegate::shouldReload(const AppLocalizationsDelegate& /*old*/) const { return false; }

}  // namespace dorv::l10n
