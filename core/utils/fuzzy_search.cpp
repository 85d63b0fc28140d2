/*
 * Scores how well typed text matches an item's texts despite accents, typing errors and different
 * word breaks. A FuzzyQuery folds and splits the query once; score folds and splits the item's
 * texts the same way, takes the best fuzzyTokenScore for each query token and averages them. A
 * second comparison without separators can lift the result. Both sides must pass through
 * normalizeForSearch, because the token comparison itself is exact about case and accents.
 */
#include "core/utils/fuzzy_search.h"

#include <QHash>

#include <vector>

namespace dorv::core {

// Declared early so that the public QString version can call it. Working on views lets
// fuzzyTokenScore compare prefixes without copying them.
int editDistanceOf(QStringView a, QStringView b);

namespace {

const QHash<char32_t, char16_t>& foldingTable() {
  static const QHash<char32_t, char16_t> table = [] {
    QHash<char32_t, char16_t> t;
    const std::pair<char16_t, const char16_t*> groups[] = {
        {u'a', u"áàâäãåāăąæÁÀÂÄÃÅĀĂĄÆ"},
        {u'c', u"çćčĉċÇĆČĈĊ"},
        {u'd', u"ďđĎĐ"},
        {u'e', u"éèêëēěęėÉÈÊËĒĚĘĖ"},
        {u'i', u"íìîïīįıÍÌÎÏĪĮİ"},
        {u'l', u"ĺľłļĹĽŁĻ"},
        {u'n', u"ñńňņÑŃŇŅ"},
        {u'o', u"óòôöõőøōÓÒÔÖÕŐØŌ"},
        {u'r', u"ŕřŗŔŘŖ"},
        {u's', u"śšşșŚŠŞȘ"},
        {u't', u"ťţțŤŢȚ"},
        {u'u', u"úùûüūůűųÚÙÛÜŪŮŰŲ"},
        {u'y', u"ýÿÝŸ"},
        {u'z', u"źžżŹŽŻ"},
    };
    for (const auto& [plain, letters] : groups)
      for (const char16_t* p = letters; *p; ++p) t.insert(*p, plain);
    return t;
  }();
  return table;
}

bool isLetterOrNumber(char32_t c) { return QChar::isLetterOrNumber(c); }

// The text without any character that is neither a letter nor a number.
QString compactOf(const QString& text) {
  QString out;
  out.reserve(text.size());
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t u = text[i].unicode();
    // A surrogate pair is judged as one character and kept or dropped whole; a lone surrogate is
    // no letter and falls out.
    if (QChar::isHighSurrogate(u) && i + 1 < n && text[i + 1].isLowSurrogate()) {
      if (isLetterOrNumber(QChar::surrogateToUcs4(u, text[i + 1].unicode()))) out.append(text.mid(i, 2));
      ++i;
    } else if (isLetterOrNumber(u)) {
      out.append(QChar(u));
    }
  }
  return out;
}

// The number of typing errors tolerated grows with the token's length; one or two characters must
// match without any, since a single edit would change half the token or more.
int editAllowance(qsizetype length) {
  if (length <= 2) return 0;
  if (length <= 4) return 1;
  if (length <= 8) return 2;
  return 3;
}

// Characters of `c` matched one for one against those of `q`, over the longer length.
double letterOverlap(const QString& q, const QString& c) {
  // Also keeps the division below away from zero. Each letter of q can be used once: "abcd"
  // against "abce" matches 3 of 4, giving 0.75.
  if (q.isEmpty() || c.isEmpty()) return 0;
  QHash<char16_t, int> available;
  for (const QChar ch : q) ++available[ch.unicode()];
  int matched = 0;
  for (const QChar ch : c) {
    auto it = available.find(ch.unicode());
    if (it != available.end() && *it > 0) {
      --*it;
      ++matched;
    }
  }
  return double(matched) / double(std::max(q.size(), c.size()));
}

bool isAnagram(const QString& a, const QString& b) {
  if (a.size() != b.size()) return false;
  QString x = a, y = b;
  std::sort(x.begin(), x.end());
  std::sort(y.begin(), y.end());
  return x == y;
}

}  // namespace

QString normalizeForSearch(const QString& text) {
  const QHash<char32_t, char16_t>& table = foldingTable();
  QString out;
  out.reserve(text.size() + 4);
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t u = text[i].unicode();
    if (u < 0x80) {
      out.append(QChar(u >= 'A' && u <= 'Z' ? char16_t(u + 32) : u));
      continue;
    }
    // Characters outside the basic plane are folded as whole characters.
    char32_t c = u;
    if (QChar::isHighSurrogate(u) && i + 1 < n && text[i + 1].isLowSurrogate())
      c = QChar::surrogateToUcs4(u, text[++i].unicode());
    const auto it = table.constFind(c);
    if (it != table.constEnd()) {
      out.append(QChar(*it));
    } else if (c == U'ß') {
      // This letter becomes two, which the table of single characters cannot express.
      out.append(QLatin1String("ss"));
    } else {
      const char32_t lower = QChar::toLower(c);
      out.append(QString::fromUcs4(&lower, 1));
    }
  }
  return out;
}

