// Puts the roles feature into the program: the role sources of core/auth/user_role.h. Start-up
// calls it once (tests may again).
#pragma once

namespace dorv::roles {

void registerRoles();

}  // namespace dorv::roles
