// The two-word route names: the word lists and their gender rules, the draws from a seeded source,
// and the generator built over the bundled word-list assets.
#include "features/routes/domain/route_name_generator.h"
#include "features/routes/presentation/editor/route_names_provider.h"

#include "core/localization/app_strings.h"
#include "core/utils/random_source.h"
#include "platform/async/fake_scheduler.h"
#include "tests/platform/async/capture.h"
#include "tests/support/settle.h"

#include <gtest/gtest.h>

namespace dorv::routes::editor {
namespace {

using G = WordGender;

// The words carry accented letters, so the literals are decoded explicitly as UTF-8 before the
// gender rules look at their endings.
QString u(const char* text) { return QString::fromUtf8(text); }

TEST(RouteNameGeneratorTest, GenderRules) {
  // The noun flag chooses which of the two rule sets is asked. An empty expected value means that
  // the rules cannot place the word.
  struct Case {
    const char* word;
    bool noun;
    std::optional<G> expected;
  };
  // The rows pair words whose last letter alone would mislead: "hrdina" is masculine but "skala"
  // feminine, and "strýko" is masculine but "slnko" neuter. The upper-case rows need case folding
  // that also handles accented letters.
  const Case cases[] = {
      {"rýchly", false, G::masculine},
      {"pekné", false, G::neuter},
      {"modrá", false, G::feminine},
      {"cudzí", false, G::masculine},
      {"hnedou", false, std::nullopt},
      {"", false, std::nullopt},
      {"kosť", true, G::feminine},
      {"hrdina", true, G::masculine},
      {"huslista", true, G::masculine},
      {"lístie", true, G::neuter},
      {"strýko", true, G::masculine},
      {"radosť", true, G::feminine},
      {"skala", true, G::feminine},
      {"slnko", true, G::neuter},
      {"kameň", true, G::masculine},
      {"srdce", true, std::nullopt},
      {"kakadu", true, std::nullopt},
      {"a", true, std::nullopt},
      {"KOSŤ", true, G::feminine},
      {"PEKNÉ", false, G::neuter},
      // One character outside the basic plane is one character, not two.
      {"\U00010428", true, std::nullopt},
      {"sk\U00010428", true, std::nullopt},
  };
  for (const Case& c : cases) {
    const QString w = u(c.word);
    const std::optional<G> got = c.noun ? RouteNameGenerator::nounGender(w) : RouteNameGenerator::adjectiveGender(w);
    EXPECT_EQ(got, c.expected) << c.word;
    // Capitalised words (as the lists keep them) get the same gender.
    if (!w.isEmpty()) {
      const QString capital = w.left(1).toUpper() + w.mid(1);
      // Compared with the result for the word as written, not with the expected value, so words
      // without a gender must also stay without one when capitalised.
      EXPECT_EQ(c.noun ? RouteNameGenerator::nounGender(capital) : RouteNameGenerator::adjectiveGender(capital), got)
          << c.word;
    }
  }
}

// The feminine nouns of the bundled list that end in a consonant are drawn with feminine adjectives.
TEST(RouteNameGeneratorTest, TheBundledFeminineNounsInAConsonantAreFeminine) {
  // The ending alone cannot decide these: "pieseň" is feminine while "kameň", with the same last
  // letter, is masculine. A change to the consonant rules must keep both groups right.
  for (const char* word : {"radosť", "pieseň", "báseň", "dlaň", "noc", "zem", "päsť", "krv", "soľ", "tvár", "myš"})
    EXPECT_EQ(RouteNameGenerator::nounGender(u(word)), G::feminine) << word;
}

TEST(RouteNameGeneratorTest, BuildingSkipsPhrasesShortLinesAndUnknownGenders) {
  // Of the adjective lines only two survive. "dobrý deň" is two words, "a" is a single character,
  // "hnedou" has no gender, and the blank line is skipped. The spaces around "rýchly" are trimmed
  // before its ending is read. Among the nouns "srdce" falls out, having no gender.
  const RouteNameGenerator lf =
      RouteNameGenerator::fromText(u("modrá\n  rýchly \ndobrý deň\na\nhnedou\n\n"), u("skala\nkosť\nsrdce\nlístie\n"));
  // The same text with Windows line ends. A carriage return left on a word would become its last
  // character and hide the ending that decides the gender.
  const RouteNameGenerator crlf = RouteNameGenerator::fromText(
      u("modrá\r\n  rýchly \r\ndobrý deň\r\na\r\nhnedou\r\n\r\n"), u("skala\r\nkosť\r\nsrdce\r\nlístie\r\n"));
  for (G g : {G::masculine, G::feminine, G::neuter}) {
    EXPECT_EQ(lf.adjectives(g), crlf.adjectives(g)) << int(g);
    EXPECT_EQ(lf.nouns(g), crlf.nouns(g)) << int(g);
  }
  EXPECT_EQ(lf.adjectives(G::feminine), QStringList{u("Modrá")});
  EXPECT_EQ(lf.adjectives(G::masculine), QStringList{u("Rýchly")});
  // Nouns keep the order of the text.
  EXPECT_EQ(lf.nouns(G::feminine), (QStringList{u("Skala"), u("Kosť")}));
  EXPECT_EQ(lf.nouns(G::neuter), QStringList{u("Lístie")});
  // One adjective and two nouns count as 1, so the count is not the number of possible pairs,
  // which would be 2. A gender that lacks either list counts 0, as the next two lines show.
  EXPECT_EQ(lf.count(G::feminine), 1);
  EXPECT_EQ(lf.count(G::masculine), 0) << "no masculine noun";
  EXPECT_EQ(lf.count(G::neuter), 0) << "no neuter adjective";
  // One gender with both an adjective and a noun is enough for the generator to be usable.
  EXPECT_FALSE(lf.isEmpty());
}

TEST(RouteNameGeneratorTest, CharactersAreCodePoints) {
  // U+10428 upper-cases to U+10400; a word of it and one more letter has two characters.
  const RouteNameGenerator names = RouteNameGenerator::fromText(u("\U00010428y\n\U00010428\n"), u("\U00010428k\n"));
  // Capitalising has to take the whole code point. In UTF-16 this letter is two units, and
  // upper-casing only the first would leave it unchanged. The line with that letter alone is
  // dropped as a single character, although its QString has size 2.
  EXPECT_EQ(names.adjectives(G::masculine), QStringList{u("\U00010400y")});
  EXPECT_EQ(names.nouns(G::masculine), QStringList{u("\U00010400k")});
  EXPECT_EQ(names.count(G::masculine), 1);
}

TEST(RouteNameGeneratorTest, DrawsAgreeInGenderAndRepeatWithTheSameSeed) {
  const RouteNameGenerator single = RouteNameGenerator::fromText(u("modrá"), u("skala"));
  core::RandomSource random(1);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(single.next(random), u("Modrá Skala"));
  // Five names at three draws each. The draws happen even though every choice here has a single
  // candidate, so how far the source advances per name does not depend on the list sizes.
  EXPECT_EQ(random.draws(), 15u) << "a gender, an adjective and a noun for each name";

  // Adjectives of every gender, nouns only feminine: only feminine names come out.
  const RouteNameGenerator feminine =
      RouteNameGenerator::fromText(u("biely\nbiela\nbiele\nčierna\n"), u("skala\nstena\n"));
  // Two separate sources with one seed, advanced in step, so any difference between the lists
  // would come from state outside the source.
  core::RandomSource a(42), b(42);
  QStringList first, second;
  for (int i = 0; i < 40; ++i) {
    first << feminine.next(a);
    second << feminine.next(b);
  }
  EXPECT_EQ(first, second) << "the same seed gives the same names";
  // "biely" and "biele" were accepted as adjectives but have no noun to go with, so their genders
  // must never be picked. Drawing such a gender would leave nothing to choose a noun from.
  for (const QString& name : first) {
    const QStringList words = name.split(QLatin1Char(' '));
    // An assertion, not an expectation, because the checks below index both words.
    ASSERT_EQ(words.size(), 2) << name.toStdString();
    EXPECT_EQ(RouteNameGenerator::adjectiveGender(words[0]), G::feminine) << name.toStdString();
    EXPECT_EQ(RouteNameGenerator::nounGender(words[1]), G::feminine) << name.toStdString();
  }
}

TEST(RouteNameGeneratorTest, EmptyListsGiveTheCataloguesNewRouteNameWithoutDrawing) {
  const RouteNameGenerator empty = RouteNameGenerator::fromText({}, {});
  EXPECT_TRUE(empty.isEmpty());
  core::RandomSource random(5);
  // With no usable gender the name comes from the strings of the current language, so the caller
  // still gets text it can show.
  EXPECT_EQ(empty.next(random), core::AppStrings::current().genNewRouteName());
  EXPECT_FALSE(empty.next(random).isEmpty());
  // The fallback leaves the source where it was, so later draws from the same seed are not
  // shifted.
  EXPECT_EQ(random.draws(), 0u) << "nothing was drawn";
}

TEST(RouteNameGeneratorTest, EveryUsableGenderIsEquallyLikelyWhateverItsListSizes) {
  // One masculine adjective and noun against five of each in the feminine. Choosing the adjective
  // first from all six would give masculine names about 333 times in 2000. Choosing the gender
  // first gives about 1000.
  const RouteNameGenerator names = RouteNameGenerator::fromText(u("rýchly\nmodrá\nbiela\nčierna\nzlatá\nstará\n"),
                                                                u("kameň\nskala\nstena\nhora\nvoda\nrieka\n"));
  core::RandomSource random(11);
  int masculine = 0;
  constexpr int kDraws = 2000;
  for (int i = 0; i < kDraws; ++i)
    if (names.next(random).startsWith(u("Rýchly"))) ++masculine;
  // One masculine pair against five feminine ones, and still half of the names.
  EXPECT_GT(masculine, kDraws * 45 / 100);
  // The accepted range is 901 to 1099 of 2000 draws. The seed is fixed, so the outcome is the same
  // on every run.
  EXPECT_LT(masculine, kDraws * 55 / 100);
}

TEST(RouteNameGeneratorTest, AWordListedTwiceIsDrawnTwiceAsOften) {
  // Repeated lines are kept, so "skala" fills two of the three places and is expected about 2000
  // times in 3000.
  const RouteNameGenerator names = RouteNameGenerator::fromText(u("modrá"), u("skala\nskala\nstena\n"));
  core::RandomSource random(9);
  int skala = 0;
  constexpr int kDraws = 3000;
  for (int i = 0; i < kDraws; ++i)
    if (names.next(random).endsWith(u("Skala"))) ++skala;
  // Two thirds of the draws, with a wide margin for the seeded sequence.
  EXPECT_GT(skala, kDraws * 60 / 100);
  // The limits are 1800 and 2190. Were duplicates removed, the expected number would be 1500,
  // below the lower one.
  EXPECT_LT(skala, kDraws * 73 / 100);
}

TEST(RouteNameGeneratorTest, TheBundledWordListsGiveTwoCapitalisedWordsOfOneGender) {
  const QString adjectives = readTextAsset(kAdjectivesAsset);
  const QString nouns = readTextAsset(kNounsAsset);
  const RouteNameGenerator names = RouteNameGenerator::fromText(adjectives, nouns);
  for (G g : {G::masculine, G::feminine, G::neuter})
    EXPECT_GE(names.count(g), 50) << "every gender has a good choice, gender " << int(g);
  // Every line is one word the rules can place: nothing in the lists is silently dropped.
  const int adjectiveLines = int(adjectives.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size());
  const int nounLines = int(nouns.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size());
  // Summed over the three genders and compared with the line counts below. A bundled word that the
  // rules cannot place, or a line with two words, makes the sum fall short.
  int kept = 0, keptNouns = 0;
  for (G g : {G::masculine, G::feminine, G::neuter}) {
    kept += int(names.adjectives(g).size());
    keptNouns += int(names.nouns(g).size());
  }
  EXPECT_EQ(kept, adjectiveLines);
  EXPECT_EQ(keptNouns, nounLines);
  core::RandomSource random(2024);
  for (int i = 0; i < 200; ++i) {
    const QString name = names.next(random);
    const QStringList words = name.split(QLatin1Char(' '));
    ASSERT_EQ(words.size(), 2) << name.toStdString();
    for (const QString& w : words) EXPECT_TRUE(w.front().isUpper()) << name.toStdString();
    // The rules are asked again about the finished words, so agreement is checked on the text a
    // user would see and not on the lists it was drawn from.
    EXPECT_EQ(RouteNameGenerator::adjectiveGender(words[0]), RouteNameGenerator::nounGender(words[1]))
        << name.toStdString();
  }
}

TEST(RouteNameGeneratorTest, AssetsOutsideTheBundleAreRefused) {
  // The three refusals differ: a path that starts inside the assets but climbs out, an absolute
  // path, and a well-formed path to a file that does not exist. Each throws, so a caller cannot
  // mistake a failed read for an empty list.
  EXPECT_THROW(readTextAsset(QStringLiteral("assets/../CMakeLists.txt")), std::runtime_error);
  EXPECT_THROW(readTextAsset(QStringLiteral("/etc/passwd")), std::runtime_error);
  EXPECT_THROW(readTextAsset(QStringLiteral("assets/generator/missing.txt")), std::runtime_error);
}

TEST(RouteNameGeneratorTest, TheProviderBuildsFromTheAssetsOnAWorker) {
  platform::async::FakeScheduler fake;
  // The capture records the outcome of the load, which is complete only after the settling below
  // has let the worker finish and its result be delivered.
  auto loaded = platform::async::test::capture(loadRouteNames());
  ASSERT_TRUE(::dorv::test::settleUntilIdle({.scheduler = &fake}));
  ASSERT_TRUE(loaded->done);
  // Checked before the value is touched, so a failed load stops the test here instead of
  // dereferencing a missing result.
  ASSERT_FALSE(loaded->error);
  // Two layers are tested: the line dereferences the captured value and checks the pointer inside
  // it, which the last line then follows.
  ASSERT_TRUE(*loaded->value);
  EXPECT_FALSE((*loaded->value)->isEmpty());
}

}  // namespace
}  // namespace dorv::routes::editor
