// Puts the accounts feature into the program: the login and trust-disclaimer pages of the route
// table, and the process's backend handles taken from the embedded backend once start-up has
// opened it. Start-up calls it once, before the router is made.
#pragma once

namespace dorv::auth {

void registerAuth();

}  // namespace dorv::auth
