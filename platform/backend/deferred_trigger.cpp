#include "platform/backend/deferred_trigger.h"

#include <QHash>

#include <memory>

namespace dorv::platform::backend {

namespace {

// The pending runs of one deferred trigger of one store. It lives as long as the store's
// triggers (which hold it); its timers end with it.
class DeferredRuns : public std::enable_shared_from_this<DeferredRuns> {
 public:
  DeferredRuns(ServerStore& store, qint64 stepMicros, DeferredRun run, async::Scheduler& scheduler)
      : store_(store), stepMicros_(stepMicros), run_(std::move(run)), scheduler_(scheduler) {}
  ~DeferredRuns() {
    for (const async::TimerId id : pending_) scheduler_.cancel(id);
  }

  void mark(const QString& key, Timestamp commitTime) {
    if (key.isEmpty() || pending_.contains(key)) return;
    // The next boundary after the commit: a commit on a boundary waits a whole step.
    const qint64 next = (commitTime.micros / stepMicros_ + 1) * stepMicros_;
    const qint64 delayMs = std::max<qint64>(0, (next - commitTime.micros + 999) / 1000);
    std::weak_ptr<DeferredRuns> self = weak_from_this();
    pending_.insert(key, scheduler_.after(std::chrono::milliseconds(delayMs), [self, key] {
      if (const std::shared_ptr<DeferredRuns> runs = self.lock()) runs->fire(key);
    }));
  }

 private:
  void fire(const QString& key) {
    pending_.remove(key);
    run_(key, store_);
  }

  ServerStore& store_;
  qint64 stepMicros_;
  DeferredRun run_;
  async::Scheduler& scheduler_;
  QHash<QString, async::TimerId> pending_;
};

}  // namespace

void addDeferredTrigger(ServerStore& store, const QStringList& documentPatterns, qint64 stepMicros, DeferredKey key,
                        DeferredRun run, async::Scheduler* scheduler) {
  auto runs = std::make_shared<DeferredRuns>(store, std::max<qint64>(1, stepMicros), std::move(run),
                                             scheduler ? *scheduler : async::defaultScheduler());
  for (const QString& pattern : documentPatterns)
    store.addTrigger(
        pattern, [runs, key](const TriggerEvent& event, ServerStore&) { runs->mark(key(event), event.commitTime); });
}

}  // namespace dorv::platform::backend
