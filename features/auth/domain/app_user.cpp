#include "features/auth/domain/app_user.h"

#include <QHash>

#include "core/localization/app_strings.h"
#include "features/auth/domain/user_fields.h"
#include "platform/async/scheduler.h"

namespace dorv::auth {

using platform::docdb::Map;
using platform::docdb::Value;
using platform::docdb::ValueType;

namespace {

// Each blank-separated word with its first character in upper case.
QString capitalizeWords(const QString& text) {
  QString out = text;
  bool atStart = true;
  for (int i = 0; i < out.size(); ++i) {
    if (out[i].isSpace()) {
      atStart = true;
    } else if (atStart) {
      out[i] = out[i].toUpper();
      atStart = false;
    }
  }
  return out;
}

}  // namespace

AppUser AppUser::fromMap(const Map& data, const QDateTime& now, const QString& fallbackName) {
  using namespace fields;
  AppUser u;
  u.uid = text(data, "uid");
  u.email = text(data, "email");
  const QString name = text(data, "displayName").trimmed();
  u.displayName = name.isEmpty() ? fallbackName : capitalizeWords(name);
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

AppUser AppUser::fromMap(const Map& data) {
  return fromMap(data, platform::async::defaultScheduler().now(), core::AppStrings::current().roleClimber());
}

bool AppUser::currentlyOnline(const QDateTime& now) const {
  if (!isOnline.value_or(false) || !lastSeenAt) return false;
  // Whole seconds, rounded toward zero; a heartbeat in the future counts as online.
  const qint64 seconds = lastSeenAt->msecsTo(now) / 1000;
  return seconds < 120;
}

bool AppUser::currentlyOnline() const { return currentlyOnline(platform::async::defaultScheduler().now()); }

QString AppUser::firstName() const {
  const int blank = displayName.indexOf(QLatin1Char(' '));
  return blank < 0 ? displayName : displayName.left(blank);
}

size_t qHash(const AppUser& u, size_t seed) {
  auto opt = [](const auto& o, size_t s) { return o ? ::qHash(*o, s) : s ^ 0x9e37u; };
  QtPrivate::QHashCombine c;
  seed = c(seed, u.uid);
  seed = c(seed, u.email);
  seed = c(seed, u.displayName);
  seed = opt(u.photoUrl, seed);
  seed = c(seed, u.createdAt.toMSecsSinceEpoch());
  for (const auto* o : {&u.bio, &u.phoneNumber, &u.telegram, &u.instagram, &u.facebook, &u.website, &u.otherContact})
    seed = opt(*o, seed);
  for (const QString& s : u.climbProfiles) seed = c(seed, s);
  seed = opt(u.trainingDurationSeconds, seed);
  seed = opt(u.completedTrainings, seed);
  seed = u.isOnline ? c(seed, *u.isOnline ? 1 : 2) : seed;
  seed = u.lastSeenAt ? c(seed, u.lastSeenAt->toMSecsSinceEpoch()) : seed;
  seed = opt(u.supportTierId, seed);
  seed = opt(u.supportTierCents, seed);
  seed = u.supportTierUpdatedAt ? c(seed, u.supportTierUpdatedAt->toMSecsSinceEpoch()) : seed;
  for (const QString& s : u.supportBadgeIds) seed = c(seed, s);
  return seed;
}

}  // namespace dorv::auth
