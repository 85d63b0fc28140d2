#include "app/register_program_backend.h"

#include "core/backend/register_core_backend.h"
#include "features/competitions/backend/competitions_backend.h"
#include "features/feedback/backend/feedback_backend.h"
#include "features/follows/backend/follows_backend.h"
#include "features/friends/backend/friends_backend.h"
#include "features/generator/backend/generator_backend.h"
#include "features/invites/backend/invites_backend.h"
#include "features/moderation/backend/moderation_backend.h"
#include "features/notifications/backend/notifications_backend.h"
#include "features/polls/backend/polls_backend.h"
#include "features/routes/backend/routes_backend.h"
#include "features/users/backend/users_backend.h"
#include "features/walls/backend/walls_backend.h"

namespace dorv::app {

void registerProgramBackend() {
  // A feature with a backend part adds its line here and calls the same function from its
  // register_<feature>; the registry keys each part by its owner, so a second call replaces it.
  core::registerCoreBackend();
  users::registerUsersBackend();
  moderation::registerModerationBackend();
  walls::registerWallsBackend();
  routes::registerRoutesBackend();
  competitions::registerCompetitionsBackend();
  generator::registerGeneratorBackend();
  follows::registerFollowsBackend();
  friends::registerFriendsBackend();
  invites::registerInvitesBackend();
  notifications::registerNotificationsBackend();
  polls::registerPollsBackend();
  feedback::registerFeedbackBackend();
}

}  // namespace dorv::app
