// Choosing the catalogue of a locale: the lookup, the delegate the window loads it through, and
// the error for a language the catalogue does not have.
#pragma once

#include <QtCore/QFuture>
#include <memory>
#include <stdexcept>

#include "l10n/app_localizations.h"
#include "l10n/locale.h"

namespace dorv::l10n {

// Raised for a locale whose language is not one of the catalogue's eight.
class UnsupportedLocaleError : public std::runtime_error {
 public:
  explicit UnsupportedLocaleError(const Locale& locale);
  const Locale& locale() const { return locale_; }

 private:
  Locale locale_;
};

// The implementation for the locale's language (script and country are ignored; the language
// code is compared exactly, case included). Throws UnsupportedLocaleError for any other language.
std::shared_ptr<const AppLocalizations> lookupAppLocalizations(const Locale& locale);

class AppLocalizationsDelegate {
 public:
  constexpr AppLocalizationsDelegate() = default;

  bool isSupported(const Locale& locale) const;
  // Already finished when returned: the catalogue is ready without waiting for the event loop.
  // Throws UnsupportedLocaleError like lookupAppLocalizations.
  QFuture<std::shared_ptr<const AppLocalizations>> load(const Locale& locale) const;
  // The texts are compiled in and never change, so a new delegate never means new texts.
  bool shouldReload(const AppLocalizationsDelegate& old) const;
};

}  // namespace dorv::l10n
