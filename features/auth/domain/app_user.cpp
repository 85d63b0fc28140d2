/*
 * Works out presence, a short name and a hash from an already decoded user. The hash covers the
 * same fields that the defaulted equality compares, so equal users hash equally; a field left out
 * of equality must stay out of the hash too.
 */
#include "features/auth/domain/app_user.h"

#include <QHash>

#include "platform/async/scheduler.h"

namespace dorv::auth {

using platform::docdb::Map;
using platform::docdb::Value;
using platform::docdb::ValueType;

bool AppUser::currentlyOnline(const QDateTime& now) const {
  if (!isOnline.value_or(false) || !lastSeenAt) return false;
  // Whole seconds, rounded toward zero; a heartbeat in the future counts as online.
  const qint64 seconds = lastSeenAt->msecsTo(now) / 1000;
  // A heartbeat 119,999 ms old gives 119 and is online; at 120,000 ms it gives 120 and is not.
  return seconds < 120;
}

bool AppUser::currentlyOnline() const { return currentlyOnline(platform::async::defaultScheduler().now()); }

QString AppUser::firstName() const {
  // "Jana Nová" gives "Jana"; a name without a blank is returned whole.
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
  // Hashed as an instant, since equal dates may be held in different time zones.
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
