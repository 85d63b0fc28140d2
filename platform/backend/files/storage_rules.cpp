#include "platform/backend/files/storage_rules.h"

#include <QStringList>

namespace dorv::platform::backend::files {

bool mayRead(const RequestUid& uid, const QString& path) {
  return uid.has_value() && !uid->isEmpty() && !path.isNull();
}

bool mayWrite(const RequestUid& uid, const QString& path) {
  if (!uid || uid->isEmpty()) return false;
  const QStringList segments = path.split(QLatin1Char('/'));
  // Every write names an object inside a folder: "users/{uid}" itself is not writable.
  if (segments.size() < 2) return false;
  const QString& top = segments.first();
  if (top == QLatin1String("users") || top == QLatin1String("invites") || top == QLatin1String("feedback"))
    return segments.size() >= 3 && segments.at(1) == *uid;
  if (top == QLatin1String("walls") || top == QLatin1String("competitions")) return segments.size() >= 3;
  return false;
}

}  // namespace dorv::platform::backend::files
