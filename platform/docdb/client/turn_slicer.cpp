/*
 * Spreads long work over the event loop: each step runs from its own zero-delay timer, so other
 * events can run between steps.
 */
#include "platform/docdb/client/turn_slicer.h"

#include "platform/async/completer.h"

namespace dorv::platform::docdb {

void TurnSlicer::repeat(std::weak_ptr<void> owner, std::function<bool()> step) {
  scheduler_.after(std::chrono::milliseconds(0), [this, owner, step = std::move(step)]() mutable {
    // Held until the step returns, so the owner cannot be destroyed in the middle of it.
    const std::shared_ptr<void> alive = owner.lock();
    if (!alive) return;
    if (!step()) repeat(std::move(owner), std::move(step));
  });
}

async::Task<void> TurnSlicer::nextTurn() {
  async::Completer<void> done;
  scheduler_.after(std::chrono::milliseconds(0), [done] { done.complete(); });
  async::Task<void> waiting = done.future();
  co_await waiting;
}

}  // namespace dorv::platform::docdb
