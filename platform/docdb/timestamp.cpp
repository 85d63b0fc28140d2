/*
 * Reads the system clock and cuts its time since the epoch down to whole microseconds.
 */
#include "platform/docdb/timestamp.h"

#include <chrono>

namespace dorv::platform::docdb {

Timestamp Timestamp::now() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  return Timestamp{std::chrono::duration_cast<std::chrono::microseconds>(since).count()};
}

}  // namespace dorv::platform::docdb
