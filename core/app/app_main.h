// The application's `main`: the start-up sequence that ends with the session root on screen.
#pragma once

#include <QString>

#include <functional>
#include <memory>

#include "platform/async/task.h"

class QWidget;

namespace dorv::platform::engine {
class EngineContext;
}

namespace dorv::core {

class PreferencesStore;

// Runs the start-up sequence. Returns 0 when the sequence was started; a failure to open the
// backend or the preferences is shown on screen with its reason.
int appMain(platform::engine::EngineContext& context);

// The process-wide error hooks: toolkit errors and uncaught asynchronous errors go to the crash
// reporter and then to navigation recovery.
void installErrorHooks();

// Steps 7 and 8: asks the backend for its data folder and opens the preferences store in it.
// Throws with the reason when either cannot be done.
platform::async::Task<std::shared_ptr<PreferencesStore>> openBackendAndPreferences(platform::engine::EngineContext& context);

}  // namespace dorv::core
