/*
 * Holds users in memory by id and tells watchers of each change: put and remove update the stored
 * user first, then notify that id's controller if one exists. The providers share one directory
 * and expose its stream per id.
 */
#include "core/widgets/user_lookup.h"

namespace dorv::core {

platform::async::Stream<std::optional<AvatarUser>> UserDirectory::watch(const QString& uid) {
  using S = platform::async::Stream<std::optional<AvatarUser>>;
  // The controller is created even for an id without a user, so a later put reaches those already
  // waiting.
  if (!changes_.contains(uid))
    changes_.insert(uid, platform::async::StreamController<std::optional<AvatarUser>>::broadcast());
  const std::optional<AvatarUser> current =
      users_.contains(uid) ? std::optional<AvatarUser>(users_.value(uid)) : std::nullopt;
  const auto changes = changes_.value(uid).stream();
  return S::create([current, changes](platform::async::Sink<std::optional<AvatarUser>> sink) -> S::Cleanup {
    sink.add(current);
    return changes.forwardTo<std::optional<AvatarUser>>(
        sink, [](const std::optional<AvatarUser>& v, const auto& out) { out.add(v); });
  });
}

void UserDirectory::put(const AvatarUser& user) {
  users_.insert(user.uid, user);
  if (changes_.contains(user.uid)) changes_.value(user.uid).add(user);
}

void UserDirectory::remove(const QString& uid) {
  users_.remove(uid);
  // The controller stays after the user is gone, so the same watchers also see the user return.
  if (changes_.contains(uid)) changes_.value(uid).add(std::nullopt);
}

const platform::state::Provider<std::shared_ptr<UserDirectory>> userDirectoryProvider([](platform::state::Ref&) {
  return std::make_shared<UserDirectory>();
});

const platform::state::StreamProvider<std::optional<AvatarUser>>::family<QString> userByIdProvider =
    platform::state::StreamProvider<std::optional<AvatarUser>>::family<QString>::autoDispose(
        [](platform::state::Ref& ref, const QString& uid) { return ref.watch(userDirectoryProvider)->watch(uid); });

}  // namespace dorv::core