QStringList searchTokens(const QString& text) {
  QStringList tokens;
  const qsizetype n = text.size();
  qsizetype start = -1;
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t u = text[i].unicode();
    char32_t c = u;
    qsizetype width = 1;
    if (QChar::isHighSurrogate(u) && i + 1 < n && text[i + 1].isLowSurrogate()) {
      c = QChar::surrogateToUcs4(u, text[i + 1].unicode());
      width = 2;
    }
    const bool inToken =
        u < 0x80 ? ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9')) : isLetterOrNumber(c);
    if (inToken) {
      if (start < 0) start = i;
    } else if (start >= 0) {
      tokens.append(text.mid(start, i - start));
      start = -1;
    }
    // Together with the loop's own step this passes both halves of a surrogate pair.
    i += width - 1;
  }
  // A token that runs to the end of the text has met no separator to close it.
  if (start >= 0) tokens.append(text.mid(start));
  return tokens;
}

int editDistance(const QString& a, const QString& b) { return editDistanceOf(QStringView(a), QStringView(b)); }

int editDistanceOf(QStringView a, QStringView b) {
  const qsizetype n = a.size(), m = b.size();
  if (n == 0) return int(m);
  if (m == 0) return int(n);
  // Three rows of the (n+1) x (m+1) table: the transposition looks two rows back. The rows are
  // kept between calls: a search computes thousands of small distances.
  thread_local std::vector<int> prev2, prev, cur;
  // The buffers may still have the size and content of an earlier call. Being thread_local, they
  // are not shared between threads.
  prev2.assign(m + 1, 0);
  prev.assign(m + 1, 0);
  cur.assign(m + 1, 0);
  // Row zero: building the first j characters of b from nothing takes j insertions.
  for (qsizetype j = 0; j <= m; ++j) prev[j] = int(j);
  for (qsizetype i = 1; i <= n; ++i) {
    cur[0] = int(i);
    for (qsizetype j = 1; j <= m; ++j) {
      const int cost = a[i - 1] == b[j - 1] ? 0 : 1;
      int v = std::min({prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + cost});
      // Two swapped neighbours cost one edit, so "ab" and "ba" are 1 apart instead of 2.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) v = std::min(v, prev2[j - 2] + 1);
      cur[j] = v;
    }
    // After both swaps prev holds the finished row, prev2 the one before it, and cur an old row to
    // overwrite. The result is therefore read from prev, not cur.
    std::swap(prev2, prev);
    std::swap(prev, cur);
  }
  return prev[m];
}

// Tries the strongest kinds of match first and returns at once for equality, prefix and substring.
// The weaker rules below compete by maximum, and all of them stay under 0.85.
double fuzzyTokenScore(const QString& q, const QString& c) {
  if (q == c) return 1.0;
  if (c.startsWith(q)) return 0.95;
  if (q.size() >= 2 && c.contains(q)) return 0.85;

  double score = 0;
  const int allowance = editAllowance(q.size());
  if (allowance > 0) {
    const int d = editDistance(q, c);
    // One edit gives 0.65, two 0.55, three 0.45. From two edits on the first letters must agree,
    // so "krimp" still finds "crimp" but looser pairs drop out.
    if (d <= allowance && !(d >= 2 && q[0] != c[0])) score = 0.75 - 0.1 * d;
    if (c.size() > q.size()) {
      // Compares q with beginnings of c about as long as q, so an unfinished, misspelt word can
      // match. "bolder" is 4 edits from "bouldering" but 1 from its prefix "boulder", which gives
      // 0.6.
      for (qsizetype w = q.size() - 1; w <= q.size() + 1; ++w) {
        if (w < 1 || w > c.size()) continue;
        const int g = editDistanceOf(QStringView(q), QStringView(c).left(w));
        if (g > allowance || (g >= 2 && q[0] != c[0])) continue;
        score = std::max(score, 0.7 - 0.1 * g);
      }
    }
  }
  // Catches scrambled letters that the edit limit refuses: "stone" and "notes" get 0.6. The
  // overlap of 0.85 needs a longer token of at least 7 units, as 6 of 7 passes and 5 of 6 does
  // not.
  if (q.size() >= 4 && std::abs(q.size() - c.size()) <= 1) {
    if (isAnagram(q, c))
      score = std::max(score, 0.6);
    else if (letterOverlap(q, c) >= 0.85)
      score = std::max(score, 0.5);
  }
  return score;
}

// Members are initialised in the order the class declares them. folded_ must stay first, because
// the other two are built from it.
FuzzyQuery::FuzzyQuery(const QString& query)
    : folded_(normalizeForSearch(query)), tokens_(searchTokens(folded_)), compact_(compactOf(folded_)) {}

double FuzzyQuery::score(const QStringList& texts) const {
  if (tokens_.isEmpty()) return 1.0;
  QStringList folded;
  folded.reserve(texts.size());
  QStringList itemTokens;
  for (const QString& text : texts) {
    folded.append(normalizeForSearch(text));
    itemTokens.append(searchTokens(folded.constLast()));
  }
  if (itemTokens.isEmpty()) return 0;

  double bonus = 0;
  // Finds matches across word breaks: "redwall" fits neither token of "red wall", yet the joined
  // texts agree and give 0.8. Each text is joined on its own, so a match cannot span two texts.
  if (compact_.size() >= 3) {
    for (const QString& f : folded) {
      if (compactOf(f).contains(compact_)) {
        bonus = 0.8;
        break;
      }
    }
  }

  double sum = 0;
  for (const QString& q : tokens_) {
    double best = 0;
    for (const QString& c : itemTokens) {
      best = std::max(best, fuzzyTokenScore(q, c));
      if (best >= 1.0) break;
    }
    // A query token that matches nothing cancels what the others earned; the bonus alone can then
    // keep the item.
    if (best == 0) {
      sum = 0;
      break;
    }
    sum += best;
  }
  const double average = sum / double(tokens_.size());
  return std::max(average, bonus);
}

}  // namespace dorv::core
