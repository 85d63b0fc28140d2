/*
 * Finds the strings that apply to a widget and formats dates through ICU. Strings come from the
 * handle a Scope gives for the widget, or from AppStrings when there is none. The date functions
 * lead to formatDate, which chooses an ICU locale, turns a skeleton into a pattern and formats the
 * time; the widget variants add the language taken from l10nOf. When ICU reports a failure the
 * result is an ISO date, not an error.
 */
#include "core/localization/app_localizations_x.h"
#include "core/localization/sentence_dates.h"

#include <QHash>
#include <QLocale>

#include <cstring>
#include <mutex>

#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>

#include "core/localization/app_strings.h"
#include "platform/state/scope.h"

namespace dorv::core {

namespace {

using LocalizationsHandle = std::shared_ptr<const l10n::AppLocalizations>;

// Both sides hold UTF-16, so the units are copied without conversion. The length is passed because
// ICU's buffer need not end in a null.
QString toQString(const icu::UnicodeString& text) {
  return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

// Both count milliseconds since the epoch in UTC, so only the number type changes.
UDate udateOf(const QDateTime& when) { return static_cast<UDate>(when.toMSecsSinceEpoch()); }

// The ICU locale for a language code; English when ICU has no date data for the language.
icu::Locale dateLocaleFor(const QString& languageCode) {
  const icu::Locale wanted(languageCode.toLatin1().constData());
  if (!wanted.isBogus() && wanted.getLanguage()[0] != '\0') {
    int32_t count = 0;
    const icu::Locale* available = icu::DateFormat::getAvailableLocales(count);
    for (int32_t i = 0; i < count; ++i) {
      // Only the language part is compared, but the whole locale is returned: "de_AT" matches on
      // "de" and keeps its region.
      if (std::strcmp(available[i].getLanguage(), wanted.getLanguage()) == 0) return wanted;
    }
  }
  return icu::Locale::getEnglish();
}

icu::UnicodeString toUnicode(const QString& text) {
  return icu::UnicodeString(reinterpret_cast<const UChar*>(text.utf16()), static_cast<int32_t>(text.size()));
}

// The pattern with its stand-alone month fields (L) written as format-context ones (M), quoted
// literals left as they are.
icu::UnicodeString withFormatMonths(const icu::UnicodeString& pattern) {
  icu::UnicodeString out(pattern);
  bool quoted = false;
  for (int32_t i = 0; i < out.length(); ++i) {
    const char16_t c = out.charAt(i);
    // A doubled quote, which stands for an apostrophe, flips the state twice and so leaves it
    // unchanged. "LLLL 'L' y" becomes "MMMM 'L' y".
    if (c == u'\'')
      quoted = !quoted;
    else if (!quoted && c == u'L')
      out.setCharAt(i, u'M');
  }
  return out;
}

// The language's pattern for a skeleton. Building a pattern generator takes milliseconds, so the
// patterns found are kept per language and skeleton.
std::optional<icu::UnicodeString> patternForSkeleton(const icu::Locale& locale, const QString& skeleton) {
  static std::mutex mutex;
  static QHash<QString, icu::UnicodeString> found;
  // The full locale name is part of the key, as in "de|yMd", so regions of one language do not
  // share patterns.
  const QString key = QString::fromLatin1(locale.getName()) + QLatin1Char('|') + skeleton;
  {
    const std::lock_guard lock(mutex);
    if (const auto it = found.constFind(key); it != found.cend()) return *it;
  }
  // The generator is built outside the lock, so other threads can read the table meanwhile. Two
  // threads may then build the same pattern, and the second insert just replaces the first.
  // Failures are not kept and are tried again on the next call.
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::DateTimePatternGenerator> generator(
      icu::DateTimePatternGenerator::createInstance(locale, status));
  if (U_FAILURE(status)) return std::nullopt;
  const icu::UnicodeString pattern = generator->getBestPattern(toUnicode(skeleton), status);
  if (U_FAILURE(status)) return std::nullopt;
  const std::lock_guard lock(mutex);
  found.insert(key, pattern);
  return pattern;
}

QString formatSkeleton(const QString& languageCode, const char* skeleton, const QDateTime& when) {
  return formatDate(languageCode, DatePattern::skeleton(QString::fromLatin1(skeleton)), when);
}

// The language's numeric date with the full year ("yMd"): the one short date of the program, the
// same that the exports stamp, so that a date never reads "18.12.26" on one screen and
// "18. 12. 2026" on the next.
QString formatShortDateIcu(const QString& languageCode, const QDateTime& when) {
  return formatSkeleton(languageCode, "yMd", when);
}

}  // namespace

const l10n::AppLocalizations& l10nOf(const QWidget* widget) {
  if (widget) {
    // A scope may hold an empty handle, so both the pointer and what it points to are checked. The
    // returned reference does not share ownership: it is valid only as long as something else
    // keeps the handle's object alive.
    if (const LocalizationsHandle* handle = platform::state::Scope<LocalizationsHandle>::of(widget); handle && *handle)
      return **handle;
  }
  return AppStrings::current();
}

// True exactly when l10nOf would use a provided handle instead of falling back to the current
// strings.
bool hasLocalizations(const QWidget* widget) {
  if (!widget) return false;
  const LocalizationsHandle* handle = platform::state::Scope<LocalizationsHandle>::of(widget);
  return handle && *handle;
}

void provideLocalizations(QWidget* host, std::shared_ptr<const l10n::AppLocalizations> localizations) {
  platform::state::Scope<LocalizationsHandle>::provide(host, std::move(localizations));
}

QString formatDate(const QString& languageCode, const DatePattern& pattern, const QDateTime& when) {
  const icu::Locale locale = dateLocaleFor(languageCode);
  // A skeleton names the wanted fields and leaves their order to the language; any other kind is
  // used as the finished pattern.
  std::optional<icu::UnicodeString> icuPattern = pattern.kind == DatePattern::Kind::skeleton
                                                     ? patternForSkeleton(locale, pattern.text)
                                                     : std::optional(toUnicode(pattern.text));
  if (!icuPattern) return when.toLocalTime().toString(Qt::ISODate);
  UErrorCode status = U_ZERO_ERROR;
  icu::SimpleDateFormat format(*icuPattern, locale, status);
  if (U_FAILURE(status)) return when.toLocalTime().toString(Qt::ISODate);
  icu::UnicodeString out;
  // Only the instant is passed on, so the text is in ICU's default time zone, whatever zone `when`
  // carries.
  format.format(udateOf(when), out);
  return toQString(out);
}

QString formatDateInSentence(const QString& languageCode, const QString& skeleton, const QDateTime& when) {
  const std::optional<icu::UnicodeString> found = patternForSkeleton(dateLocaleFor(languageCode), skeleton);
  if (!found) return when.toLocalTime().toString(Qt::ISODate);
  // Inside a sentence a month takes its format form, which in some languages differs from the
  // stand-alone one. The altered pattern goes in as an exact one, since looking it up as a
  // skeleton would let ICU choose the fields again.
  return formatDate(languageCode, DatePattern::exact(toQString(withFormatMonths(*found))), when);
}

QString formatShortDate(const QString& languageCode, const QDateTime& when) {
  return formatShortDateIcu(languageCode, when);
}

bool platformUses24HourTime() {
  const QString format = QLocale::system().timeFormat(QLocale::ShortFormat);
  // In Qt's formats H is the 24-hour field, so "HH:mm" gives true and "h:mm AP" false. A format
  // with neither letter counts as 24-hour.
  return format.contains(QLatin1Char('H')) || !format.contains(QLatin1Char('h'));
}

QString formatShortDateTime(const QString& languageCode, const QDateTime& when, std::optional<bool> use24Hour) {
  // A given choice wins over the system's setting.
  const bool h24 = use24Hour.value_or(platformUses24HourTime());
  // Date and time are formatted separately and joined by a space in every language. For five past
  // three in the afternoon "Hm" gives hour 15, "hm" hour 3 with the language's day-period marker.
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
