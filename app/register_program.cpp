/*
 * Start-up wiring that fills the program's registries by calling one register function after
 * another and keeps no state of its own. The backend parts go in first as a group, then each
 * feature adds its own part in the order listed. Nothing is returned or checked, so a feature
 * missing from this list simply never joins the program.
 */
#include "app/register_program.h"

#include "app/register_program_backend.h"
#include "features/auth/register_auth.h"
#include "features/competitions/register_competitions.h"
#include "features/feedback/register_feedback.h"
#include "features/follows/register_follows.h"
#include "features/friends/register_friends.h"
#include "features/generator/register_generator.h"
#include "features/glossary/register_glossary.h"
#include "features/holddetect/register_holddetect.h"
#include "features/home/register_home.h"
#include "features/invites/register_invites.h"
#include "features/map/register_map.h"
#include "features/moderation/register_moderation.h"
#include "features/notifications/register_notifications.h"
#include "features/onboarding/register_onboarding.h"
#include "features/polls/register_polls.h"
#include "features/profile/register_profile.h"
#include "features/roles/register_roles.h"
#include "features/routes/register_routes.h"
#include "features/training/register_training.h"
#include "features/users/register_users.h"
#include "features/walls/register_walls.h"

namespace dorv::app {

void registerProgram() {
  // Features that have a backend part put it in again from their own register function below,
  // which replaces the earlier entry of the same owner.
  registerProgramBackend();
  home::registerHome();
  auth::registerAuth();
  roles::registerRoles();
  moderation::registerModeration();
  onboarding::registerOnboarding();
  users::registerUsers();
  follows::registerFollows();
  friends::registerFriends();
  profile::registerProfile();
  invites::registerInvites();
  notifications::registerNotifications();
  polls::registerPolls();
  feedback::registerFeedback();
  walls::registerWalls();
  routes::registerRoutes();
  competitions::registerCompetitions();
  map::registerMap();
  // In dorv_app_main the messengers for holddetect and training are set only after this function
  // returns, so their registration must not depend on one.
  holddetect::registerHoldDetect();
  training::registerTraining();
  glossary::registerGlossary();
  generator::registerGenerator();
}

}  // namespace dorv::app
