/*
 * Turns taps on a boulder's controls into new results and decides which result stands. Each
 * control passes the tap filter, reads current(), refuses when the state leaves it nothing to do,
 * and returns a changed copy with a new time; local_ stays as it was until the caller hands that
 * copy to accept(). The top takes two steps, beginTop() and finishTop(), with confirming_ held
 * between them. adopt() weighs a stored result against local_ by updatedAt, which is why every
 * change is stamped.
 */
#include "features/competitions/presentation/widgets/boulder_tile_model.h"

#include <QSet>

#include <algorithm>

#include "core/utils/capitalize_name.h"
#include "core/utils/server_clock.h"

namespace dorv::competitions {

namespace {

template <typename E, size_t N>
E enumNamed(const QString& name, const E (&values)[N], QString (*nameOf)(E), E otherwise) {
  for (E value : values)
    if (nameOf(value) == name) return value;
  return otherwise;
}

constexpr routes::HoldType kHoldTypes[] = {routes::HoldType::start, routes::HoldType::movement,
                                           routes::HoldType::top,   routes::HoldType::feet,
                                           routes::HoldType::zone,  routes::HoldType::forbidden};
constexpr routes::HoldMarkerSize kHoldSizes[] = {routes::HoldMarkerSize::small, routes::HoldMarkerSize::medium,
                                                 routes::HoldMarkerSize::large};

}  // namespace

// hadStored_ reads local_ because stored has been moved from by then; this relies on local_ being
// declared first in the class.
BoulderTileModel::BoulderTileModel(QString compId, QString uid, QString climberName, QString boulderId,
                                   std::optional<BoulderAttempt> stored)
    : compId_(std::move(compId)),
      uid_(std::move(uid)),
      climberName_(std::move(climberName)),
      boulderId_(std::move(boulderId)),
      local_(std::move(stored)),
      hadStored_(local_.has_value()) {}

BoulderAttempt BoulderTileModel::current() const {
  if (local_) return *local_;
  // The fresh result is not kept in local_, so until the first accept() each call builds another
  // with its own time.
  BoulderAttempt fresh;
  fresh.competitionId = compId_;
  fresh.boulderId = boulderId_;
  fresh.climberUid = uid_;
  fresh.climberName = climberName_;
  fresh.updatedAt = core::ServerClock::now();
  return fresh;
}

bool BoulderTileModel::acceptTap(const QDateTime& deviceNow) {
  if (lastTap_) {
    const qint64 since = lastTap_->msecsTo(deviceNow);
    // A refused tap leaves lastTap_ alone, so of taps at 0, 60 and 120 ms the first and third are
    // accepted. Without the check for a negative gap, a clock set back would block the controls
    // until it caught up.
    if (since >= 0 && since < kTapGapMs) return false;
  }
  lastTap_ = deviceNow;
  ++acceptedTaps_;
  return true;
}

BoulderAttempt BoulderTileModel::stamped(BoulderAttempt result) {
  result.updatedAt = core::ServerClock::now();
  return result;
}

std::optional<BoulderAttempt> BoulderTileModel::incFailed(const QDateTime& deviceNow) {
  // The tap is accepted before the state is checked, so one on a topped boulder still starts a new
  // gap and raises acceptedTaps_.
  if (!acceptTap(deviceNow)) return std::nullopt;
  const BoulderAttempt base = current();
  if (base.tops >= 1) return std::nullopt;
  BoulderAttempt::Changes c;
  c.failedAttempts = base.failedAttempts + 1;
  return stamped(base.copyWith(c));
}

std::optional<BoulderAttempt> BoulderTileModel::decFailed(const QDateTime& deviceNow) {
  if (!acceptTap(deviceNow)) return std::nullopt;
  const BoulderAttempt base = current();
  if (base.failedAttempts <= 0) return std::nullopt;
  BoulderAttempt::Changes c;
  c.failedAttempts = base.failedAttempts - 1;
  return stamped(base.copyWith(c));
}

std::optional<BoulderAttempt> BoulderTileModel::incZone(const QDateTime& deviceNow) {
  if (!acceptTap(deviceNow)) return std::nullopt;
  const BoulderAttempt base = current();
  if (base.tops >= 1) return std::nullopt;
  BoulderAttempt::Changes c;
  // An attempt at the zone raises both counts: 2 failed and no zone become 3 failed and
  // attemptsToZone 1.
  c.failedAttempts = base.failedAttempts + 1;
  c.zoneAttempts = 1;
  c.attemptsToZone = base.attemptsToZone.value_or(0) + 1;
  return stamped(base.copyWith(c));
}

std::optional<BoulderAttempt> BoulderTileModel::decZone(const QDateTime& deviceNow) {
  if (!acceptTap(deviceNow)) return std::nullopt;
  const BoulderAttempt base = current();
  const qint64 zone = base.attemptsToZone.value_or(0);
  if (zone <= 0) return std::nullopt;
  BoulderAttempt::Changes c;
  // Takes one step of incZone() back: 4 failed with zone 3 become 3 failed with zone 2. At zone 1
  // the value is cleared, since finishTop() would take a 0 left there as the zone's attempt.
  c.failedAttempts = std::max<qint64>(0, base.failedAttempts - 1);
  if (zone == 1) {
    c.zoneAttempts = 0;
    c.clearAttemptsToZone = true;
  } else {
    c.zoneAttempts = 1;
    c.attemptsToZone = zone - 1;
  }
  return stamped(base.copyWith(c));
}

std::optional<BoulderAttempt> BoulderTileModel::undoTop(const QDateTime& deviceNow) {
  if (!acceptTap(deviceNow)) return std::nullopt;
  const BoulderAttempt base = current();
  if (base.tops <= 0) return std::nullopt;
  // With 2 failed, a top without an earlier zone stored 3 for both; 3 is above 2, so the zone is
  // cleared too. A zone attempt of 1 is not above 2 and stays.
  BoulderAttempt::Changes c;
  c.tops = 0;
  c.clearAttemptsToTop = true;
  // A zone reached only with the top goes with it.
  if (!base.attemptsToZone || *base.attemptsToZone > base.failedAttempts) {
    c.zoneAttempts = 0;
    c.clearAttemptsToZone = true;
  }
  return stamped(base.copyWith(c));
}

bool BoulderTileModel::beginTop(const QDateTime& deviceNow) {
  // The state is checked before the tap filter here, so a refused opening neither counts as a tap
  // nor starts a gap.
  if (confirming_) return false;
  if (current().tops >= 1) return false;
  if (!acceptTap(deviceNow)) return false;
  confirming_ = true;
  return true;
}

std::optional<BoulderAttempt> BoulderTileModel::finishTop(bool confirmed, bool enabled) {
  // Cleared on every outcome, or beginTop() would refuse from then on. The result is read again
  // because adopt() may have brought in a topped one while the confirmation was open.
  confirming_ = false;
  const BoulderAttempt base = current();
  if (!confirmed || !enabled || base.tops >= 1) return std::nullopt;
  BoulderAttempt::Changes c;
  c.tops = 1;
  c.zoneAttempts = base.zoneAttempts > 0 ? base.zoneAttempts : 1;
  c.attemptsToTop = base.failedAttempts + 1;
  c.attemptsToZone = base.attemptsToZone.value_or(base.failedAttempts + 1);
  return stamped(base.copyWith(c));
}

BoulderAttempt BoulderTileModel::accept(const BoulderAttempt& next) {
  local_ = next.normalized();
  return *local_;
}

void BoulderTileModel::adopt(const std::optional<BoulderAttempt>& stored) {
  const bool had = hadStored_;
  hadStored_ = stored.has_value();
  // An absent result drops local_ only if there was a stored one before; a local result that was
  // never stored survives. Further down, equal times keep local_.
  if (!stored) {
    if (had) local_.reset();
    return;
  }
  if (!local_ || stored->updatedAt.toMSecsSinceEpoch() > local_->updatedAt.toMSecsSinceEpoch()) local_ = stored;
}

QStringList BoulderTileModel::authorNames(const CompetitionBoulder& boulder, const QString& fallbackAuthor) {
  QStringList raw;
  const QString creator = boulder.creatorName.trimmed();
  if (!creator.isEmpty())
    raw.append(creator);
  else if (!fallbackAuthor.trimmed().isEmpty())
    raw.append(fallbackAuthor.trimmed());
  for (const QString& name : boulder.coAuthorNames)
    if (!name.trimmed().isEmpty()) raw.append(name.trimmed());
  QStringList names;
  QSet<QString> seen;
  for (const QString& name : raw) {
    const QString shown = core::capitalizeName(name);
    // The first spelling keeps its place, so a creator repeated among the co-authors stays in
    // front.
    if (shown.isEmpty() || seen.contains(shown.toLower())) continue;
    seen.insert(shown.toLower());
    names.append(shown);
  }
  return names;
}

QList<routes::RoutePoint> BoulderTileModel::routePoints(const CompetitionBoulder& boulder) {
  QList<routes::RoutePoint> points;
  for (const CompetitionBoulderPoint& p : boulder.points) {
    routes::RoutePoint r;
    r.x = p.x;
    r.y = p.y;
    r.photoIndex = int(p.photoIndex);
    r.outline = p.outline;
    r.type = enumNamed(p.type, kHoldTypes, &routes::holdTypeName, routes::HoldType::movement);
    r.size = enumNamed(p.size, kHoldSizes, &routes::holdMarkerSizeName, routes::HoldMarkerSize::medium);
    points.append(r);
  }
  return points;
}

qint64 BoulderTileModel::topAttempt(const BoulderAttempt& result) {
  // Two failed without attemptsToTop give 3; a stored 0 is raised to 1.
  return std::max<qint64>(1, result.attemptsToTop.value_or(result.failedAttempts + 1));
}

}  // namespace dorv::competitions
