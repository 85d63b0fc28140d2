/*
 * The value is the constant false and watches no other provider.
 */
#include "core/providers/outdoor_switch.h"

namespace dorv::core {

const platform::state::Provider<bool> outdoorAllowedProvider([](platform::state::Ref&) { return false; });

}  // namespace dorv::core
