#include "platform/async/completer.h"

namespace dorv::platform::async::detail {

bool CompleterCore::finish() {
  completed_ = true;
  // A resumed waiter may add new waiters (they see the state complete and never suspend) or drop
  // the last reference to this state, so the list is taken out before resuming anyone.
  auto waiters = std::move(waiters_);
  waiters_.clear();
  for (auto h : waiters) h.resume();
  return true;
}

}  // namespace dorv::platform::async::detail
