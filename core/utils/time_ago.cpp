/*
 * Turns the time between a moment and now into labels, and decides from the same elapsed time
 * whether an author may still hide or delete an item. Each label function steps from minutes to
 * hours to days by whole division, so values are rounded down. A moment in the future has a
 * negative elapsed time: it reads as "now" and counts as inside the window.
 */
#include "core/utils/time_ago.h"

#include "l10n/app_localizations.h"
#include "platform/async/scheduler.h"

#include <algorithm>

namespace dorv::core {

namespace {

QDateTime nowOr(const std::optional<QDateTime>& now) { return now ? *now : platform::async::defaultScheduler().now(); }

// Whole elapsed milliseconds from the moment to now (negative for a moment in the future).
qint64 elapsedMs(const QDateTime& moment, const std::optional<QDateTime>& now) { return moment.msecsTo(nowOr(now)); }

}  // namespace

QString formatTimeAgo(const l10n::AppLocalizations& l10n, const QDateTime& moment, std::optional<QDateTime> now) {
  const qint64 seconds = elapsedMs(moment, now) / 1000;
  if (seconds < 60) return l10n.timeAgoNow();
  const qint64 minutes = seconds / 60;
  if (minutes < 60) return l10n.timeAgoMinutes(minutes);
  const qint64 hours = minutes / 60;
  if (hours < 24) return l10n.timeAgoHours(hours);
  const qint64 days = hours / 24;
  if (days < 30) return l10n.timeAgoDays(days);
  // Years are tested before months because a month counts as 30 days: 364 days give 12 months, 365
  // give 1 year.
  if (days >= 365) return l10n.timeAgoYears(days / 365);
  return l10n.timeAgoMonths(days / 30);
}

std::optional<QString> formatAddedAgo(const l10n::AppLocalizations& l10n, const QDateTime& moment,
                                      std::optional<QDateTime> now) {
  const qint64 seconds = elapsedMs(moment, now) / 1000;
  if (seconds < 60) return l10n.timeAgoNow();
  const qint64 minutes = seconds / 60;
  if (minutes < 60) return l10n.timeAgoMinutes(minutes);
  const qint64 hours = minutes / 60;
  if (hours < 24) return l10n.timeAgoHours(hours);
  const qint64 days = hours / 24;
  if (days < 7) return l10n.timeAgoDays(days);
  // Weeks thus run from 1 to 7: day 55 still gives 7 weeks, day 56 no label.
  if (days >= 56) return std::nullopt;
  return l10n.timeAgoWeeks(days / 7);
}

bool isVisibleTo(const QString& authorId, bool hidden, bool adminMode, const std::optional<QString>& viewerId) {
  if (!hidden || adminMode) return true;
  // The empty check keeps a viewer without an id from matching an item whose author id is empty
  // too.
  return viewerId && !viewerId->isEmpty() && *viewerId == authorId;
}

bool canHideAgain(const std::optional<QDateTime>& moment, std::optional<QDateTime> now) {
  if (!moment) return false;
  return elapsedMs(*moment, now) < std::chrono::milliseconds(kAuthorWindow).count();
}

bool canAuthorDeleteWall(const std::optional<QDateTime>& createdAt, bool isAdmin, std::optional<QDateTime> now) {
  // An administrator passes even when the creation time is unknown.
  return isAdmin || canHideAgain(createdAt, now);
}

std::optional<std::chrono::milliseconds> hideTimeLeft(const std::optional<QDateTime>& moment,
                                                      std::optional<QDateTime> now) {
  if (!moment) return std::nullopt;
  const qint64 left = std::chrono::milliseconds(kAuthorWindow).count() - elapsedMs(*moment, now);
  // At exactly 72 hours this still returns zero, although canHideAgain() is already false.
  if (left < 0) return std::nullopt;
  return std::chrono::milliseconds(left);
}

QString formatTimeLeft(const l10n::AppLocalizations& l10n, std::chrono::milliseconds left) {
  const qint64 minutes = left.count() / 60000;
  const qint64 hours = minutes / 60;
  const qint64 days = hours / 24;
  // For 53 hours this gives 2 days and the remaining 5 hours; minutes are dropped once a full day
  // is left.
  if (days >= 1) return l10n.timeLeftDaysHours(days, hours % 24);
  // The lower bound turns 30 seconds, which divide to 0 minutes, into 1.
  if (hours < 1) return l10n.timeLeftMinutes(std::clamp<qint64>(minutes, 1, 59));
  return l10n.timeLeftHoursMinutes(hours, minutes % 60);
}

}  // namespace dorv::core
