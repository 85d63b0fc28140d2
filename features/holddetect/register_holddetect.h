// Puts hold recognition into the program: the module page "/hold-module" in the route table, and
// the detection the hold editor asks for (the model path of the module state, the runner, the
// module page). Start-up calls it once, before the router is made.
#pragma once

namespace dorv::platform::engine {
class ChannelMessenger;
}

namespace dorv::holddetect {

void registerHoldDetect();
// The engine's channels, for the detector's calls to the native hold detector.
void setHoldDetectMessenger(platform::engine::ChannelMessenger* messenger);

}  // namespace dorv::holddetect
