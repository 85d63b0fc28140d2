// The choice of a plural form: CLDR plural categories of whole numbers in the catalogue's
// languages, and the form a message uses given the forms it provides.
#pragma once

#include <QtCore/QString>
#include <QtCore/QtGlobal>

namespace dorv::l10n {

enum class PluralCategory { Zero, One, Two, Few, Many, Other };

// Bits naming the forms a plural message provides.
enum PluralForms : unsigned {
  kFormZero = 1u << 0,
  kFormOne = 1u << 1,
  kFormTwo = 1u << 2,
  kFormFew = 1u << 3,
  kFormMany = 1u << 4,
  kFormOther = 1u << 5,
};

// The CLDR category of a whole number in a language ("cs", "pl", ...); "other" for a language
// without rules of its own here.
PluralCategory pluralCategory(qint64 n, const QString& language);

// The form a message chooses for `count`: zero for 0 when it has one, one for 1, else the
// count's category, falling back (two -> few -> other, any other category -> other) to a form
// the message provides. `providedForms` must include kFormOther.
PluralCategory choosePluralForm(qint64 count, const QString& language, unsigned providedForms);

}  // namespace dorv::l10n
