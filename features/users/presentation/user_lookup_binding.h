// Binds the app shell's user look-up (core::userByIdProvider, read by ClickableUserAvatar and
// AuthorChip) to the users feature's live user documents, in every session the session root makes.
#pragma once

#include <optional>

#include "core/widgets/user_lookup.h"
#include "features/auth/domain/app_user.h"

namespace dorv::users {

// The facts of a user that the avatar and the author chip show.
core::AvatarUser avatarUserOf(const auth::AppUser& user);

// Adds the binding to the session's overrides; start-up calls it once (registerUsers).
void registerUserLookup();

}  // namespace dorv::users
