// The device clock corrected by the offset to the backend's clock, estimated from server
// timestamps the application has seen; the competition screens use it to agree on time.
#pragma once

#include <QDateTime>

#include <chrono>

namespace dorv::core {

class ServerClock {
 public:
  ServerClock() = delete;

  // The application clock (the default scheduler's) plus the offset.
  static QDateTime now();
  // Takes server minus device as the new offset: zero when under 3 s (clock noise), and the
  // observation is ignored when over 12 h (a broken clock or a stale value, not an offset).
  static void observe(const QDateTime& serverTime, const QDateTime& deviceTime);
  static std::chrono::milliseconds offset();
  // Back to zero, for tests.
  static void reset();
};

}  // namespace dorv::core
