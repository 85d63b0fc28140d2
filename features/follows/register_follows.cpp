/*
 * Registers the backend part of the follows and a factory that builds the follow list screen from
 * named arguments.
 */
#include "features/follows/register_follows.h"

#include "core/router/screen_registry.h"
#include "features/follows/backend/follows_backend.h"
#include "features/follows/presentation/follow_list_screen.h"

namespace dorv::follows {

void registerFollows() {
  registerFollowsBackend();
  core::ScreenRegistry::add(QStringLiteral("FollowListScreen"), [](const core::ScreenArguments& a) -> QWidget* {
    // Any mode other than the exact text "following", a missing one included, opens the followers.
    const FollowListMode mode = a.values.value(QStringLiteral("mode")).toString() == QLatin1String("following")
                                    ? FollowListMode::following
                                    : FollowListMode::followers;
    return new FollowListScreen(a.values.value(QStringLiteral("userId")).toString(), mode);
  });
}

}  // namespace dorv::follows
