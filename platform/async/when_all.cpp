/*
 * Waits for void tasks through one shared counter, set in full before the first member starts
 * because a finished task may count down at once.
 */
#include "platform/async/when_all.h"

namespace dorv::platform::async {

Task<void> whenAll(std::vector<Task<void>> tasks) {
  if (tasks.empty()) co_return;
  auto state = std::make_shared<detail::WhenAllState<void>>();
  state->remaining = tasks.size();
  for (std::size_t i = 0; i < tasks.size(); ++i) detail::whenAllMember<void>(std::move(tasks[i]), state, i);
  co_await state->done.future();
}

}  // namespace dorv::platform::async
