/*
 * Maps a user's role document to a stream of roles in which a missing document, an unknown value
 * or a read error all come out as the climber, the role with the least rights.
 */
#include "features/roles/data/roles_repository.h"

#include "core/network/chaos_monkey.h"
#include "platform/docdb/client/database.h"

namespace dorv::roles {

using platform::async::Sink;
using platform::async::Stream;

UserRole RolesRepository::roleFromData(const std::optional<platform::docdb::Map>& data) {
  if (!data) return UserRole::climber;
  const auto role = data->constFind(QStringLiteral("role"));
  if (role == data->constEnd() || role->type() != platform::docdb::ValueType::String) return UserRole::climber;
  const QString text = role->toString();
  if (text == QLatin1String("admin")) return UserRole::admin;
  if (text == QLatin1String("organizer")) return UserRole::organizer;
  return UserRole::climber;
}

Stream<UserRole> RolesRepository::watchRole(const QString& uid) const {
  // The lambda captures this pointer and not the repository, so the stream needs only the database
  // to outlive it.
  platform::docdb::Database* db = &db_;
  return core::ChaosMonkey::instance().guardStream<UserRole>([db, uid] {
    const Stream<platform::docdb::DocumentSnapshot> snapshots = db->doc(QStringLiteral("roles/") + uid).snapshots();
    return Stream<UserRole>::create([snapshots](Sink<UserRole> sink) -> std::function<void()> {
      // Held through a shared pointer because the returned cancel function must be copyable and
      // all copies must act on one subscription.
      auto subscription = std::make_shared<platform::async::Subscription>(snapshots.listen(
          [sink](const platform::docdb::DocumentSnapshot& doc) {
            sink.add(roleFromData(doc.exists() ? std::optional(doc.data()) : std::nullopt));
          },
          [sink](std::exception_ptr) { sink.add(UserRole::climber); }));
      return [subscription] { subscription->cancel(); };
    });
  });
}

}  // namespace dorv::roles
