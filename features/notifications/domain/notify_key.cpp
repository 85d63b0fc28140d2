/*
 * Turns the notification switches into stored names and back, and works out whether a switch is
 * on. The lists of keys and groups drive the rest: names are looked up by walking the key list,
 * and defaults follow from group membership. A document is first reduced to its usable entries; a
 * question about a key then takes the stored entry or, failing that, the default.
 */
#include "features/notifications/domain/notify_key.h"

namespace dorv::notifications {

namespace {

using platform::docdb::Map;
using platform::docdb::ValueType;

}  // namespace

// Built on the first call and shared afterwards. Name lookup and defaults() both walk this list,
// so a key left out here would be dropped by fromDoc as an unknown name.
const QList<NotifyKey>& allNotifyKeys() {
  static const QList<NotifyKey> keys = {
      NotifyKey::myRouteSend,          NotifyKey::myRouteFlash,        NotifyKey::myRouteFirstSend,
      NotifyKey::myRouteSendMilestone, NotifyKey::myRouteTryMilestone, NotifyKey::myRouteComment,
      NotifyKey::myRouteFavorite,      NotifyKey::coAuthorAdded,       NotifyKey::mySendMilestone,
      NotifyKey::commentReply,         NotifyKey::newFollower,         NotifyKey::friendFlash,
      NotifyKey::friendHard,           NotifyKey::followedNewRoute,    NotifyKey::followedInvite,
      NotifyKey::wallNewRoute,         NotifyKey::myWallNewRoute};
  return keys;
}

const QList<NotifyGroup>& allNotifyGroups() {
  static const QList<NotifyGroup> groups = {NotifyGroup::myRoutes, NotifyGroup::myClimbing, NotifyGroup::people,
                                            NotifyGroup::walls};
  return groups;
}

// Membership also decides defaults: a key listed under myRoutes is on until stored otherwise. The
// empty list at the end covers values outside the enum.
QList<NotifyKey> notifyGroupKeys(NotifyGroup group) {
  switch (group) {
    case NotifyGroup::myRoutes:
      return {NotifyKey::myRouteSend,          NotifyKey::myRouteFlash,        NotifyKey::myRouteFirstSend,
              NotifyKey::myRouteSendMilestone, NotifyKey::myRouteTryMilestone, NotifyKey::myRouteComment,
              NotifyKey::myRouteFavorite,      NotifyKey::coAuthorAdded};
    case NotifyGroup::myClimbing:
      return {NotifyKey::mySendMilestone, NotifyKey::commentReply};
    case NotifyGroup::people:
      return {NotifyKey::newFollower, NotifyKey::friendFlash, NotifyKey::friendHard, NotifyKey::followedNewRoute,
              NotifyKey::followedInvite};
    case NotifyGroup::walls:
      return {NotifyKey::wallNewRoute, NotifyKey::myWallNewRoute};
  }
  return {};
}

// These strings are the keys of the stored map. Changing one makes fromDoc skip the choices saved
// under the old name, and the switch falls back to its default.
QString notifyKeyName(NotifyKey key) {
  switch (key) {
    case NotifyKey::myRouteSend:
      return QStringLiteral("myRouteSend");
    case NotifyKey::myRouteFlash:
      return QStringLiteral("myRouteFlash");
    case NotifyKey::myRouteFirstSend:
      return QStringLiteral("myRouteFirstSend");
    case NotifyKey::myRouteSendMilestone:
      return QStringLiteral("myRouteSendMilestone");
    case NotifyKey::myRouteTryMilestone:
      return QStringLiteral("myRouteTryMilestone");
    case NotifyKey::myRouteComment:
      return QStringLiteral("myRouteComment");
    case NotifyKey::myRouteFavorite:
      return QStringLiteral("myRouteFavorite");
    case NotifyKey::coAuthorAdded:
      return QStringLiteral("coAuthorAdded");
    case NotifyKey::mySendMilestone:
      return QStringLiteral("mySendMilestone");
    case NotifyKey::commentReply:
      return QStringLiteral("commentReply");
    case NotifyKey::newFollower:
      return QStringLiteral("newFollower");
    case NotifyKey::friendFlash:
      return QStringLiteral("friendFlash");
    case NotifyKey::friendHard:
      return QStringLiteral("friendHard");
    case NotifyKey::followedNewRoute:
      return QStringLiteral("followedNewRoute");
    case NotifyKey::followedInvite:
      return QStringLiteral("followedInvite");
    case NotifyKey::wallNewRoute:
      return QStringLiteral("wallNewRoute");
    case NotifyKey::myWallNewRoute:
      return QStringLiteral("myWallNewRoute");
  }
  return {};
}

// Compares whole names with case, so "MyRouteSend" gives none.
std::optional<NotifyKey> notifyKeyFromName(const QString& name) {
  for (NotifyKey key : allNotifyKeys())
    if (notifyKeyName(key) == name) return key;
  return std::nullopt;
}

// Eight keys are on by this rule and nine off: coAuthorAdded gives true, newFollower false.
bool notifyKeyDefaultOn(NotifyKey key) { return notifyGroupKeys(NotifyGroup::myRoutes).contains(key); }

// With {myRouteSend: false, newFollower: "yes", other: true} only myRouteSend is kept: newFollower
// has no boolean and `other` names no switch. No document, or a `notify` that is not a map, gives
// the empty value.
NotificationPrefs NotificationPrefs::fromDoc(const std::optional<Map>& data) {
  if (!data) return {};
  const platform::docdb::Value notify = data->value(QStringLiteral("notify"));
  if (notify.type() != ValueType::Map) return {};
  QMap<QString, bool> stored;
  for (auto it = notify.toMap().cbegin(); it != notify.toMap().cend(); ++it)
    if (notifyKeyFromName(it.key()) && it.value().type() == ValueType::Boolean)
      stored.insert(it.key(), it.value().toBool());
  return NotificationPrefs(std::move(stored));
}

QMap<QString, bool> NotificationPrefs::defaults() {
  QMap<QString, bool> all;
  for (NotifyKey key : allNotifyKeys()) all.insert(notifyKeyName(key), notifyKeyDefaultOn(key));
  return all;
}

// A stored false wins over a default of true; the default counts only when the name is absent.
bool NotificationPrefs::isOn(NotifyKey key) const { return stored_.value(notifyKeyName(key), notifyKeyDefaultOn(key)); }

}  // namespace dorv::notifications
