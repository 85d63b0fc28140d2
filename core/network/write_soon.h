// Bounded waiting for a write: the screen goes on after a few seconds while the database client
// finishes the write in the background (offline writes stay queued until the network is back).
//
//   const bool confirmed = co_await writeSoon(wallRef.update(fields), kWriteSoonLongWait);
#pragma once

#include <chrono>

#include "platform/async/task.h"

namespace dorv::core {

inline constexpr std::chrono::milliseconds kWriteSoonWait{3000};
// For a wall update, a route update and taking a co-author off a route.
inline constexpr std::chrono::milliseconds kWriteSoonLongWait{6000};

// True when the write completed within `wait`; false when the time ran out, after which a late
// failure of the write is ignored. A failure within the time reaches the caller unchanged.
platform::async::Task<bool> writeSoon(platform::async::Task<void> write,
                                      std::chrono::milliseconds wait = kWriteSoonWait);

}  // namespace dorv::core
