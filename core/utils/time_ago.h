// Relative-time labels and the 72-hour window within which an author may still hide or delete what
// they created. "Now" is the default scheduler's clock unless given.
#pragma once

#include <QDateTime>
#include <QString>

#include <chrono>
#include <optional>

namespace dorv::l10n {
class AppLocalizations;
}

namespace dorv::core {

// The window after creation in which an author may hide an item again or delete a wall.
inline constexpr std::chrono::hours kAuthorWindow{72};

// "just now", "5 minutes ago", ... "2 years ago".
QString formatTimeAgo(const l10n::AppLocalizations& l10n, const QDateTime& moment,
                      std::optional<QDateTime> now = std::nullopt);
// A shorter-lived label of when something was added; none from 56 days on.
std::optional<QString> formatAddedAgo(const l10n::AppLocalizations& l10n, const QDateTime& moment,
                                      std::optional<QDateTime> now = std::nullopt);

// Whether the viewer may see an item: visible when not hidden, in administrator mode, or to its
// author (a non-empty viewer id equal to the author's).
bool isVisibleTo(const QString& authorId, bool hidden, bool adminMode, const std::optional<QString>& viewerId);
// True while less than 72 hours have passed since the moment; false without one.
bool canHideAgain(const std::optional<QDateTime>& moment, std::optional<QDateTime> now = std::nullopt);
// True for an administrator, otherwise while less than 72 hours have passed since creation.
bool canAuthorDeleteWall(const std::optional<QDateTime>& createdAt, bool isAdmin,
                         std::optional<QDateTime> now = std::nullopt);
// The time left until 72 hours after the moment (zero included); none without a moment or once
// that point has passed.
std::optional<std::chrono::milliseconds> hideTimeLeft(const std::optional<QDateTime>& moment,
                                                      std::optional<QDateTime> now = std::nullopt);
// "2 d 5 h", "3 h 12 min", "1 min" (the last seconds still read one minute).
QString formatTimeLeft(const l10n::AppLocalizations& l10n, std::chrono::milliseconds left);

}  // namespace dorv::core
