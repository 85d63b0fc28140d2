/*
 * Splits a locale tag into subtags and stores them as given; deprecated codes are replaced on
 * reading, not on storing. toString() and the comparison go through languageCode() and
 * countryCode(), so locales made from "iw" and "he" are equal and print alike. The tables are
 * consulted once per read.
 */
#include "l10n/locale.h"

#include <QtCore/QHash>
#include <QtCore/QStringList>

namespace dorv::l10n {
namespace {

// Deprecated language subtags and their preferred values (IANA language subtag registry).
const QHash<QString, QString>& deprecatedLanguages() {
  // The result is not looked up again, so each value has to be the final code and not another key
  // of this table.
  static const QHash<QString, QString> map{
      {"in", "id"},   {"iw", "he"},   {"ji", "yi"},   {"jw", "jv"},   {"mo", "ro"},   {"aam", "aas"}, {"adp", "dz"},
      {"aue", "ktz"}, {"ayx", "nun"}, {"bgm", "bcg"}, {"bjd", "drl"}, {"ccq", "rki"}, {"cjr", "mom"}, {"cka", "cmr"},
      {"cmk", "xch"}, {"coy", "pij"}, {"cqu", "quh"}, {"drh", "khk"}, {"drw", "prs"}, {"gav", "dev"}, {"gfx", "vaj"},
      {"ggn", "gvr"}, {"gti", "nyc"}, {"guv", "duz"}, {"hrr", "jal"}, {"ibi", "opa"}, {"ilw", "gal"}, {"jeg", "oyb"},
      {"kgc", "tdf"}, {"kgh", "kml"}, {"koj", "kwv"}, {"krm", "bmf"}, {"ktr", "dtp"}, {"kvs", "gdj"}, {"kwq", "yam"},
      {"kxe", "tvd"}, {"kzj", "dtp"}, {"kzt", "dtp"}, {"lii", "raq"}, {"lmm", "rmx"}, {"meg", "cir"}, {"mst", "mry"},
      {"mwj", "vaj"}, {"myt", "mry"}, {"nad", "xny"}, {"ncp", "kdz"}, {"nnx", "ngv"}, {"nts", "pij"}, {"oun", "vaj"},
      {"pcr", "adx"}, {"pmc", "huw"}, {"pmu", "phr"}, {"ppa", "bfy"}, {"ppr", "lcq"}, {"pry", "prt"}, {"puz", "pub"},
      {"sca", "hle"}, {"skk", "oyb"}, {"tdu", "dtp"}, {"thc", "tpo"}, {"thx", "oyb"}, {"tie", "ras"}, {"tkk", "twm"},
      {"tlw", "weo"}, {"tmp", "tyj"}, {"tne", "kak"}, {"tnf", "prs"}, {"tsf", "taj"}, {"uok", "ema"}, {"xba", "cax"},
      {"xia", "acn"}, {"xkh", "waw"}, {"xsj", "suj"}, {"ybd", "rki"}, {"yma", "lrr"}, {"ymt", "mtm"}, {"yos", "zom"},
      {"yuu", "yug"}};
  return map;
}

const QHash<QString, QString>& deprecatedCountries() {
  // Keys match exactly, in upper case: "DD" becomes "DE", but "dd" stays as it is.
  static const QHash<QString, QString> map{{"BU", "MM"}, {"DD", "DE"}, {"FX", "FR"},
                                           {"TP", "TL"}, {"YD", "YE"}, {"ZR", "CD"}};
  return map;
}

// The length tells a script from a country, which has two or three characters. In "sk_Latn_SK" the
// second part passes; in "sk_SK" it does not.
bool isScript(const QString& subtag) {
  if (subtag.size() != 4) return false;
  for (const QChar c : subtag)
    if (!c.isLetter()) return false;
  return true;
}

}  // namespace

Locale Locale::fromSubtags(QString languageCode, QString scriptCode, QString countryCode) {
  Locale locale;
  locale.languageCode_ = std::move(languageCode);
  locale.scriptCode_ = std::move(scriptCode);
  locale.countryCode_ = std::move(countryCode);
  return locale;
}

Locale Locale::parse(const QString& tag) {
  QString normalized = tag;
  normalized.replace(QLatin1Char('-'), QLatin1Char('_'));
  // Skipping empty parts makes "sk__SK" read like "sk_SK", and a tag of separators alone gives an
  // empty list, hence a locale with three empty subtags.
  QStringList parts = normalized.split(QLatin1Char('_'), Qt::SkipEmptyParts);
  Locale locale;
  if (parts.isEmpty()) return locale;
  locale.languageCode_ = parts.takeFirst();
  if (!parts.isEmpty() && isScript(parts.first())) locale.scriptCode_ = parts.takeFirst();
  // Whatever follows the language and script becomes the country, with no check of its form; parts
  // after it are dropped.
  if (!parts.isEmpty()) locale.countryCode_ = parts.takeFirst();
  return locale;
}

// The second argument is the fallback: a code that is not in the table comes back unchanged.
QString Locale::languageCode() const { return deprecatedLanguages().value(languageCode_, languageCode_); }

QString Locale::countryCode() const { return deprecatedCountries().value(countryCode_, countryCode_); }

QString Locale::toString() const {
  QString text = languageCode();
  if (!scriptCode_.isEmpty()) text += QLatin1Char('_') + scriptCode_;
  if (!countryCode_.isEmpty()) text += QLatin1Char('_') + countryCode();
  return text;
}

// The script counts too, so "sk_Latn_SK" and "sk_SK" differ although they lead to the same
// catalogue.
bool Locale::operator==(const Locale& other) const {
  return languageCode() == other.languageCode() && scriptCode_ == other.scriptCode_ &&
         countryCode() == other.countryCode();
}

}  // namespace dorv::l10n
