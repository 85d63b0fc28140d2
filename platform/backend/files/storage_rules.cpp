#include "platform/backend/files/storage_rules.h"

namespace dorv::platform::backend::files {

bool mayRead(const RequestUid& uid, const QString& path) {
  return uid.has_value() && !uid->isEmpty() && !path.isNull();
}

void StorageRules::allowWrite(const QString& topFolder, WriteRule rule) { writes_[topFolder].append(std::move(rule)); }

bool StorageRules::mayWrite(const RequestUid& uid, const QString& path) const {
  if (!uid || uid->isEmpty()) return false;
  const QStringList segments = path.split(QLatin1Char('/'));
  // Every write names an object inside a folder: "users/{uid}" itself is not writable.
  if (segments.size() < 2) return false;
  const auto rules = writes_.constFind(segments.first());
  if (rules == writes_.constEnd()) return false;
  for (const WriteRule& rule : *rules)
    if (rule(*uid, segments)) return true;
  return false;
}

StorageRules::WriteRule StorageRules::ownFolder() {
  return [](const QString& uid, const QStringList& segments) { return segments.size() >= 3 && segments.at(1) == uid; };
}

StorageRules StorageRules::defaults() {
  StorageRules rules;
  rules.allowWrite(QStringLiteral("users"), ownFolder());
  return rules;
}

}  // namespace dorv::platform::backend::files
