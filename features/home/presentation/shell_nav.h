// The tab the main shell shows and its tab switch, published while a shell lives, so that the
// desktop frame can show the navigation rail beside it. The app shell's desktop frame reads it, so
// the type and its provider live with the app shell; the shell and the rail use them by these names.
#pragma once

#include "core/providers/shell_nav_provider.h"

namespace dorv::home {

using core::ShellNav;
using core::shellNavProvider;

}  // namespace dorv::home
