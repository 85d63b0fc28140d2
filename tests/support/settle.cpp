#include "tests/support/settle.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QObject>
#include <QThreadPool>

#include "platform/device/network_image_loader.h"

#include <utility>

#include "platform/async/fake_scheduler.h"
#include "platform/async/frame_hooks.h"

namespace dorv::test {

namespace {

// Counts the events delivered to objects of the UI thread: a round that delivered none and found
// no due timer, no frame callback and no worker task is the idle state.
class DeliveryCounter final : public QObject {
 public:
  DeliveryCounter() { QCoreApplication::instance()->installEventFilter(this); }
  ~DeliveryCounter() override { QCoreApplication::instance()->removeEventFilter(this); }
  int take() { return std::exchange(delivered_, 0); }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    // Real QTimer ticks are wall-clock time passing, not work that is due now.
    if (event->type() != QEvent::Timer) ++delivered_;
    return false;
  }

 private:
  int delivered_ = 0;
};

// Far more rounds than any settling program needs; reaching it means work keeps posting work.
constexpr int kMaxRounds = 10000;
// A safety cap for tasks on the worker pool, not a wait: their end is awaited, not polled.
constexpr int kWorkerCapMs = 30000;

}  // namespace

bool settleUntilIdle(const Settle& what) {
  DeliveryCounter counter;
  // The global pool and the image loader's decode pool.
  QThreadPool* const pools[] = {QThreadPool::globalInstance(), &platform::device::NetworkImageLoader::decodePool()};
  const auto idle = [&pools] {
    for (QThreadPool* pool : pools)
      if (pool->activeThreadCount() > 0) return false;
    return true;
  };
  for (int round = 0; round < kMaxRounds; ++round) {
    bool busy = false;
    for (QThreadPool* pool : pools) {
      if (pool->activeThreadCount() == 0) continue;
      // A task posts its result to the UI thread before its thread goes idle, so once the pool is
      // done every result is an event waiting below.
      if (!pool->waitForDone(kWorkerCapMs)) {
        ADD_FAILURE() << "a worker-pool task did not finish within " << kWorkerCapMs << " ms";
        return false;
      }
      busy = true;
    }
    QCoreApplication::processEvents();
    if (what.deferredDeletes) QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (what.scheduler && what.scheduler->nextDueIn() == std::chrono::milliseconds(0)) {
      what.scheduler->flush();
      busy = true;
    }
    if (what.frames && what.frames->pendingCallbacks() > 0) {
      what.frames->endFrame();
      busy = true;
    }
    if (counter.take() > 0) busy = true;
    if (!busy && idle()) return true;
  }
  ADD_FAILURE() << "the program did not settle within " << kMaxRounds << " rounds";
  return false;
}

}  // namespace dorv::test
