#include "core/data/quiet_task.h"

namespace dorv::core {

namespace {
platform::async::Task<void> swallow(platform::async::Task<void> task) {
  try {
    co_await task;
  } catch (...) {
  }
}
}  // namespace

void runQuietly(platform::async::Task<void>&& task) {
  // The wrapper's frame lives until the task ends, though its Task object is dropped here.
  swallow(std::move(task));
}

}  // namespace dorv::core
