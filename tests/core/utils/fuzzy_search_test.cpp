/*
 * Checks the text search from its smallest step to the finished list. Texts are folded and cut
 * into tokens, a query token is scored against a text token, and the token scores are combined
 * into one score per item. The filter sorts by that score and drops the items at zero.
 */
#include "core/utils/fuzzy_search.h"

#include <gtest/gtest.h>

using namespace dorv::core;

namespace {

TEST(FuzzySearchTest, FoldingAndTokens) {
  EXPECT_EQ(normalizeForSearch(QStringLiteral("Štefánik")), QStringLiteral("stefanik"));
  EXPECT_EQ(normalizeForSearch(QStringLiteral("Straße")), QStringLiteral("strasse"));
  EXPECT_EQ(normalizeForSearch(QStringLiteral("ÆØÅ İı Łódź")), QStringLiteral("aoa ii lodz"));
  EXPECT_EQ(normalizeForSearch(QStringLiteral("Динамика ΑΒ")), QStringLiteral("динамика αβ"));
  // The expected list is turned to "6A" by replaceInStrings: cutting into tokens keeps the case,
  // and lowering it is left to the folding. The plus sign and the emoji act as separators.
  EXPECT_EQ(searchTokens(QStringLiteral("bou-lder, 6A+ 😀x")),
            (QStringList{"bou", "lder", "6a", "x"}).replaceInStrings("6a", "6A"));
  EXPECT_TRUE(FuzzyQuery(QStringLiteral(" ,.- ")).isEmpty());
}

// Swapping two neighbours costs one edit, but a swapped pair is not edited again. So "ca" to "abc"
// costs 3, not the 2 of swapping and then inserting between the two letters.
TEST(FuzzySearchTest, EditDistanceCountsTranspositionsOnce) {
  struct Case {
    const char* a;
    const char* b;
    int d;
  };
  const Case cases[] = {{"", "abc", 3},      {"abc", "abc", 0}, {"abc", "acb", 1},       {"bolder", "boulder", 1},
                        {"leaf", "flea", 2}, {"ca", "abc", 3},  {"kitten", "sitting", 3}};
  for (const Case& c : cases)
    EXPECT_EQ(editDistance(QString::fromUtf8(c.a), QString::fromUtf8(c.b)), c.d) << c.a << " / " << c.b;
}

TEST(FuzzySearchTest, TokenScores) {
  struct Case {
    const char* q;
    const char* c;
    double score;
  };
  // An equal token gives 1.0, a prefix 0.95 and a match further inside 0.85. A single letter
  // counts as a prefix but not inside, so "b" scores and "o" does not. One edit gives 0.65, except
  // in tokens as short as "bx".
  const Case cases[] = {
      {"boulder", "boulder", 1.0},
      {"bould", "boulder", 0.95},
      {"ulde", "boulder", 0.85},
      {"bolder", "boulder", 0.65},
      {"leaf", "flea", 0.6},
      {"b", "boulder", 0.95},
      {"o", "boulder", 0},
      {"ou", "boulder", 0.85},
      {"bx", "by", 0},
      {"bouldr", "boulder", 0.65},
      {"stefanik", "stefanik", 1.0},
      // one substitution in a 4-letter token is within its allowance of 1
      {"crip", "crimp", 0.65},
      // two edits with different first letters are refused
      {"xrimps", "crimp", 0},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(fuzzyTokenScore(QString::fromUtf8(c.q), QString::fromUtf8(c.c)), c.score, 1e-9) << c.q << " / " << c.c;
}

TEST(FuzzySearchTest, ItemScores) {
  struct Case {
    const char* name;
    QString query;
    QStringList texts;
    double score;
  };
  // The score is the mean over the query's tokens, and one token without a match makes it 0. "bou
  // lder" gives (0.95 + 0.85) / 2 = 0.9, and "crimp 6a" gives (0.95 + 1.0) / 2 = 0.975. Words that
  // match when joined give 0.8, as "bluezzz" does here.
  const Case cases[] = {
      {"empty query", QString(), {QStringLiteral("x")}, 1.0},
      {"punctuation only", QStringLiteral("?!"), {QStringLiteral("x")}, 1.0},
      {"accents on both sides", QStringLiteral("stefanik"), {QStringLiteral("Štefánik")}, 1.0},
      {"split word", QStringLiteral("bou lder"), {QStringLiteral("boulder")}, 0.9},
      {"one word matches nothing", QStringLiteral("boulder zzz"), {QStringLiteral("boulder")}, 0},
      {"joined words in a text", QStringLiteral("blue zzz"), {QStringLiteral("The bluezz-z wall")}, 0.8},
      {"item without tokens", QStringLiteral("abc"), {QStringLiteral("--")}, 0},
      {"tokens from several texts",
       QStringLiteral("crimp 6a"),
       {QStringLiteral("Crimpy"), QStringLiteral("6A+")},
       0.975},
  };
  for (const Case& c : cases) EXPECT_NEAR(FuzzyQuery(c.query).score(c.texts), c.score, 1e-9) << c.name;
}

TEST(FuzzySearchTest, FilterKeepsMatchesBestFirstAndTiesInInputOrder) {
  const QList<QString> names = {QStringLiteral("Bolder"),  QStringLiteral("Ulde"),        QStringLiteral("Boulder two"),
                                QStringLiteral("Nothing"), QStringLiteral("Boulder one"), QStringLiteral("Bould")};
  const auto textsOf = [](const QString& n) { return QStringList{n}; };
  // "Ulde" drops out although it lies inside the query: containment counts when the text holds the
  // query token, not the other way round.
  const QList<QString> out = fuzzyFilter(names, QStringLiteral("boulder"), textsOf);
  EXPECT_EQ(out, (QList<QString>{QStringLiteral("Boulder two"), QStringLiteral("Boulder one"), QStringLiteral("Bolder"),
                                 QStringLiteral("Bould")}));
  EXPECT_EQ(fuzzyFilter(names, QStringLiteral("  "), textsOf), names);
  EXPECT_EQ(fuzzyFilter(names, QStringLiteral("..."), textsOf), names);
}

}  // namespace
