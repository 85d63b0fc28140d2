/*
 * Picks a message's plural form in two steps: pluralCategory applies the language's rule to the
 * number, and choosePluralForm fits the result to the forms the message has.
 */
#include "l10n/plural_rules.h"

namespace dorv::l10n {
namespace {

// Relies on PluralCategory and the kForm bits keeping the same order: Few is 3, and kFormFew is 1u
// << 3.
unsigned formBit(PluralCategory category) { return 1u << static_cast<unsigned>(category); }

}  // namespace

PluralCategory pluralCategory(qint64 n, const QString& language) {
  // Works on the magnitude; unsigned so that the smallest qint64 has one too.
  const quint64 abs = n < 0 ? quint64(0) - quint64(n) : quint64(n);
  const quint64 mod10 = abs % 10;
  const quint64 mod100 = abs % 100;
  // True for 2, 23 and 104, but not for 12 to 14 or 112 to 114.
  const bool fewEnding = mod10 >= 2 && mod10 <= 4 && !(mod100 >= 12 && mod100 <= 14);

  if (language == QLatin1String("en")) return abs == 1 ? PluralCategory::One : PluralCategory::Other;
  if (language == QLatin1String("es") || language == QLatin1String("fr")) {
    if (abs == 1 || (abs == 0 && language == QLatin1String("fr"))) return PluralCategory::One;
    // 2000000 is many and 1500000 is other. Zero needs its own test because 0 % 1000000 is 0 as
    // well.
    if (abs != 0 && abs % 1000000 == 0) return PluralCategory::Many;
    return PluralCategory::Other;
  }
  if (language == QLatin1String("cs") || language == QLatin1String("sk")) {
    if (abs == 1) return PluralCategory::One;
    if (abs >= 2 && abs <= 4) return PluralCategory::Few;
    return PluralCategory::Other;  // many applies to fractions only
  }
  if (language == QLatin1String("pl")) {
    if (abs == 1) return PluralCategory::One;
    return fewEnding ? PluralCategory::Few : PluralCategory::Many;
  }
  if (language == QLatin1String("ru") || language == QLatin1String("uk")) {
    // 1, 21 and 101 are one, while 11 and 111 end up as many. Polish above differs: there 21 is
    // many.
    if (mod10 == 1 && mod100 != 11) return PluralCategory::One;
    return fewEnding ? PluralCategory::Few : PluralCategory::Many;
  }
  return PluralCategory::Other;
}

PluralCategory choosePluralForm(qint64 count, const QString& language, unsigned providedForms) {
  // Tested ahead of the category because a language may class 0 otherwise: Russian calls it many,
  // yet a zero form provided by the message wins.
  if (count == 0 && (providedForms & kFormZero)) return PluralCategory::Zero;
  if (count == 1 && (providedForms & kFormOne)) return PluralCategory::One;
  const PluralCategory category = pluralCategory(count, language);
  if (providedForms & formBit(category)) return category;
  if (category == PluralCategory::Two && (providedForms & kFormFew)) return PluralCategory::Few;
  return PluralCategory::Other;
}

}  // namespace dorv::l10n
