/*
 * Defines the one provider object through which readers reach ShellNavNotifier's state.
 */
#include "core/providers/shell_nav_provider.h"

namespace dorv::core {

const platform::state::NotifierProvider<ShellNavNotifier> shellNavProvider;

}  // namespace dorv::core
