#include "core/network/write_soon.h"

#include "platform/async/errors.h"
#include "platform/async/timeout.h"

namespace dorv::core {

using platform::async::Task;

Task<bool> writeSoon(Task<void> write, std::chrono::milliseconds wait) {
  // withTimeout lets the write run on and drops its late outcome, error included.
  try {
    co_await platform::async::withTimeout(std::move(write), wait);
  } catch (const platform::async::TimeoutError&) {
    co_return false;
  }
  co_return true;
}

}  // namespace dorv::core
