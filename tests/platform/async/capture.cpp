#include "tests/platform/async/capture.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

namespace dorv::platform::async::test {

bool processEventsUntil(const std::function<bool()>& done, int limitMs) {
  QDeadlineTimer deadline(limitMs);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    // Blocks until an event arrives (the worker's "finished" notice), never sleeping blindly.
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  }
  return true;
}

}  // namespace dorv::platform::async::test
