#include "core/localization/app_localizations_x.h"

#include <QLocale>

#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>

#include "core/localization/app_strings.h"
#include "platform/state/scope.h"

namespace dorv::core {

namespace {

using LocalizationsHandle = std::shared_ptr<const l10n::AppLocalizations>;

QString toQString(const icu::UnicodeString& text) {
  return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

UDate udateOf(const QDateTime& when) { return static_cast<UDate>(when.toMSecsSinceEpoch()); }

// Formats with the language's pattern for a skeleton ("yMd" short date, "Hm"/"hm" time of day);
// ICU converts the instant to the default (local) time zone.
QString formatSkeleton(const QString& languageCode, const char* skeleton, const QDateTime& when) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Locale locale(languageCode.toLatin1().constData());
  std::unique_ptr<icu::DateTimePatternGenerator> generator(
      icu::DateTimePatternGenerator::createInstance(locale, status));
  if (U_FAILURE(status)) return when.toLocalTime().toString(Qt::ISODate);
  const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString(skeleton), status);
  if (U_FAILURE(status)) return when.toLocalTime().toString(Qt::ISODate);
  icu::SimpleDateFormat format(pattern, locale, status);
  if (U_FAILURE(status)) return when.toLocalTime().toString(Qt::ISODate);
  icu::UnicodeString out;
  format.format(udateOf(when), out);
  return toQString(out);
}

QString formatShortDateIcu(const QString& languageCode, const QDateTime& when) {
  const icu::Locale locale(languageCode.toLatin1().constData());
  std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createDateInstance(icu::DateFormat::kShort, locale));
  if (!format) return formatSkeleton(languageCode, "yMd", when);
  icu::UnicodeString out;
  format->format(udateOf(when), out);
  return toQString(out);
}

}  // namespace

const l10n::AppLocalizations& l10nOf(const QWidget* widget) {
  if (widget) {
    if (const LocalizationsHandle* handle = platform::state::Scope<LocalizationsHandle>::of(widget); handle && *handle)
      return **handle;
  }
  return AppStrings::current();
}

bool hasLocalizations(const QWidget* widget) {
  if (!widget) return false;
  const LocalizationsHandle* handle = platform::state::Scope<LocalizationsHandle>::of(widget);
  return handle && *handle;
}

void provideLocalizations(QWidget* host, std::shared_ptr<const l10n::AppLocalizations> localizations) {
  platform::state::Scope<LocalizationsHandle>::provide(host, std::move(localizations));
}

QString formatShortDate(const QString& languageCode, const QDateTime& when) {
  return formatShortDateIcu(languageCode, when);
}

bool platformUses24HourTime() {
  const QString format = QLocale::system().timeFormat(QLocale::ShortFormat);
  return format.contains(QLatin1Char('H')) || !format.contains(QLatin1Char('h'));
}

QString formatShortDateTime(const QString& languageCode, const QDateTime& when, std::optional<bool> use24Hour) {
  const bool h24 = use24Hour.value_or(platformUses24HourTime());
  return formatShortDateIcu(languageCode, when) + QLatin1Char(' ') +
         formatSkeleton(languageCode, h24 ? "Hm" : "hm", when);
}

QString shortDate(const QWidget* widget, const QDateTime& when) {
  return formatShortDate(l10nOf(widget).localeName(), when);
}

QString shortDateTime(const QWidget* widget, const QDateTime& when) {
  return formatShortDateTime(l10nOf(widget).localeName(), when);
}

}  // namespace dorv::core
