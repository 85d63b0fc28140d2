// The signed-in or viewed user, decoded from `users/{uid}` with tolerant readers: a missing or
// mistyped field gives its default and never an error.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

#include "platform/docdb/value.h"

namespace dorv::auth {

struct AppUser {
  QString uid;
  QString email;
  QString displayName;
  std::optional<QString> photoUrl;
  QDateTime createdAt;
  std::optional<QString> bio;
  std::optional<QString> phoneNumber;
  std::optional<QString> telegram;
  std::optional<QString> instagram;
  std::optional<QString> facebook;
  std::optional<QString> website;
  std::optional<QString> otherContact;
  QStringList climbProfiles;
  std::optional<qint64> trainingDurationSeconds;
  std::optional<qint64> completedTrainings;
  std::optional<bool> isOnline;
  std::optional<QDateTime> lastSeenAt;
  std::optional<QString> supportTierId;
  std::optional<qint64> supportTierCents;
  std::optional<QDateTime> supportTierUpdatedAt;
  QStringList supportBadgeIds;

  // `data` must carry "uid" (readers set it to the document id). `now` stands in for missing
  // dates; `fallbackName` is the catalogue's name for a climber without one.
  static AppUser fromMap(const platform::docdb::Map& data, const QDateTime& now, const QString& fallbackName);
  // With the device clock and the current catalogue.
  static AppUser fromMap(const platform::docdb::Map& data);

  // Online only while the last heartbeat is less than 120 whole seconds old (or in the future).
  bool currentlyOnline(const QDateTime& now) const;
  bool currentlyOnline() const;
  QString firstName() const;

  bool operator==(const AppUser&) const = default;
};

size_t qHash(const AppUser& user, size_t seed = 0);

}  // namespace dorv::auth
