/*
 * Finds listed words in text despite disguises such as digits, accents, Cyrillic letters, stars,
 * stretched letters and added blanks, and stars them out. Text and word lists pass through the
 * same mapChars() folding, so they are compared in one reduced alphabet of a to z and the star.
 * findProfanity() cuts the text into tokens, tests them with checkToken() and then searches the
 * joined text; censor() calls it chunk by chunk and caches the results. The tables and lists are
 * built on first use and then stay.
 */
#include "core/moderation/profanity_filter.h"

#include <QHash>
#include <QList>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include "core/moderation/profanity_word_lists.h"

namespace dorv::core {

namespace {

using CharMap = QHash<char32_t, QString>;

// Each character of a key group maps to the group's value, which may be longer than one letter or
// empty: "ю" gives "iu", "ь" gives nothing.
CharMap makeMap(std::initializer_list<std::pair<const char32_t*, const char*>> groups) {
  CharMap map;
  for (const auto& [keys, value] : groups)
    for (const char32_t* k = keys; *k; ++k) map.insert(*k, QString::fromUtf8(value));
  return map;
}

const CharMap& leet() {
  static const CharMap m = makeMap({{U"0", "o"},
                                    {U"1", "i"},
                                    {U"3", "e"},
                                    {U"4", "a"},
                                    {U"5", "s"},
                                    {U"7", "t"},
                                    {U"8", "b"},
                                    {U"@", "a"},
                                    {U"$", "s"},
                                    {U"!", "i"},
                                    {U"|", "i"},
                                    {U"€", "e"}});
  return m;
}

const CharMap& diacritics() {
  static const CharMap m = makeMap({{U"áäàâãåą", "a"},
                                    {U"čćç", "c"},
                                    {U"ďđ", "d"},
                                    {U"éěèêëę", "e"},
                                    {U"íìîï", "i"},
                                    {U"ĺľł", "l"},
                                    {U"ňńñ", "n"},
                                    {U"óôòöõőø", "o"},
                                    {U"ŕř", "r"},
                                    {U"šśß", "s"},
                                    {U"ť", "t"},
                                    {U"úůùûüű", "u"},
                                    {U"ýÿ", "y"},
                                    {U"žźż", "z"}});
  return m;
}

// Reads Cyrillic letters by shape, where transliteration() reads them by sound: "р" is p here and
// r there.
const CharMap& lookalikes() {
  static const CharMap m = makeMap({{U"а", "a"},
                                    {U"в", "b"},
                                    {U"е", "e"},
                                    {U"ё", "e"},
                                    {U"к", "k"},
                                    {U"м", "m"},
                                    {U"н", "h"},
                                    {U"о", "o"},
                                    {U"р", "p"},
                                    {U"с", "c"},
                                    {U"т", "t"},
                                    {U"у", "y"},
                                    {U"х", "x"},
                                    {U"і", "i"},
                                    {U"ј", "j"},
                                    {U"ѕ", "s"}});
  return m;
}

const CharMap& transliteration() {
  static const CharMap m =
      makeMap({{U"а", "a"},  {U"б", "b"},     {U"в", "v"}, {U"гґ", "g"}, {U"д", "d"},  {U"её", "e"}, {U"є", "ie"},
               {U"жз", "z"}, {U"иіїйы", "i"}, {U"к", "k"}, {U"л", "l"},  {U"м", "m"},  {U"н", "n"},  {U"о", "o"},
               {U"п", "p"},  {U"р", "r"},     {U"с", "s"}, {U"т", "t"},  {U"у", "u"},  {U"ф", "f"},  {U"х", "h"},
               {U"цч", "c"}, {U"шщ", "s"},    {U"ъь", ""}, {U"э", "e"},  {U"ю", "iu"}, {U"я", "ia"}});
  return m;
}

bool isLetterCode(char32_t c) {
  return (c >= U'a' && c <= U'z') || (c >= 0x00C0 && c <= 0x024F) || (c >= 0x0400 && c <= 0x04FF);
}
bool hasLetter(const QList<uint>& codes) {
  for (uint c : codes)
    if (isLetterCode(c)) return true;
  return false;
}
bool hasLatin(const QString& s) {
  for (QChar c : s)
    if (c >= u'a' && c <= u'z') return true;
  return false;
}
bool hasCyrillic(const QString& s) {
  for (QChar c : s)
    if (c.unicode() >= 0x0400 && c.unicode() <= 0x04FF) return true;
  return false;
}

QChar phonetic(QChar c) {
  switch (c.unicode()) {
    case u'y':
      return u'i';
    case u'w':
      return u'v';
    case u'x':
      return u'h';
    case u'q':
      return u'k';
    default:
      return c;
  }
}

// Shrinks a run of one letter to a single letter, "heeello" to "helo", but keeps every star,
// because each star stands for one hidden character.
QString collapse(const QString& s) {
  QString out;
  out.reserve(s.size());
  for (QChar c : s)
    if (c == u'*' || out.isEmpty() || out.back() != c) out.append(c);
  return out;
}

bool wildcardAt(const QString& t, const QString& p, qsizetype n) {
  if (n < 0 || n + p.size() > t.size()) return false;
  for (qsizetype i = 0; i < p.size(); ++i)
    if (t[n + i] != u'*' && t[n + i] != p[i]) return false;
  return true;
}

struct Lists {
  QSet<QString> words;
  QStringList stems;  // ordered; duplicates stay
  QSet<QString> allowed;
  QStringList strong;
};

const Lists& lists() {
  static const Lists built = [] {
    Lists l;
    const auto norm = [](const char* entry) {
      return ProfanityFilter::mapChars(QString::fromUtf8(entry).toLower(), false);
    };
    for (const char* w : profanity_lists::words()) l.words.insert(norm(w));
    // Collapsed after folding, since folding can make new doubles ("жз" becomes "zz"), and because
    // stems are searched in collapsed text. The words above keep their doubles and are also
    // compared with the uncollapsed token.
    for (const char* w : profanity_lists::stems()) l.stems.append(collapse(norm(w)));
    for (const char* w : profanity_lists::allowed()) l.allowed.insert(collapse(norm(w)));
    for (const char* w : profanity_lists::strong()) l.strong.append(collapse(norm(w)));
    return l;
  }();
  return built;
}

std::optional<QString> checkToken(const QString& token) {
  const Lists& l = lists();
  const QString c = collapse(token);
  // The allowed list is asked before the others and must equal the whole collapsed token, so an
  // allowed word may contain a stem.
  if (c.isEmpty() || l.allowed.contains(c)) return std::nullopt;
  if (token.contains(u'*')) {
    const qsizetype stars = token.count(u'*');
    // At most two stars and at least two visible characters: "d*gs" is tested, while "d**" shows
    // one character, would fit too many words and is not.
    if (stars > 2 || token.size() - stars < 2) return std::nullopt;
    for (const QString& stem : l.stems)
      for (qsizetype n = 0; n + stem.size() <= c.size(); ++n)
        if (wildcardAt(c, stem, n)) return stem;
    for (const QString& word : l.words) {
      // Lengths must agree, as a star replaces exactly one character. The collapsed form serves
      // stretched spellings: "d*ggs" becomes "d*gs" and fits "dogs".
      if (word.size() == token.size()) {
        if (wildcardAt(token, word, 0)) return word;
      } else if (word.size() == c.size() && wildcardAt(c, word, 0)) {
        return word;
      }
    }
    return std::nullopt;
  }
  for (const QString& stem : l.stems)
    if (c.contains(stem)) return stem;
  if (l.words.contains(token) || l.words.contains(c)) return token;
  return std::nullopt;
}

bool isEdgePunct(QChar c) {
  // The star, @, $ and | are left out because they can stand for letters. The ! is trimmed at the
  // edges but reads as i inside a word: "b!g!" becomes "b!g" and then "big".
  static const QString set = QString::fromUtf8(".,;:?!()[]{}<>«»„“”‚‘’…-–—_/\\\"'");
  return set.contains(c);
}

QString trimEdgePunct(const QString& s) {
  qsizetype from = 0, to = s.size();
  while (from < to && isEdgePunct(s[from])) ++from;
  while (to > from && isEdgePunct(s[to - 1])) --to;
  return s.mid(from, to - from);
}

QHash<QString, QString>& censorCache() {
  static QHash<QString, QString> cache;
  return cache;
}

}  // namespace

QString ProfanityFilter::mapChars(const QString& word, bool lookalikeFlag) {
  const QList<uint> codes = word.toUcs4();
  // Digits and signs are read as letters only beside real ones: "d0gs" becomes "dogs", while
  // "2024" has no letter and ends up empty.
  const bool letters = hasLetter(codes);
  QString mapped;
  for (uint code : codes) {
    const char32_t c = code;
    if (letters && leet().contains(c))
      mapped += leet().value(c);
    else if (diacritics().contains(c))
      mapped += diacritics().value(c);
    else if (lookalikeFlag && lookalikes().contains(c))
      mapped += lookalikes().value(c);
    else if (transliteration().contains(c))
      mapped += transliteration().value(c);
    else
      mapped += QString::fromUcs4(&c, 1);
  }
  QString out;
  out.reserve(mapped.size());
  for (QChar ch : mapped) {
    const QChar p = phonetic(ch);
    // Whatever is still outside a to z is dropped, except the star, which checkToken() needs as a
    // wildcard.
    if ((p >= u'a' && p <= u'z') || p == u'*') out.append(p);
  }
  return out;
}

std::optional<QString> ProfanityFilter::findProfanity(const QString& text) {
  if (text.isEmpty()) return std::nullopt;
  static const QRegularExpression blanks(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
  const QStringList pieces = text.toLower().split(blanks, Qt::SkipEmptyParts);
  QList<QStringList> tokens;
  QString singles;
  // Letters typed apart, as in "d o g s", are gathered into one token; a lone letter is thrown
  // away.
  const auto closeSingles = [&] {
    if (singles.size() >= 2) tokens.append(QStringList{singles});
    singles.clear();
  };
  for (const QString& raw : pieces) {
    const QString piece = trimEdgePunct(raw);
    // Bare punctuation does not end a run of single letters, so "d - o - g" is gathered too.
    if (piece.isEmpty()) continue;
    QStringList variants{mapChars(piece, false)};
    // A piece that mixes both scripts is read by shape as well. The reading by sound stays in
    // front, where the singles and the joined text take it from.
    if (hasLatin(piece) && hasCyrillic(piece)) variants.append(mapChars(piece, true));
    if (variants.front().size() == 1) {
      singles += variants.front();
      continue;
    }
    closeSingles();
    if (!variants.front().isEmpty()) tokens.append(variants);
  }
  closeSingles();
  for (const QStringList& variants : tokens)
    for (const QString& variant : variants)
      if (auto hit = checkToken(variant)) return hit;
  // Catches words broken by blanks: "do" and "gs" join to "dogs". This text runs across word
  // borders; only the strong list is searched in it, and the allowed list is not asked.
  QString joined;
  for (const QStringList& variants : tokens) joined += QString(variants.front()).remove(u'*');
  joined = collapse(joined);
  for (const QString& word : lists().strong)
    if (joined.contains(word)) return word;
  return std::nullopt;
}

bool ProfanityFilter::hasProfanity(const std::optional<QString>& text) {
  return findProfanity(text.value_or(QString())).has_value();
}

QString ProfanityFilter::censor(const QString& text) {
  if (text.size() < 2) return text;
  auto& cache = censorCache();
  if (const auto hit = cache.constFind(text); hit != cache.constEnd()) return *hit;
  static const QRegularExpression chunks(QStringLiteral("\\S+|\\s+"), QRegularExpression::UseUnicodePropertiesOption);
  // Splits a chunk into leading signs, core and trailing signs; the lazy middle leaves all
  // trailing signs to the third group. "(dogs!)" gives "(", "dogs" and "!)".
  static const QRegularExpression parts(
      QStringLiteral("^([^\\p{L}\\p{N}]*)(.*?)([^\\p{L}\\p{N}]*)$"),
      QRegularExpression::UseUnicodePropertiesOption | QRegularExpression::DotMatchesEverythingOption);
  QString out;
  out.reserve(text.size());
  for (auto it = chunks.globalMatch(text); it.hasNext();) {
    const QString chunk = it.next().captured(0);
    if (chunk.front().isSpace()) {
      out += chunk;
      continue;
    }
    const auto m = parts.match(chunk);
    const QString core = m.captured(2);
    const QList<uint> codes = core.toUcs4();
    if (m.hasMatch() && codes.size() >= 2 && findProfanity(core)) {
      // Works in code points, not UTF-16 units, so each further character costs one star: "dogs"
      // becomes "d***".
      const char32_t first = codes.front();
      out += m.captured(1) + QString::fromUcs4(&first, 1) + QString(codes.size() - 1, u'*') + m.captured(3);
    } else {
      out += chunk;
    }
  }
  // Cleared before the insert, so the cache holds at most kCensorCacheLimit + 1 texts.
  if (cache.size() > kCensorCacheLimit) cache.clear();
  cache.insert(text, out);
  return out;
}

// Counts folded forms, so entries that fold alike count once; stems is a list that keeps repeats
// and goes through a set first.
ProfanityFilter::ListSizes ProfanityFilter::distinctListSizes() {
  const Lists& l = lists();
  return {int(l.words.size()), int(QSet<QString>(l.stems.begin(), l.stems.end()).size()), int(l.allowed.size())};
}

int ProfanityFilter::censorCacheSize() { return int(censorCache().size()); }

}  // namespace dorv::core
