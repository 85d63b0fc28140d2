// Fire-and-forget for best-effort work whose failure must reach nobody: preference writes of the
// diagnostics, a presence mark, a flush that nobody waits for.
#pragma once

#include "platform/async/task.h"

namespace dorv::core {

// Lets the task run to its end and drops its outcome, error included.
void runQuietly(platform::async::Task<void>&& task);

}  // namespace dorv::core
