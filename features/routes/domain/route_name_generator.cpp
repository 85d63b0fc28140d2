/*
 * Sorts the words of two texts into one list per grammatical gender and draws matching pairs from
 * them. fromText() runs collect() once for adjectives and once for nouns, each with its own gender
 * rule, and next() reads the resulting lists. A WordGender cast to int is the index into both
 * arrays, so the enum's values must stay 0 to kGenderCount - 1. The gender rules look at
 * lower-cased words, while the stored words keep their capital for display.
 */
#include "features/routes/domain/route_name_generator.h"

#include <QSet>

#include <algorithm>

#include "core/localization/app_strings.h"
#include "core/utils/random_source.h"
#include "core/utils/text_cut.h"

namespace dorv::routes {

namespace {

// Whole lower-cased words whose ending would tell the wrong gender.
const QSet<QString>& feminineExceptions() {
  // Each of these ends in a consonant, which the last rule of nounGender() would call masculine,
  // as with "noc". Entries must be lower case, since the lookup uses the lower-cased word.
  static const QSet<QString> words{
      QStringLiteral("báseň"), QStringLiteral("pieseň"), QStringLiteral("dlaň"),   QStringLiteral("myš"),
      QStringLiteral("noc"),   QStringLiteral("reč"),    QStringLiteral("vec"),    QStringLiteral("sieť"),
      QStringLiteral("soľ"),   QStringLiteral("kosť"),   QStringLiteral("krv"),    QStringLiteral("lož"),
      QStringLiteral("obuv"),  QStringLiteral("jar"),    QStringLiteral("zver"),   QStringLiteral("chuť"),
      QStringLiteral("stráž"), QStringLiteral("tvár"),   QStringLiteral("posteľ"), QStringLiteral("cirkev"),
      QStringLiteral("jeseň"), QStringLiteral("zem"),    QStringLiteral("smrť"),   QStringLiteral("púť"),
      QStringLiteral("oceľ"),  QStringLiteral("moc"),    QStringLiteral("pomoc"),  QStringLiteral("myseľ"),
      QStringLiteral("hruď"),  QStringLiteral("čeľusť"), QStringLiteral("loď"),    QStringLiteral("ratolesť")};
  return words;
}

// Nouns that the ending "a" alone would make feminine, such as "hrdina".
const QSet<QString>& masculineInA() {
  static const QSet<QString> words{QStringLiteral("bača"),  QStringLiteral("baca"),     QStringLiteral("hrdina"),
                                   QStringLiteral("sluha"), QStringLiteral("kolega"),   QStringLiteral("vladyka"),
                                   QStringLiteral("paša"),  QStringLiteral("starosta"), QStringLiteral("sudca"),
                                   QStringLiteral("vodca"), QStringLiteral("zradca"),   QStringLiteral("správca"),
                                   QStringLiteral("tata"),  QStringLiteral("satana")};
  return words;
}

// Nouns that the ending "o" alone would make neuter, such as "dedo".
const QSet<QString>& masculineInO() {
  static const QSet<QString> words{
      QStringLiteral("dedo"),      QStringLiteral("dzedo"),    QStringLiteral("dezo"),    QStringLiteral("bruno"),
      QStringLiteral("dodo"),      QStringLiteral("apollo"),   QStringLiteral("apolo"),   QStringLiteral("bobo"),
      QStringLiteral("bimbo"),     QStringLiteral("dino"),     QStringLiteral("diego"),   QStringLiteral("amigo"),
      QStringLiteral("antónio"),   QStringLiteral("antonio"),  QStringLiteral("django"),  QStringLiteral("dumbo"),
      QStringLiteral("capo"),      QStringLiteral("cappo"),    QStringLiteral("bandero"), QStringLiteral("bandolero"),
      QStringLiteral("desperado"), QStringLiteral("bastardo"), QStringLiteral("hugo"),    QStringLiteral("rambo"),
      QStringLiteral("ringo"),     QStringLiteral("pablo"),    QStringLiteral("marco"),   QStringLiteral("romeo"),
      QStringLiteral("otto"),      QStringLiteral("leo"),      QStringLiteral("nero"),    QStringLiteral("dedko"),
      QStringLiteral("strýko")};
  return words;
}

// Whether `letters` holds the code point `c`.
bool oneOf(char32_t c, const QString& letters) {
  for (char32_t l : letters.toUcs4())
    if (l == c) return true;
  return false;
}

// The last code point; a lone surrogate counts as one.
char32_t lastCodePoint(const QString& w) {
  // The word must not be empty, as the last unit is read unchecked; both callers return early for
  // an empty one.
  const qsizetype n = w.size();
  if (n >= 2 && w[n - 1].isLowSurrogate() && w[n - 2].isHighSurrogate())
    return QChar::surrogateToUcs4(w[n - 2], w[n - 1]);
  return w[n - 1].unicode();
}

// The first code point upper-cased, the rest unchanged.
QString capitalised(const QString& w) {
  // A surrogate pair is upper-cased as a whole, since half of it has no upper case.
  const qsizetype first = w.size() >= 2 && w[0].isHighSurrogate() && w[1].isLowSurrogate() ? 2 : 1;
  return w.left(first).toUpper() + w.mid(first);
}

// The usable words of one file, each with its first character upper-cased.
template <typename GenderOf>
void collect(const QString& text, std::array<QStringList, RouteNameGenerator::kGenderCount>& into, GenderOf genderOf) {
  const QStringList lines = text.split(QLatin1Char('\n'));
  for (QString line : lines) {
    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    const QString word = line.trimmed();
    // Also drops empty lines, such as the one split() gives after a final line break.
    if (core::codePointCount(word) < 2 || word.contains(QLatin1Char(' '))) continue;
    const QString shown = capitalised(word);
    // Words without a recognisable gender are left out here, so each stored word has a list it
    // agrees with.
    if (const std::optional<WordGender> gender = genderOf(shown)) into[static_cast<int>(*gender)].append(shown);
  }
}

}  // namespace

RouteNameGenerator RouteNameGenerator::fromText(const QString& adjectives, const QString& nouns) {
  RouteNameGenerator out;
  collect(adjectives, out.adjectives_, &RouteNameGenerator::adjectiveGender);
  collect(nouns, out.nouns_, &RouteNameGenerator::nounGender);
  return out;
}

std::optional<WordGender> RouteNameGenerator::adjectiveGender(const QString& word) {
  const QString w = word.toLower();
  if (w.isEmpty()) return std::nullopt;
  const char32_t last = lastCodePoint(w);
  // Only the last letter decides: "Modrý" is masculine, "Modrá" feminine and "Modré" neuter. An
  // adjective ending in a consonant gets no gender.
  if (oneOf(last, QStringLiteral("ýyíi"))) return WordGender::masculine;
  if (oneOf(last, QStringLiteral("áa"))) return WordGender::feminine;
  if (oneOf(last, QStringLiteral("ée"))) return WordGender::neuter;
  return std::nullopt;
}

std::optional<WordGender> RouteNameGenerator::nounGender(const QString& word) {
  const QString w = word.toLower();
  if (core::codePointCount(w) < 2) return std::nullopt;
  // The order of the rules matters: whole words come before endings, and special endings before
  // the single last letter. "Skala" falls through to the "a" rule and is feminine, while "Turista"
  // is caught earlier by "ista" and is masculine.
  if (feminineExceptions().contains(w)) return WordGender::feminine;
  if (masculineInA().contains(w)) return WordGender::masculine;
  if (w.endsWith(QStringLiteral("ista"))) return WordGender::masculine;
  if (masculineInO().contains(w)) return WordGender::masculine;
  // Must precede the consonant rule, which would make words such as "radosť" masculine.
  if (w.endsWith(QStringLiteral("sť")) || w.endsWith(QStringLiteral("áž"))) return WordGender::feminine;
  if (w.endsWith(QStringLiteral("ie"))) return WordGender::neuter;
  const char32_t last = lastCodePoint(w);
  if (last == U'a') return WordGender::feminine;
  if (last == U'o') return WordGender::neuter;
  // What is left, such as "srdce" with its final "e", has no gender and is skipped by collect().
  if (oneOf(last, QStringLiteral("bcdfghjklmnpqrstvwxzčďľňšťžŕĺ"))) return WordGender::masculine;
  return std::nullopt;
}

int RouteNameGenerator::count(WordGender gender) const {
  const int i = static_cast<int>(gender);
  // Zero exactly when one of the two lists is empty, which is the test next() relies on before it
  // draws.
  return static_cast<int>(std::min(adjectives_[i].size(), nouns_[i].size()));
}

bool RouteNameGenerator::isEmpty() const {
  return count(WordGender::masculine) == 0 && count(WordGender::feminine) == 0 && count(WordGender::neuter) == 0;
}

QString RouteNameGenerator::next(core::RandomSource& random) const {
  std::array<int, kGenderCount> usable{};
  int usableCount = 0;
  // Packs the usable genders at the front: if only feminine and neuter have words, usable starts
  // {1, 2} and a draw of 0 or 1 picks gender 1 or 2.
  for (int g = 0; g < kGenderCount; ++g)
    if (count(static_cast<WordGender>(g)) > 0) usable[size_t(usableCount++)] = g;
  if (usableCount == 0) return core::AppStrings::current().genNewRouteName();
  // The gender is drawn first, whatever the lengths of its lists. Changing the order or number of
  // draws changes the names a given seed yields.
  const int g = usable[size_t(random.nextInt(usableCount))];
  // Both lists have at least one word here, because count() was above zero for this gender.
  const QString& adjective = adjectives_[g][random.nextInt(int(adjectives_[g].size()))];
  const QString& noun = nouns_[g][random.nextInt(int(nouns_[g].size()))];
  return adjective + QLatin1Char(' ') + noun;
}

}  // namespace dorv::routes
