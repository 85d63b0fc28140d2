// The three values the main shell shares with the home and training tabs, so that none of the
// three depends on another: the home refresh tick, the tab the user last chose and whether the
// training runs in picture-in-picture. Each lives as long as the session's provider container.
#pragma once

#include "features/home/presentation/providers/state_controller.h"

namespace dorv::home {

// Raised by 1 on every tap of the home destination (also on the home tab itself); the home screen
// keys its latest sends and routes sections by it, so each raise loads them afresh. Only grows.
inline const auto homeRefreshTickProvider = platform::state::NotifierProvider<StateController<int>>();

// The tab index (0 home, 1 walls, 2 training, 3 meetups, 4 profile) of the last tab tap or shell
// back step; a deep link or a redirect leaves it as it is. Starts at 0.
inline const auto currentTabIndexProvider = platform::state::NotifierProvider<StateController<int>>();

// True while the platform shows the training in picture-in-picture; the shell then hides its bar.
inline const auto pipModeProvider = platform::state::NotifierProvider<StateController<bool>>();

}  // namespace dorv::home
