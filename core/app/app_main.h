// The application's `main`: the start-up sequence that ends with the session root on screen.
#pragma once

#include <QString>

#include "platform/async/task.h"

class QWidget;

namespace dorv::platform::engine {
class EngineContext;
}
namespace dorv::platform::device {
class PreferencesStore;
}

namespace dorv::core {

// Runs the start-up sequence. Returns 0 when the sequence was started; a failure to open the
// backend or the preferences is shown on screen with its reason.
int appMain(platform::engine::EngineContext& context);

// The process-wide error hooks: toolkit errors and uncaught asynchronous errors go to the crash
// reporter and then to navigation recovery.
void installErrorHooks();

// Asks the host for the backend's data folder and starts the backend client there with the
// build's options. Throws with the reason when it cannot be done.
platform::async::Task<void> initializeBackend(platform::engine::EngineContext& context);

}  // namespace dorv::core
