/*
 * Defines the three shared values, which start as StateController::build's T{}: 0, 0 and false.
 */
#include "features/home/presentation/providers/shell_state_providers.h"

namespace dorv::home {

const platform::state::NotifierProvider<StateController<int>> homeRefreshTickProvider;

const platform::state::NotifierProvider<StateController<int>> currentTabIndexProvider;

const platform::state::NotifierProvider<StateController<bool>> pipModeProvider;

}  // namespace dorv::home
