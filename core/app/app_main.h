// The application's `main`: builds everything the user sees inside the engine's view.
#pragma once

namespace dorv::platform::engine {
class EngineContext;
}

namespace dorv::core {

// Runs the start-up sequence. Returns 0 when the sequence was started; later failures are
// reported on screen and to the error hooks, not through the return value.
int appMain(platform::engine::EngineContext& context);

}  // namespace dorv::core
