/*
 * Checks the choice of plural forms in two steps. pluralCategory() maps a count to a category by
 * the rules of the language alone; choosePluralForm() then also takes the set of forms a message
 * provides, as bit flags, and settles on one of those. The tests turn the resulting category into
 * a word and compare words, so a failure reads as "few" against "many".
 */
#include "l10n/plural_rules.h"

#include <gtest/gtest.h>

namespace dorv::l10n {
namespace {

// The switch has no default, so a compiler can warn when a new category is not handled. The "?" is
// reached only by a value outside the listed ones.
const char* name(PluralCategory category) {
  switch (category) {
    case PluralCategory::Zero:
      return "zero";
    case PluralCategory::One:
      return "one";
    case PluralCategory::Two:
      return "two";
    case PluralCategory::Few:
      return "few";
    case PluralCategory::Many:
      return "many";
    case PluralCategory::Other:
      return "other";
  }
  return "?";
}

constexpr unsigned kOneOther = kFormOne | kFormOther;
// The four forms a Slavic message may have. It is also used for Czech and Slovak below, to show
// that an offered many form is not taken there.
constexpr unsigned kSlavic = kFormOne | kFormFew | kFormMany | kFormOther;

// The CLDR category of each count, for the counts 0, 1, 2, 5, 21, 22, 1000, 1000000.
TEST(PluralCategory, FollowsTheRulesOfEachLanguage) {
  struct Case {
    const char* language;
    // Matched by position with `counts`: expected[4] is the category of 21.
    const char* expected[8];
  };
  // 21 separates Polish (many) from Russian and Ukrainian (one), 22 is few in all three, and
  // 1000000 is many in Spanish and French.
  const qint64 counts[8] = {0, 1, 2, 5, 21, 22, 1000, 1000000};
  const Case cases[] = {
      {"en", {"other", "one", "other", "other", "other", "other", "other", "other"}},
      {"es", {"other", "one", "other", "other", "other", "other", "other", "many"}},
      {"fr", {"one", "one", "other", "other", "other", "other", "other", "many"}},
      {"cs", {"other", "one", "few", "other", "other", "other", "other", "other"}},
      {"sk", {"other", "one", "few", "other", "other", "other", "other", "other"}},
      {"pl", {"many", "one", "few", "many", "many", "few", "many", "many"}},
      {"ru", {"many", "one", "few", "many", "one", "few", "many", "many"}},
      {"uk", {"many", "one", "few", "many", "one", "few", "many", "many"}},
  };
  for (const Case& c : cases) {
    for (int i = 0; i < 8; ++i) {
      // Compares the characters; EXPECT_EQ on two C strings would compare their addresses.
      EXPECT_STREQ(name(pluralCategory(counts[i], QString::fromLatin1(c.language))), c.expected[i])
          << c.language << " " << counts[i];
    }
  }
}

TEST(PluralCategory, TeensAndLargerNumbersOfTheSlavicRules) {
  struct Case {
    const char* language;
    qint64 count;
    const char* expected;
  };
  // The last two digits decide first in Russian: 111 ends in 1 but is many because of the 11,
  // while 101 is one. In Polish 101 is many. French takes many for whole millions, so 1500000 is
  // other. The sign is ignored, so -21 counts as 21, and a language without rules gives other even
  // for 1.
  const Case cases[] = {
      {"ru", 11, "many"},       {"ru", 12, "many"},      {"ru", 14, "many"},       {"ru", 101, "one"},
      {"ru", 111, "many"},      {"ru", 104, "few"},      {"uk", 31, "one"},        {"pl", 12, "many"},
      {"pl", 24, "few"},        {"pl", 101, "many"},     {"cs", 4, "few"},         {"sk", 3, "few"},
      {"cs", 1000000, "other"}, {"es", 2000000, "many"}, {"fr", 1500000, "other"}, {"ru", -21, "one"},
      {"de", 1, "other"},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(name(pluralCategory(c.count, QString::fromLatin1(c.language))), c.expected)
        << c.language << " " << c.count;
  }
}

TEST(ChoosePluralForm, FallsBackToTheFormsAMessageProvides) {
  struct Case {
    const char* what;
    qint64 count;
    const char* language;
    // The forms the message provides, as a combination of flags.
    unsigned forms;
    const char* expected;
  };
  // Where the category has no form, the choice falls to other: Polish 5 is many, which kOneOther
  // lacks. Count 1 in "de" shows an extra rule: the category is other, yet an existing one form is
  // used.
  const Case cases[] = {
      {"Czech and Slovak never choose many", 5, "cs", kSlavic, "other"},
      {"Czech and Slovak never choose many", 1000000, "sk", kSlavic, "other"},
      {"a million without a many form in Spanish", 1000000, "es", kOneOther, "other"},
      {"a million without a many form in French", 1000000, "fr", kOneOther, "other"},
      {"French 0 without a zero form", 0, "fr", kOneOther, "one"},
      {"Russian 21 is one and inserts the count", 21, "ru", kSlavic, "one"},
      {"Polish many without a many form", 5, "pl", kOneOther, "other"},
      {"Russian 0 without a zero form", 0, "ru", kSlavic, "many"},
      {"English 0 without a zero form", 0, "en", kOneOther, "other"},
      {"one for 1 in a language without rules", 1, "de", kOneOther, "one"},
      {"no two form is ever chosen", 2, "cs", kFormTwo | kFormOther, "other"},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(name(choosePluralForm(c.count, QString::fromLatin1(c.language), c.forms)), c.expected) << c.what;
  }
}

// The forms of a message with a zero form, as the friends count of a meetup passes them.
TEST(ChoosePluralForm, ZeroFormOnlyForZeroAndOnlyWhereTheMessageHasOne) {
  const struct {
    const char* language;
    unsigned forms;
  } fixture[] = {
      {"cs", kFormZero | kFormOne | kFormFew | kFormOther},
      {"sk", kFormZero | kFormOne | kFormFew | kFormOther},
      {"en", kFormZero | kFormOne | kFormOther},
      {"es", kFormZero | kFormOne | kFormOther},
      {"fr", kFormZero | kFormOne | kFormOther},
      {"pl", kFormZero | kFormOne | kFormFew | kFormOther},
      {"ru", kFormZero | kFormOne | kFormFew | kFormMany | kFormOther},
      {"uk", kFormZero | kFormOne | kFormFew | kFormMany | kFormOther},
  };
  for (const auto& f : fixture) {
    const QString language = QString::fromLatin1(f.language);
    // A zero form takes precedence over the language rule, which would give one for 0 in French
    // and many in Russian.
    EXPECT_STREQ(name(choosePluralForm(0, language, f.forms)), "zero") << f.language;
    EXPECT_STREQ(name(choosePluralForm(1, language, f.forms)), "one") << f.language;
    // 10 is many in Polish, which this message does not pass: it falls back to other.
    const char* ten =
        QString::fromLatin1(f.language) == "ru" || QString::fromLatin1(f.language) == "uk" ? "many" : "other";
    // Russian and Ukrainian pass a many form and get it. Czech, Slovak, English, Spanish and
    // French reach other by their own rules, without a fallback.
    EXPECT_STREQ(name(choosePluralForm(10, language, f.forms)), ten) << f.language;
  }
  // The same count without the zero flag goes back to the language rule.
  EXPECT_STREQ(name(choosePluralForm(0, "fr", kOneOther)), "one") << "no zero form: French rule";
}

}  // namespace
}  // namespace dorv::l10n
