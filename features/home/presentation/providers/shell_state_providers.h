// The three values the main shell shares with the home and training tabs, so that none of the
// three depends on another: the home refresh tick, the tab the user last chose and whether the
// training runs in picture-in-picture. Each lives as long as the session's provider container.
#pragma once

#include "features/home/presentation/providers/state_controller.h"

namespace dorv::home {

// Raised by 1 on every tap of the home destination (also on the home tab itself); the home screen
// keys its latest sends and routes sections by it, so each raise loads them afresh. Only grows.
extern const platform::state::NotifierProvider<StateController<int>> homeRefreshTickProvider;

// The tab index (0 home, 1 walls, 2 training, 3 meetups, 4 profile) of the last tab tap or shell
// back step; a deep link or a redirect leaves it as it is. Starts at 0.
extern const platform::state::NotifierProvider<StateController<int>> currentTabIndexProvider;

// True while the platform shows the training in picture-in-picture; the shell then hides its bar.
extern const platform::state::NotifierProvider<StateController<bool>> pipModeProvider;

}  // namespace dorv::home
