/*
 * Decides whether a notification switch is on: a boolean stored in the user's preferences wins,
 * otherwise the default follows from the name's position in one fixed list.
 */
#include "features/notifications/backend/notify_switches.h"

namespace dorv::notifications {

// The order carries meaning: switchDefault turns on the first eight, so inserting or moving a name
// can change defaults.
const QStringList& switchNames() {
  static const QStringList names = {
      QStringLiteral("myRouteSend"),          QStringLiteral("myRouteFlash"),        QStringLiteral("myRouteFirstSend"),
      QStringLiteral("myRouteSendMilestone"), QStringLiteral("myRouteTryMilestone"), QStringLiteral("myRouteComment"),
      QStringLiteral("myRouteFavorite"),      QStringLiteral("coAuthorAdded"),       QStringLiteral("mySendMilestone"),
      QStringLiteral("commentReply"),         QStringLiteral("newFollower"),         QStringLiteral("friendFlash"),
      QStringLiteral("friendHard"),           QStringLiteral("followedNewRoute"),    QStringLiteral("followedInvite"),
      QStringLiteral("wallNewRoute"),         QStringLiteral("myWallNewRoute")};
  return names;
}

// For example, coAuthorAdded at index 7 is on, mySendMilestone at 8 is off, and an unknown name
// gives -1 and is off.
bool switchDefault(const QString& name) { return switchNames().indexOf(name) >= 0 && switchNames().indexOf(name) < 8; }

bool switchIsOn(const std::optional<platform::docdb::Document>& prefs, const QString& name) {
  using platform::docdb::ValueType;
  if (prefs) {
    const platform::docdb::Value notify = prefs->data.value(QStringLiteral("notify"));
    if (notify.type() == ValueType::Map) {
      // A stored false is returned as it is; only a non-boolean falls through to the default.
      const platform::docdb::Value value = notify.toMap().value(name);
      if (value.type() == ValueType::Boolean) return value.toBool();
    }
  }
  return switchDefault(name);
}

}  // namespace dorv::notifications
