// The role of a user, read live from `roles/{uid}`. Roles are granted outside the application;
// the application never writes them.
#pragma once

#include <QString>

#include <optional>

#include "core/auth/user_role.h"
#include "platform/async/stream.h"
#include "platform/docdb/value.h"

namespace dorv::platform::docdb {
class Database;
}

namespace dorv::roles {

using core::UserRole;

class RolesRepository {
 public:
  explicit RolesRepository(platform::docdb::Database& db) : db_(db) {}

  // One role per snapshot of `roles/{uid}`; a failed read counts as a climber.
  platform::async::Stream<UserRole> watchRole(const QString& uid) const;

  // Exactly "admin" or "organizer" in the field `role`; anything else (other letter case, blanks,
  // another type, no field, no document) is a climber.
  static UserRole roleFromData(const std::optional<platform::docdb::Map>& data);

 private:
  platform::docdb::Database& db_;
};

}  // namespace dorv::roles
