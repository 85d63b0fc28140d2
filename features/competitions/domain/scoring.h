// Competition results as stored: the climber's scorecard with its codec, merge and write map,
// the points text, and the live leaderboard as the backend stores it. The ranking itself is in
// ranking.h.
//
//   const Scorecard card = Scorecard::fromFirestore(compId, uid, doc.data());
//   batch.setMerge(path, local.toFirestoreChanges(remote, version));
#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include <optional>

#include "features/competitions/domain/ranking.h"
#include "platform/docdb/value.h"

namespace dorv::competitions {

using platform::docdb::Map;
using platform::docdb::Value;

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

struct BackendPoints {
  qint64 total = 0;
  QString formula;
};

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
