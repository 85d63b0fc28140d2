// Competition results and the ranking: one climber's result on one boulder (BoulderAttempt), the
// climber's scorecard, the totals and rank key, the device's ranking (rankClimbers, sharedRanks)
// and the live leaderboard as stored by the backend. The backend's leaderboard trigger ranks with
// these same functions.
//
//   const QList<CompScore> ranking = rankClimbers(attempts);
//   const QList<int> places = sharedRanks(ranking);  // 1, 1, 3 when the first two tie
#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include <optional>

#include "platform/docdb/value.h"

namespace dorv::competitions {

using platform::docdb::Map;
using platform::docdb::Value;

inline constexpr qint64 kMaxTries = 999;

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
  BoulderAttempt normalized() const;
  bool isEmpty() const { return failedAttempts < 1 && zoneAttempts < 1 && tops < 1; }
  bool isTopped() const { return tops >= 1; }
  bool isZoned() const { return zoneAttempts >= 1 || isTopped(); }
};

struct ClimberTotals {
  qint64 tops = 0;
  qint64 zones = 0;
  qint64 attemptsToTop = 0;
  qint64 attemptsToZone = 0;

  static ClimberTotals fromAttempts(const QList<BoulderAttempt>& attempts);
  // Orders like compareScores (higher is better) while no total exceeds its cap.
  qint64 rankKey() const;
};

struct Scorecard {
  QString competitionId;
  QString uid;
  QString climberName;
  std::optional<QString> climberPhotoUrl;
  QMap<QString, BoulderAttempt> results;
  bool finished = false;
  std::optional<QDateTime> finishedChangedAt;
  std::optional<QDateTime> updatedAt;
  bool manual = false;
  bool guest = false;
  std::optional<QString> editedBy;

  // `unnamed` stands in for a blank name (default: the catalogue's "Climber").
  static Scorecard fromFirestore(const QString& competitionId, const QString& uid, const Map& data,
                                 std::optional<QString> unnamed = std::nullopt);
  static std::optional<Scorecard> fromLocalJson(const QJsonObject& json, std::optional<QString> unnamed = std::nullopt);
  QJsonObject toLocalJson() const;
  // The map of a merging write against the last remote scorecard.
  Map toFirestoreChanges(const std::optional<Scorecard>& remote, const QString& clientVersion,
                         std::optional<QString> unnamed = std::nullopt) const;

  struct Changes {
    std::optional<QString> climberName;
    std::optional<QString> climberPhotoUrl;
    std::optional<QMap<QString, BoulderAttempt>> results;
    std::optional<bool> finished;
    std::optional<QDateTime> finishedChangedAt;
    std::optional<bool> manual;
    std::optional<bool> guest;
    std::optional<QString> editedBy;
  };
  Scorecard copyWith(const Changes& changes) const;
  Scorecard withResult(const BoulderAttempt& attempt) const;
  ClimberTotals totals() const;

  static Scorecard merge(const Scorecard& local, const Scorecard& remote);
  static bool hasUnsyncedChanges(const Scorecard& local, const std::optional<Scorecard>& remote);
  static QSet<QString> changedBoulders(const Scorecard& local, const std::optional<Scorecard>& remote);
};

// A result map ("f", "z", "t", "az", "at", "u") as stored and backed up; written unnormalized.
Map encodeResult(const BoulderAttempt& attempt);

struct CompScore {
  QString uid;
  QString name;
  std::optional<QString> photoUrl;
  qint64 tops = 0;
  qint64 zones = 0;
  qint64 attemptsToTop = 0;
  qint64 attemptsToZone = 0;
};

struct BackendPoints {
  qint64 total = 0;
  QString formula;
};

// Best first: more tops, more zones, fewer tries to the tops, fewer tries to the zones.
QList<CompScore> rankClimbers(const QList<BoulderAttempt>& attempts);
int compareScores(const CompScore& a, const CompScore& b);
QList<int> sharedRanks(const QList<CompScore>& sorted);
BackendPoints calculateBackendPoints(const CompScore& score);

struct LeaderboardEntry {
  QString uid;
  QString name;
  std::optional<QString> photoUrl;
  qint64 rank = 0;
  qint64 tops = 0;
  qint64 zones = 0;
  qint64 attemptsToTop = 0;
  qint64 attemptsToZone = 0;
  bool finished = false;

  static LeaderboardEntry fromMap(const Map& data, std::optional<QString> unnamed = std::nullopt);
};

struct Leaderboard {
  QList<LeaderboardEntry> entries;
  bool hidden = false;
  bool isFinal = false;
  std::optional<QDateTime> updatedAt;

  static Leaderboard fromMap(const Map& data, std::optional<QString> unnamed = std::nullopt);
  std::optional<LeaderboardEntry> entryFor(const QString& uid) const;
};

}  // namespace dorv::competitions
