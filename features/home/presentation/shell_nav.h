// The tab the main shell shows and its tab switch, published while a shell lives, so that the
// desktop frame can show the navigation rail beside it.
#pragma once

#include <QtGlobal>

#include <functional>
#include <optional>

#include "features/home/presentation/providers/state_controller.h"

namespace dorv::home {

struct ShellNav {
  int index = 0;                    // the branch the shell shows, 0 to 4
  std::function<void(int)> onTap;   // switches the shell to a branch, as a tab tap does
  // The shell that published it: a shell going away withdraws only its own, never the one a
  // shell that replaced it has published meanwhile.
  quint64 owner = 0;
};

// None while no shell lives (signed out, start-up pages): the desktop frame then shows no rail.
inline const auto shellNavProvider = platform::state::NotifierProvider<StateController<std::optional<ShellNav>>>();

}  // namespace dorv::home
