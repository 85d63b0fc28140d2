// The backend parts of the program's features, by owner: each feature's register function adds
// the access rules of its collections, its backend triggers and the storage rules of its folders
// here, and the program builds its server store and file storage from what was added. This is
// the only list of them: no central file names a feature's rules.
//
//   BackendRegistry::add(QStringLiteral("walls"), {&addWallsRules, &addWallsTriggers, &addWallsStorageRules});
//   ServerStore store(file, BackendRegistry::accessRules());
//   BackendRegistry::addTriggersTo(store);
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

#include "platform/backend/access_rules.h"
#include "platform/backend/files/storage_rules.h"

namespace dorv::platform::backend {

class ServerStore;

class BackendRegistry {
 public:
  // What one owner adds; any of the three may be empty.
  struct Part {
    std::function<void(AccessRules&)> accessRules;
    std::function<void(ServerStore&)> triggers;
    std::function<void(files::StorageRules&)> storageRules;
  };

  BackendRegistry() = delete;
  // A second part of the same owner replaces the first, so that registering twice (a test after
  // start-up) never doubles a trigger.
  static void add(const QString& owner, Part part);
  static void remove(const QString& owner);
  // The owners in the order they were first added.
  static QStringList owners();

  // Every registered access rule, on top of `base` (the engine's defaults grant nothing).
  static AccessRules accessRules(AccessRules base = AccessRules());
  static void addTriggersTo(ServerStore& store);
  static files::StorageRules storageRules();
};

}  // namespace dorv::platform::backend
