// The ranking of competition results: one climber's result on one boulder (BoulderAttempt) and
// its consistent form, the totals and rank key, and the ranking with shared places. Header-only
// and standing on Qt Core and the document values alone, so that the backend's leaderboard
// trigger ranks with exactly this code without linking the application's libraries.
//
//   const QList<CompScore> ranking = rankClimbers(attempts);
//   const QList<int> places = sharedRanks(ranking);  // 1, 1, 3 when the first two tie
#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/docdb/value.h"

namespace dorv::competitions {

using platform::docdb::Map;
using platform::docdb::Value;

inline constexpr qint64 kMaxTries = 999;

// A climber's name as the rankings show it, the way the application cleans person names: trimmed,
// words split at runs of white space and joined by single blanks, each word's first character
// upper-cased and the rest left as it is.
inline QString cleanClimberName(const QString& text) {
  QStringList words;
  QString word;
  const QList<uint> characters = text.toUcs4();
  for (const uint c : characters) {
    if (QChar::isSpace(char32_t(c))) {
      if (!word.isEmpty()) words.append(word);
      word.clear();
      continue;
    }
    if (word.isEmpty()) {
      const char32_t upper = QChar::toUpper(char32_t(c));
      word = QString::fromUcs4(&upper, 1);
    } else {
      const char32_t same = char32_t(c);
      word += QString::fromUcs4(&same, 1);
    }
  }
  if (!word.isEmpty()) words.append(word);
  return words.join(QLatin1Char(' '));
}

struct BoulderAttempt {
  QString id;
  QString competitionId;
  QString boulderId;
  QString climberUid;
  QString climberName;
  qint64 failedAttempts = 0;
  qint64 zoneAttempts = 0;
  qint64 tops = 0;
  std::optional<qint64> attemptsToTop;
  std::optional<qint64> attemptsToZone;
  QDateTime updatedAt;

  // An older `competitionAttempts` document; nothing is clamped (normalized does that).
  static BoulderAttempt fromMap(const QString& id, const Map& data, std::optional<QDateTime> now = std::nullopt);

  struct Changes {
    std::optional<qint64> failedAttempts;
    std::optional<qint64> zoneAttempts;
    std::optional<qint64> tops;
    std::optional<qint64> attemptsToTop;
    std::optional<qint64> attemptsToZone;
    std::optional<QDateTime> updatedAt;
    bool clearAttemptsToTop = false;
    bool clearAttemptsToZone = false;
  };
  BoulderAttempt copyWith(const Changes& changes) const;

  // The consistent form: tries clamped, a top implies the zone, a zone needs a try.
  BoulderAttempt normalized() const {
    BoulderAttempt n = *this;
    const qint64 failed = std::clamp<qint64>(failedAttempts, 0, kMaxTries);
    n.failedAttempts = failed;
    if (tops >= 1) {
      const qint64 top = std::clamp<qint64>(attemptsToTop.value_or(failed + 1), 1, kMaxTries);
      n.tops = 1;
      n.zoneAttempts = 1;
      n.attemptsToTop = top;
      n.attemptsToZone = std::clamp<qint64>(attemptsToZone.value_or(top), 1, top);
      return n;
    }
    std::optional<qint64> zone = attemptsToZone;
    if (!zone && zoneAttempts >= 1) zone = failed;
    n.tops = 0;
    n.attemptsToTop.reset();
    if (failed < 1 || !zone || *zone < 1) {
      n.zoneAttempts = 0;
      n.attemptsToZone.reset();
      return n;
    }
    n.zoneAttempts = 1;
    n.attemptsToZone = std::clamp<qint64>(*zone, 1, failed);
    return n;
  }
  bool isEmpty() const { return failedAttempts < 1 && zoneAttempts < 1 && tops < 1; }
  bool isTopped() const { return tops >= 1; }
  bool isZoned() const { return zoneAttempts >= 1 || isTopped(); }
  // A normalized attempt's tries to the top and to the zone, with the stand-in the totals use
  // when one is missing.
  qint64 topTries() const { return attemptsToTop.value_or(std::max<qint64>(1, tops + failedAttempts)); }
  qint64 zoneTries() const { return attemptsToZone.value_or(std::max<qint64>(1, tops + failedAttempts)); }
};

namespace ranking_detail {

// A stored count: an integer, a finite number truncated, or a decimal text; anything else none.
inline std::optional<qint64> storedCount(const Value& value) {
  if (value.type() == platform::docdb::ValueType::Integer) return value.toInt();
  if (value.type() == platform::docdb::ValueType::Double) {
    const double v = value.toDouble();
    if (!std::isfinite(v)) return std::nullopt;
    return qint64(v);
  }
  if (value.type() == platform::docdb::ValueType::String) {
    bool ok = false;
    const qint64 v = value.toString().trimmed().toLongLong(&ok);
    if (ok) return v;
  }
  return std::nullopt;
}

}  // namespace ranking_detail

// One result map of a scorecard ("f", "z", "t", "az", "at", "u"), clamped as stored results are;
// without "u" the result takes `documentTime`.
inline BoulderAttempt resultFromMap(const QString& competitionId, const QString& uid, const QString& climberName,
                                    const QString& boulderId, const Map& map, const QDateTime& documentTime) {
  using ranking_detail::storedCount;
  BoulderAttempt a;
  a.id = competitionId + QLatin1Char('_') + boulderId + QLatin1Char('_') + uid;
  a.competitionId = competitionId;
  a.boulderId = boulderId;
  a.climberUid = uid;
  a.climberName = climberName;
  a.failedAttempts = std::clamp<qint64>(storedCount(map.value(QStringLiteral("f"))).value_or(0), 0, kMaxTries);
  a.zoneAttempts = std::clamp<qint64>(storedCount(map.value(QStringLiteral("z"))).value_or(0), 0, 1);
  a.tops = std::clamp<qint64>(storedCount(map.value(QStringLiteral("t"))).value_or(0), 0, 1);
  if (const auto az = storedCount(map.value(QStringLiteral("az"))))
    a.attemptsToZone = std::clamp<qint64>(*az, 1, kMaxTries);
  if (const auto at = storedCount(map.value(QStringLiteral("at"))))
    a.attemptsToTop = std::clamp<qint64>(*at, 1, kMaxTries);
  if (const auto u = storedCount(map.value(QStringLiteral("u"))))
    a.updatedAt = QDateTime::fromMSecsSinceEpoch(*u, Qt::UTC);
  else
    a.updatedAt = documentTime;
  return a;
}

struct ClimberTotals {
  qint64 tops = 0;
  qint64 zones = 0;
  qint64 attemptsToTop = 0;
  qint64 attemptsToZone = 0;

