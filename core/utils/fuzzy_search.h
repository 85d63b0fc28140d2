// The shared text matcher of searches over names that climbers type: accent folding, an edit
// distance, a 0..1 score of how well a query matches an item's texts, and a filter that keeps and
// orders items by that score. Pure computation.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace dorv::core {

// Accented Latin letters folded to plain ASCII, "ß" to "ss", everything lower-cased.
QString normalizeForSearch(const QString& text);

// The maximal runs of letters and numbers of a text (every other character separates them).
QStringList searchTokens(const QString& text);

// Optimal-string-alignment distance over UTF-16 code units: insertions, deletions, substitutions
// and transpositions of adjacent characters, each costing 1.
int editDistance(const QString& a, const QString& b);

// How well one folded query token matches one folded text token, 0..1.
double fuzzyTokenScore(const QString& queryToken, const QString& token);

class FuzzyQuery {
 public:
  explicit FuzzyQuery(const QString& query);

  const QString& folded() const { return folded_; }
  const QStringList& tokens() const { return tokens_; }
  bool isEmpty() const { return tokens_.isEmpty(); }

  // How well the query matches an item with these texts, 0..1 (1 for an empty query).
  double score(const QStringList& texts) const;

 private:
  QString folded_;
  QStringList tokens_;
  QString compact_;  // the folded query without non-letters and non-numbers
};

// The items whose score is above 0, best first; equal scores keep the input order. A query without
// tokens returns the list unchanged.
template <typename T, typename TextsOf>
QList<T> fuzzyFilter(const QList<T>& items, const QString& query, TextsOf textsOf) {
  const FuzzyQuery q(query);
  if (q.isEmpty()) return items;
  std::vector<std::pair<double, qsizetype>> scored;
  scored.reserve(static_cast<std::size_t>(items.size()));
  for (qsizetype i = 0; i < items.size(); ++i) {
    const double s = q.score(textsOf(items[i]));
    if (s > 0) scored.emplace_back(s, i);
  }
  std::stable_sort(scored.begin(), scored.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  QList<T> out;
  out.reserve(static_cast<qsizetype>(scored.size()));
  for (const auto& [s, i] : scored) out.append(items[i]);
  return out;
}

}  // namespace dorv::core
