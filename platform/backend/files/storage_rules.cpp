#include "platform/backend/files/storage_rules.h"

#include <QDebug>
#include <stdexcept>

namespace dorv::platform::backend::files {

bool mayRead(const RequestUid& uid, const QString& path) {
  return uid.has_value() && !uid->isEmpty() && !path.isNull();
}

const std::optional<docdb::Document>& StorageRequest::get(const QString& documentPath) const {
  if (!documents) throw std::logic_error("this storage rule needs documents, but none can be read here");
  return documents->get(documentPath);
}

void StorageRules::allowWrite(const QString& topFolder, WriteRule rule) { writes_[topFolder].append(std::move(rule)); }

bool StorageRules::allows(const StorageRequest& request) const {
  if (request.uid.isEmpty()) return false;
  // Every write names an object inside a folder: "users/{uid}" itself is not writable.
  if (request.segments.size() < 2) return false;
  const auto rules = writes_.constFind(request.segments.first());
  if (rules == writes_.constEnd()) return false;
  for (const WriteRule& rule : *rules) {
    try {
      if (rule(request)) return true;
    } catch (const std::exception& e) {
      qWarning() << "storage rule failed:" << e.what();
    }
  }
  return false;
}

bool StorageRules::mayWrite(const RequestUid& uid, const QString& path) const {
  if (!uid) return false;
  return allows(StorageRequest{*uid, path, path.split(QLatin1Char('/')), StorageOp::Upload, std::nullopt, nullptr});
}

bool StorageRules::hasRulesFor(const QString& path) const {
  return writes_.contains(path.section(QLatin1Char('/'), 0, 0));
}

StorageRules::WriteRule StorageRules::ownFolder() {
  return [](const StorageRequest& r) { return r.segments.size() >= 3 && r.segments.at(1) == r.uid; };
}

StorageRules StorageRules::defaults() {
  StorageRules rules;
  rules.allowWrite(QStringLiteral("users"), ownFolder());
  return rules;
}

}  // namespace dorv::platform::backend::files
