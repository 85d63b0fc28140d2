// A locale as the window hands it to the catalogue: a language subtag with optional script and
// country subtags, kept exactly as given (case included) apart from the deprecated codes.
#pragma once

#include <QtCore/QString>

namespace dorv::l10n {

class Locale {
 public:
  Locale() = default;
  static Locale fromSubtags(QString languageCode, QString scriptCode = {}, QString countryCode = {});
  // "sk", "sk_SK", "sk-Latn-SK", "sk_Latn_SK": a language, then an optional four-letter script,
  // then an optional country (two letters or three digits).
  static Locale parse(const QString& tag);

  // The language subtag, with a deprecated code ("iw", "in", "mo", ...) replaced by its
  // preferred value from the IANA language subtag registry.
  QString languageCode() const;
  const QString& scriptCode() const { return scriptCode_; }
  // The country subtag, with a deprecated code ("DD", "ZR", ...) replaced likewise.
  QString countryCode() const;

  // The subtags joined by "_": "sk_Latn_SK".
  QString toString() const;

  bool operator==(const Locale& other) const;

 private:
  QString languageCode_;
  QString scriptCode_;
  QString countryCode_;
};

}  // namespace dorv::l10n
