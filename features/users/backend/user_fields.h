// The keys of a user document a client may write, each with its type and bounds. The backend's
// own keys (supporter tier, search keys) are not among them: a client never writes those.
#pragma once

#include "core/backend/field_checks.h"

namespace dorv::users {

inline constexpr qsizetype kUserNameMaxLength = 100;
inline constexpr qsizetype kUserBioMaxLength = 200;
inline constexpr qsizetype kUserContactMaxLength = 300;
inline constexpr qsizetype kUserEmailMaxLength = 320;

// `users/{uid}`: every key the sign-in bootstrap, the profile editor, the avatar, presence and the
// training timer write.
const core::FieldTable& userFields();

}  // namespace dorv::users
