// Hands the main shell to the route table as the frame of its five tabs, and the navigation rail
// to the desktop frame; start-up calls it once, before the application root is made.
#pragma once

namespace dorv::home {

void registerHome();

}  // namespace dorv::home
