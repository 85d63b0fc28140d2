// Work that grows with the size of a result, taken a slice per turn of the event loop so that no
// single turn of the UI thread does all of it: a step that runs again on later turns until it says
// it is done, a position in a list that advances one slice at a time, and a turn to await in a
// coroutine.
//
// Runs on the thread of its scheduler (the UI thread).
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>

#include "platform/async/scheduler.h"
#include "platform/async/task.h"

namespace dorv::platform::docdb {

// How many documents of an answer (the server's or the cache's) one turn takes into the local view.
inline constexpr size_t kApplySlice = 128;
// How many candidates one turn reads from the local view (a few hash lookups each).
inline constexpr size_t kGatherSlice = 512;

// A position in `total` items taken `size` at a time.
struct Slices {
  size_t at = 0;
  size_t total = 0;
  size_t size = 0;

  // Calls `each(index)` for the next slice; true while items remain after it.
  template <typename F>
  bool next(F&& each) {
    const size_t end = std::min(at + size, total);
    for (; at < end; ++at) each(at);
    return at < total;
  }
  bool done() const { return at >= total; }
};

class TurnSlicer {
 public:
  explicit TurnSlicer(async::Scheduler& scheduler) : scheduler_(scheduler) {}

  // Runs `step` on the next turn, and again on each later turn while it returns false. Nothing runs
  // once `owner` is gone.
  void repeat(std::weak_ptr<void> owner, std::function<bool()> step);
  // Resumes on a later turn of the event loop.
  async::Task<void> nextTurn();

 private:
  async::Scheduler& scheduler_;
};

}  // namespace dorv::platform::docdb
