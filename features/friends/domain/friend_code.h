// Becoming friends by code: what a redeemed friend code gives and the notice of a new friend that
// the backend writes back to the code's owner.
#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace dorv::friends {

// The backend's answers (ok, invalid, self, banned) and the device's own outcome for every error,
// time-out or unknown answer (failed).
enum class FriendScanStatus { ok, invalid, self, banned, failed };

struct FriendScanResult {
  FriendScanStatus status = FriendScanStatus::failed;
  QString ownerName;
  std::optional<QString> ownerPhotoUrl;
  bool operator==(const FriendScanResult&) const = default;
};

struct FriendNotice {
  QString name;
  std::optional<QString> photoUrl;
  std::optional<QDateTime> at;  // when the friendship began
  bool operator==(const FriendNotice&) const = default;
};

}  // namespace dorv::friends
