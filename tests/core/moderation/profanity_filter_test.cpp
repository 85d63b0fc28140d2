/*
 * Fixes what ProfanityFilter reports as rude and how it masks it. Detection sees through capitals,
 * accents, stars, digits, repeated or spaced letters and Cyrillic, while allowed words pass.
 * Masking is narrower: it leaves spaced letters alone although detection reports them. Masked
 * texts go through a static cache with a size limit.
 */
#include <gtest/gtest.h>

#include "core/moderation/profanity_filter.h"

namespace dorv::core {
namespace {

TEST(ProfanityFilterTest, ListsNormaliseToTheirDistinctEntries) {
  // Entries that become the same after normalising count once. A change to the lists that alters
  // these totals has to be matched here.
  const auto sizes = ProfanityFilter::distinctListSizes();
  EXPECT_EQ(sizes.words, 127);
  EXPECT_EQ(sizes.stems, 138);
  EXPECT_EQ(sizes.allowed, 14);
}

TEST(ProfanityFilterTest, FindsRudeWordsDespiteDisguises) {
  struct Case {
    const char* name;
    QString text;
    bool rude;
  };
  // "5h1t" is read as "shit", but "@$$" has no letter, so its symbols stay symbols. Two stars pass
  // as a disguise in "f**k", where two letters remain, but not in "f**". "ass" counts only as a
  // whole word, which spares "assistant". An allowance covers the exact word: "duchovny" passes,
  // "duchovnymi" does not.
  const Case cases[] = {
      {"plain stem", "this is shit", true},
      {"stem with punctuation", "shit!", true},
      {"capital letters", "FUCK", true},
      {"one star", "f*ck", true},
      {"two stars", "f**k", true},
      {"three stars", "f***", false},
      {"two stars and one letter", "f**", false},
      {"repeated u", "fuuuuuck", true},
      {"leet digits", "5h1t", true},
      {"no letters keep their symbols", "@$$", false},
      {"cyrillic look-alike c", QString::fromUtf8("fu\u0441k"), true},
      {"spaced letters", "f u c k", true},
      {"strong word split by a blank", "ku rva", true},
      {"accents", QString::fromUtf8("kúrva"), true},
      {"cyrillic spelling", QString::fromUtf8("сука"), true},
      {"transliterated stem", QString::fromUtf8("говно"), true},
      {"whole word only as a token", "assistant", false},
      {"whole word", "ass", true},
      {"scunthorpe", "Scunthorpe", false},
      {"scunthorpe upper case", "SCUNTHORPE", false},
      {"shiitake", "ShIiTaKe", false},
      {"shown", "Shown", false},
      {"duchovny allowed", "duchovny", false},
      {"longer form of duchovny", "duchovnymi", true},
      {"clean sentence", "Nice route on the left wall", false},
      {"empty", "", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ProfanityFilter::hasProfanity(c.text), c.rude) << c.name << ": " << c.text.toStdString();
  EXPECT_FALSE(ProfanityFilter::hasProfanity(std::nullopt));
}

TEST(ProfanityFilterTest, CyrillicLookAlikeIsReadAsSWithoutTheLookAlikeTable) {
  // U+0441 sounds like s and looks like c, so the flag decides between "fusk" and "fuck".
  EXPECT_EQ(ProfanityFilter::mapChars(QString::fromUtf8("fu\u0441k"), false), "fusk");
  EXPECT_EQ(ProfanityFilter::mapChars(QString::fromUtf8("fu\u0441k"), true), "fuck");
}

TEST(ProfanityFilterTest, CensorMasksAllButTheFirstLetter) {
  struct Case {
    const char* name;
    QString text;
    QString masked;
  };
  // The length is kept: "shit!" becomes one letter, three stars and the untouched mark.
  const Case cases[] = {
      {"trailing exclamation", "shit!", "s***!"},
      {"parentheses and capital", "(Fuck)", "(F***)"},
      {"blanks kept", "oh  shit  man", "oh  s***  man"},
      {"spaced letters left", "f u c k", "f u c k"},
      {"one character", "x", "x"},
      {"clean text", "Crimpy overhang", "Crimpy overhang"},
      {"allowed word", "scunthorpe", "scunthorpe"},
      {"line break kept", "shit\nok", "s***\nok"},
  };
  for (const Case& c : cases) EXPECT_EQ(ProfanityFilter::censor(c.text), c.masked) << c.name;
}

TEST(ProfanityFilterTest, CensorCacheIsEmptiedWhenItPassesItsLimit) {
  // Runs limit + 2 times with distinct texts, so a cache that kept them all would break the bound
  // of limit + 1 below.
  for (int i = 0; i <= ProfanityFilter::kCensorCacheLimit + 1; ++i)
    ProfanityFilter::censor(QStringLiteral("text %1").arg(i));
  EXPECT_LE(ProfanityFilter::censorCacheSize(), ProfanityFilter::kCensorCacheLimit + 1);
  EXPECT_EQ(ProfanityFilter::censor(QStringLiteral("shit!")), "s***!");  // still right after a clear
}

}  // namespace
}  // namespace dorv::core
