/*
 * Keeps one process-wide offset between server and device time and adds it to the scheduler's
 * clock.
 */
#include "core/utils/server_clock.h"

#include "platform/async/scheduler.h"

namespace dorv::core {

using namespace std::chrono_literals;

namespace {
std::chrono::milliseconds g_offset{0};
}

QDateTime ServerClock::now() { return platform::async::defaultScheduler().now().addMSecs(g_offset.count()); }

void ServerClock::observe(const QDateTime& serverTime, const QDateTime& deviceTime) {
  const std::chrono::milliseconds d(serverTime.toMSecsSinceEpoch() - deviceTime.toMSecsSinceEpoch());
  const auto magnitude = d < 0ms ? -d : d;
  // An ignored observation leaves the earlier offset in force, whereas one under 3 s clears it: 5
  // s gives 5000 ms, 2 s gives 0.
  if (magnitude > std::chrono::milliseconds(12h)) return;
  g_offset = magnitude >= 3s ? d : 0ms;
}

std::chrono::milliseconds ServerClock::offset() { return g_offset; }

void ServerClock::reset() { g_offset = 0ms; }

}  // namespace dorv::core
