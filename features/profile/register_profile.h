// The profile feature's screens in the screen registry.
#pragma once

namespace dorv::profile {

void registerProfile();

}  // namespace dorv::profile
