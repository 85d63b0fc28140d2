/*
 * Matches people against a typed query and shapes that query for backend reads. Names and queries
 * pass through the same folding and word splitting, so case and accents count on neither side. The
 * e-mail test works on the trimmed query itself, since splitting would break an address at its "@"
 * and dots.
 */
#include "features/users/domain/people_search.h"

#include "core/utils/fuzzy_search.h"

namespace dorv::users {

namespace {

QStringList splitWords(const QString& folded) {
  QStringList words;
  QString current;
  for (qsizetype i = 0; i < folded.size(); ++i) {
    // A character beyond U+FFFF takes two units; both are read as one code point, copied together,
    // and stepped over together at the end of the loop.
    const char32_t cp = folded.at(i).isHighSurrogate() && i + 1 < folded.size()
                            ? QChar::surrogateToUcs4(folded.at(i), folded.at(i + 1))
                            : char32_t(folded.at(i).unicode());
    const int width = cp > 0xFFFF ? 2 : 1;
    if (QChar::isLetterOrNumber(cp)) {
      current.append(folded.mid(i, width));
    } else if (!current.isEmpty()) {
      words.append(current);
      current.clear();
    }
    i += width - 1;
  }
  if (!current.isEmpty()) words.append(current);
  return words;
}

}  // namespace

QString foldForSearch(const QString& text) { return core::normalizeForSearch(text); }

QStringList searchTokens(const QString& text) { return splitWords(foldForSearch(text)); }

bool personMatches(const QString& displayName, const QString& email, const QString& query) {
  const QString q = query.trimmed();
  if (q.isEmpty()) return true;
  if (!email.isEmpty() && email.toLower().startsWith(q.toLower())) return true;
  const QStringList nameWords = searchTokens(displayName);
  // Word order is free: "an be" matches "Berger Anna", while "erg" does not, as it begins no word.
  for (const QString& word : searchTokens(q)) {
    bool begins = false;
    for (const QString& name : nameWords)
      if (name.startsWith(word)) begins = true;
    if (!begins) return false;
  }
  return true;
}

QStringList peopleSearchWords(const QString& query) {
  QStringList words;
  // For "a Christophersen" the result is just "christophers": the single letter is dropped and the
  // long word is cut.
  for (const QString& token : searchTokens(query))
    if (token.size() >= 2) words.append(token.left(12));
  return words;
}

QString longestKey(const QStringList& words) {
  QString best;
  for (const QString& w : words)
    if (w.size() > best.size()) best = w;
  return best;
}

QStringList searchForms(const QString& trimmedQuery) {
  if (trimmedQuery.isEmpty()) return {};
  QString capital = trimmedQuery;
  capital[0] = capital[0].toUpper();
  return capital == trimmedQuery ? QStringList{trimmedQuery} : QStringList{trimmedQuery, capital};
}

// U+F8FF, the end of a private use area, sorts after ordinary letters: from "An" up to this end
// the range holds "Anna" but not "Ao".
QString prefixEnd(const QString& prefix) { return prefix + QChar(0xF8FF); }

}  // namespace dorv::users
