/*
 * Sets up the meetups feature: registers its backend part, then gives the screen registry one
 * builder for each of the three pages. A builder runs when its page is opened by name, and the
 * route's arguments decide which meetup the new screen shows.
 */
#include "features/invites/register_invites.h"

#include "core/router/screen_registry.h"
#include "features/invites/backend/invites_backend.h"
#include "features/invites/presentation/meetup_detail_screen.h"
#include "features/invites/presentation/meetup_editor_screen.h"
#include "features/invites/presentation/meetups_screen.h"

namespace dorv::invites {

void registerInvites() {
  registerInvitesBackend();
  core::ScreenRegistry::add(QStringLiteral("MeetupsScreen"),
                            [](const core::ScreenArguments&) -> QWidget* { return new MeetupsScreen; });
  core::ScreenRegistry::add(
      QStringLiteral("MeetupDetailScreen"), [](const core::ScreenArguments& arguments) -> QWidget* {
        // A missing inviteId reads as an empty string here, so the page is built even then.
        return new MeetupDetailScreen(arguments.values.value(QStringLiteral("inviteId")).toString());
      });
  // "/meetups/new" hands no id, "/meetups/:inviteId/edit" the meetup's.
  core::ScreenRegistry::add(
      QStringLiteral("MeetupEditorScreen"), [](const core::ScreenArguments& arguments) -> QWidget* {
        // An absent key yields an invalid QVariant. It becomes nullopt rather than an empty id,
        // which keeps "new meetup" apart from "edit this one".
        const QVariant id = arguments.values.value(QStringLiteral("inviteId"));
        return new MeetupEditorScreen(id.isValid() && !id.isNull() ? std::optional<QString>(id.toString())
                                                                   : std::nullopt);
      });
}

}  // namespace dorv::invites
