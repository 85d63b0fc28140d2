// The signed-in user's id, as the providers and screens that only need the id read it.
//
//   const std::optional<QString> uid = auth::signedInUid(ref);   // built again on sign-in/out
#pragma once

#include <QString>

#include <optional>

#include "features/auth/presentation/auth_providers.h"
#include "platform/state/provider_container.h"

namespace dorv::auth {

// From currentUserProvider, watched (a provider's Ref or a widget's WidgetRef: the caller is built
// again when the user changes); none while signed out.
template <typename WatchingRef>
std::optional<QString> signedInUid(WatchingRef& ref) {
  const std::optional<AppUser> user = ref.watch(currentUserProvider);
  return user ? std::optional<QString>(user->uid) : std::nullopt;
}

// The same, read once from the container (for an action, which does not follow changes).
inline std::optional<QString> signedInUid(platform::state::ProviderContainer& container) {
  const std::optional<AppUser> user = container.read(currentUserProvider);
  return user ? std::optional<QString>(user->uid) : std::nullopt;
}

}  // namespace dorv::auth
