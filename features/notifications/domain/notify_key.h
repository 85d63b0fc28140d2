// The seventeen switches of the in-app notifications, in four groups, and the stored choice of a
// user: the map `notify` of `userPrefs/{uid}`, key name to boolean. The backend reads the same map
// to decide which notifications it writes.
//
//   const NotificationPrefs prefs = NotificationPrefs::fromDoc(snapshot.data());
//   if (prefs.isOn(NotifyKey::followedInvite)) ...
#pragma once

#include <QList>
#include <QMap>
#include <QString>

#include <optional>

#include "platform/docdb/value.h"

namespace dorv::notifications {

enum class NotifyKey {
  myRouteSend,
  myRouteFlash,
  myRouteFirstSend,
  myRouteSendMilestone,
  myRouteTryMilestone,
  myRouteComment,
  myRouteFavorite,
  coAuthorAdded,
  mySendMilestone,
  commentReply,
  newFollower,
  friendFlash,
  friendHard,
  followedNewRoute,
  followedInvite,
  wallNewRoute,
  myWallNewRoute,
};

enum class NotifyGroup { myRoutes, myClimbing, people, walls };

// Every key in declaration order.
const QList<NotifyKey>& allNotifyKeys();
const QList<NotifyGroup>& allNotifyGroups();
// The keys of a group in the order the settings show them.
QList<NotifyKey> notifyGroupKeys(NotifyGroup group);
// The key's name in the stored map ("myRouteSend").
QString notifyKeyName(NotifyKey key);
std::optional<NotifyKey> notifyKeyFromName(const QString& name);
// The switches about the user's own routes are on until the user changes them.
bool notifyKeyDefaultOn(NotifyKey key);

// The valid stored entries; a key never stored is absent and has its default.
class NotificationPrefs {
 public:
  NotificationPrefs() = default;
  explicit NotificationPrefs(QMap<QString, bool> stored) : stored_(std::move(stored)) {}

  // From the document's data: entries whose key names a switch and whose value is a boolean.
  static NotificationPrefs fromDoc(const std::optional<platform::docdb::Map>& data);
  // All seventeen names with their defaults.
  static QMap<QString, bool> defaults();

  bool isOn(NotifyKey key) const;
  const QMap<QString, bool>& stored() const { return stored_; }
  bool operator==(const NotificationPrefs&) const = default;

 private:
  QMap<QString, bool> stored_;
};

}  // namespace dorv::notifications
