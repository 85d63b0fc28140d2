// Puts hold recognition into the program: the module page "/hold-module" in the route table, and
// the detection the hold editor asks for (the model path of the module state, the runner, the
// module page), bound into every session's container. Start-up calls it once, before the router
// is made.
#pragma once

namespace dorv::routes::editor {
struct HoldDetection;
}

namespace dorv::platform::engine {
class ChannelMessenger;
}

namespace dorv::holddetect {

void registerHoldDetect();
// The detection this feature gives the routes feature's editor and forms (what registerHoldDetect
// binds to routes::holdDetectionProvider).
routes::editor::HoldDetection holdDetection();
// The engine's channels, for the detector's calls to the native hold detector.
void setHoldDetectMessenger(platform::engine::ChannelMessenger* messenger);

}  // namespace dorv::holddetect
