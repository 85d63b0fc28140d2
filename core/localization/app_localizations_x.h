// How every screen reaches the catalogue and formats short dates.
//
//   label->setText(l10nOf(this).navErrorTitle());
//   dateLabel->setText(shortDate(this, sentAt));
#pragma once

#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>

#include "l10n/app_localizations.h"
#include "l10n/locale.h"

class QWidget;

namespace dorv::core {

// The catalogue handed down to `widget` by the application root; AppStrings::current() (the
// language in use) when the widget is not below it yet, as a page being built is. Never null.
const l10n::AppLocalizations& l10nOf(const QWidget* widget);
// Whether a catalogue was handed down to `widget` (a language is known at that spot of the tree).
bool hasLocalizations(const QWidget* widget);

// Hands a catalogue down to `host` and everything below it.
void provideLocalizations(QWidget* host, std::shared_ptr<const l10n::AppLocalizations> localizations);

// The date in local time in the language's short form ("15. 12. 2026", "12/15/26").
QString shortDate(const QWidget* widget, const QDateTime& when);
// The short date, a blank, and the time of day, in 24-hour form when the platform asks for it.
QString shortDateTime(const QWidget* widget, const QDateTime& when);

// The same for an explicit language; `use24Hour` absent: as the platform asks.
QString formatShortDate(const QString& languageCode, const QDateTime& when);
QString formatShortDateTime(const QString& languageCode, const QDateTime& when, std::optional<bool> use24Hour = {});
// Whether the platform's time format is a 24-hour one.
bool platformUses24HourTime();

// How a date is to be written: an ICU skeleton, whose order and separators the language chooses
// ("Hms", "yMd", "Hm", "yMMMM"), or an explicit ICU pattern written as it stands ("EEEE d. MMMM y").
struct DatePattern {
  enum class Kind { skeleton, pattern };
  Kind kind = Kind::skeleton;
  QString text;

  static DatePattern skeleton(QString text) { return {Kind::skeleton, std::move(text)}; }
  static DatePattern exact(QString text) { return {Kind::pattern, std::move(text)}; }
};

// `when` in local time, written by `pattern` with the month and day names of `languageCode`. A
// language ICU has no date data for is written in English, so a name never shows as a number
// code; an unusable pattern gives the ISO form.
QString formatDate(const QString& languageCode, const DatePattern& pattern, const QDateTime& when);

}  // namespace dorv::core