  static ClimberTotals fromAttempts(const QList<BoulderAttempt>& attempts) {
    ClimberTotals t;
    for (const BoulderAttempt& attempt : attempts) t.add(attempt.normalized());
    return t;
  }
  // Adds one normalized attempt.
  void add(const BoulderAttempt& n) {
    if (n.isTopped()) {
      tops += 1;
      attemptsToTop += n.topTries();
    }
    if (n.isZoned()) {
      zones += 1;
      attemptsToZone += n.zoneTries();
    }
  }
  // Orders like compareScores (higher is better) while no total exceeds its cap.
  qint64 rankKey() const {
    constexpr qint64 kTopUnit = 10'000'000'000;
    constexpr qint64 kZoneUnit = 100'000'000;
    constexpr qint64 kTryUnit = 10'000;
    return std::clamp<qint64>(tops, 0, 99) * kTopUnit + std::clamp<qint64>(zones, 0, 99) * kZoneUnit +
           (9999 - std::clamp<qint64>(attemptsToTop, 0, 9999)) * kTryUnit +
           (9999 - std::clamp<qint64>(attemptsToZone, 0, 9999));
  }
};

struct CompScore {
  QString uid;
  QString name;
  std::optional<QString> photoUrl;
  qint64 tops = 0;
  qint64 zones = 0;
  qint64 attemptsToTop = 0;
  qint64 attemptsToZone = 0;
};

// Negative when a ranks before b: more tops, more zones, fewer tries to the tops, fewer to the zones.
inline int compareScores(const CompScore& a, const CompScore& b) {
  if (a.tops != b.tops) return a.tops > b.tops ? -1 : 1;
  if (a.zones != b.zones) return a.zones > b.zones ? -1 : 1;
  if (a.attemptsToTop != b.attemptsToTop) return a.attemptsToTop < b.attemptsToTop ? -1 : 1;
  if (a.attemptsToZone != b.attemptsToZone) return a.attemptsToZone < b.attemptsToZone ? -1 : 1;
  return 0;
}

inline void sortScores(QList<CompScore>& scores) {
  std::stable_sort(scores.begin(), scores.end(),
                   [](const CompScore& a, const CompScore& b) { return compareScores(a, b) < 0; });
}

// One line per climber in order of first appearance (the last attempt's name), sorted best first.
// Duplicate attempts of one climber on one boulder all count.
inline QList<CompScore> rankClimbers(const QList<BoulderAttempt>& attempts) {
  QList<CompScore> scores;
  QHash<QString, qsizetype> indexOf;
  for (const BoulderAttempt& attempt : attempts) {
    const BoulderAttempt n = attempt.normalized();
    auto found = indexOf.constFind(n.climberUid);
    qsizetype index = 0;
    if (found == indexOf.constEnd()) {
      index = scores.size();
      indexOf.insert(n.climberUid, index);
      scores.append(CompScore{n.climberUid, n.climberName});
    } else {
      index = found.value();
    }
    CompScore& s = scores[index];
    s.name = n.climberName;
    if (n.isTopped()) {
      s.tops += 1;
      s.attemptsToTop += n.topTries();
    }
    if (n.isZoned()) {
      s.zones += 1;
      s.attemptsToZone += n.zoneTries();
    }
  }
  sortScores(scores);
  return scores;
}

// The place of each line of a sorted ranking: equal results share the first one's place.
inline QList<int> sharedRanks(const QList<CompScore>& sorted) {
  QList<int> ranks;
  ranks.reserve(sorted.size());
  for (qsizetype i = 0; i < sorted.size(); ++i) {
    if (i > 0 && compareScores(sorted[i - 1], sorted[i]) == 0)
      ranks.append(ranks.last());
    else
      ranks.append(int(i + 1));
  }
  return ranks;
}

}  // namespace dorv::competitions
