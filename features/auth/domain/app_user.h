// The signed-in or viewed user, decoded from `users/{uid}` with tolerant readers: a missing or
// mistyped field gives its default and never an error.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

#include "core/localization/app_strings.h"
#include "core/utils/capitalize_name.h"
#include "features/auth/domain/user_fields.h"
#include "l10n/app_localizations.h"
#include "platform/async/scheduler.h"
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

// The decoders are inline: every area that reads user documents carries them.
inline AppUser AppUser::fromMap(const platform::docdb::Map& data, const QDateTime& now, const QString& fallbackName) {
  using namespace fields;
  using platform::docdb::Value;
  using platform::docdb::ValueType;
  AppUser u;
  u.uid = text(data, "uid");
  u.email = text(data, "email");
  const QString name = text(data, "displayName").trimmed();
  u.displayName = name.isEmpty() ? fallbackName : core::capitalizeName(name);
  if (const QString photo = text(data, "photoUrl").trimmed(); !photo.isEmpty()) u.photoUrl = photo;
  u.createdAt = dateTime(data.value(QStringLiteral("createdAt")), now);
  u.bio = textOrNull(data, "bio");
  u.phoneNumber = textOrNull(data, "phoneNumber");
  u.telegram = textOrNull(data, "telegram");
  u.instagram = textOrNull(data, "instagram");
  u.facebook = textOrNull(data, "facebook");
  u.website = textOrNull(data, "website");
  u.otherContact = textOrNull(data, "otherContact");
  for (const char* key : {"climbProfile1", "climbProfile2", "climbProfile3"})
    if (const QString link = text(data, key).trimmed(); !link.isEmpty()) u.climbProfiles.append(link);
  u.trainingDurationSeconds = intOrNull(data, "trainingDurationSeconds");
  u.completedTrainings = intOrNull(data, "completedTrainings");
  if (const Value online = data.value(QStringLiteral("isOnline")); online.type() == ValueType::Boolean)
    u.isOnline = online.toBool();
  u.lastSeenAt = dateTimeOrNull(data, "lastSeenAt", now);
  u.supportTierId = textOrNull(data, "supportTierId");
  u.supportTierCents = intOrNull(data, "supportTierCents");
  u.supportTierUpdatedAt = dateTimeOrNull(data, "supportTierUpdatedAt", now);
  u.supportBadgeIds = textList(data, "supportBadgeIds");
  return u;
}

inline AppUser AppUser::fromMap(const platform::docdb::Map& data) {
  return fromMap(data, platform::async::defaultScheduler().now(), core::AppStrings::current().roleClimber());
}

}  // namespace dorv::auth
