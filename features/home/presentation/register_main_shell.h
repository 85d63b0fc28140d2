// Hands the main shell to the route table as the frame of its five tabs; start-up calls it once,
// before the router is made.
#pragma once

namespace dorv::home {

void registerMainShell();

}  // namespace dorv::home
