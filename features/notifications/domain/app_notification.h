// One in-app notification as the application reads `users/{uid}/notifications/{id}`, its sentence
// in the user's language, its icon and its in-app link.
//
//   const AppNotificationItem item = AppNotificationItem::fromDoc(snapshot);
//   const QString title = localizedNotificationText(item, l10n, scale).value_or(item.message);
#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

#include "core/constants/grade_scales.h"
#include "platform/docdb/value.h"

namespace dorv::l10n {
class AppLocalizations;
}
namespace dorv::platform::docdb {
class DocumentSnapshot;
}

namespace dorv::notifications {

// Every field of the document is optional; a missing or mistyped field never fails the reading.
struct AppNotificationItem {
  std::optional<QString> competitionId;  // trimmed, none when blank
  std::optional<QString> compName;       // trimmed, none when blank
  QString id;
  QString message;
  bool read = false;
  std::optional<QDateTime> createdAt;  // only a server timestamp
  std::optional<QString> wallId;
  std::optional<QString> routeId;
  std::optional<QString> type;
  std::optional<QString> fromName;
  std::optional<QString> routeName;
  std::optional<QString> grade;
  std::optional<QString> wallName;
  std::optional<qint64> attempts;
  std::optional<qint64> count;
  std::optional<QString> excerpt;
  std::optional<QString> place;
  std::optional<QString> fromUid;   // trimmed, none when blank
  std::optional<QString> inviteId;  // trimmed, none when blank

  static AppNotificationItem fromDoc(const QString& id, const platform::docdb::Map& data);
  static AppNotificationItem fromDoc(const platform::docdb::DocumentSnapshot& snapshot);

  // The in-app path a tap opens, or none. Ids that are not single path segments never link.
  std::optional<QString> link() const;

  bool operator==(const AppNotificationItem&) const = default;
};

// The sentence of a notification built on the device, or none when its type is unknown or lacks
// what the sentence needs (the row then shows `message`).
std::optional<QString> localizedNotificationText(const AppNotificationItem& item, const l10n::AppLocalizations& l10n,
                                                 core::GradeScale scale);

// The name of the icon (Material Symbols) of a type; a ringing bell for any other.
QString notificationIcon(const std::optional<QString>& type);

}  // namespace dorv::notifications
