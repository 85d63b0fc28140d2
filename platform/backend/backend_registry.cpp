/*
 * Keeps one process-wide list of owners and their parts, and runs the parts' functions over a rule
 * set or store when asked. The list is read as it stands at that moment, so parts added later are
 * missing from what was built before.
 */
#include "platform/backend/backend_registry.h"

#include <utility>

namespace dorv::platform::backend {

namespace {

// Created on first use, so registering during static initialisation does not depend on its order.
QList<std::pair<QString, BackendRegistry::Part>>& parts() {
  static QList<std::pair<QString, BackendRegistry::Part>> list;
  return list;
}

}  // namespace

void BackendRegistry::add(const QString& owner, Part part) {
  for (auto& entry : parts()) {
    if (entry.first == owner) {
      // Replaced in place, so the owner keeps its position in the order.
      entry.second = std::move(part);
      return;
    }
  }
  parts().append({owner, std::move(part)});
}

void BackendRegistry::remove(const QString& owner) {
  parts().removeIf([&owner](const auto& entry) { return entry.first == owner; });
}

QStringList BackendRegistry::owners() {
  QStringList names;
  for (const auto& entry : parts()) names.append(entry.first);
  return names;
}

AccessRules BackendRegistry::accessRules(AccessRules base) {
  for (const auto& entry : parts())
    if (entry.second.accessRules) entry.second.accessRules(base);
  return base;
}

void BackendRegistry::addTriggersTo(ServerStore& store) {
  for (const auto& entry : parts())
    if (entry.second.triggers) entry.second.triggers(store);
}

files::StorageRules BackendRegistry::storageRules() {
  files::StorageRules rules;
  for (const auto& entry : parts())
    if (entry.second.storageRules) entry.second.storageRules(rules);
  return rules;
}

}  // namespace dorv::platform::backend
