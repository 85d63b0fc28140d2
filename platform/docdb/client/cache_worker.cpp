#include "platform/docdb/client/cache_worker.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <atomic>

namespace dorv::platform::docdb {

struct CacheWorker::Impl {
  async::Scheduler* scheduler = nullptr;
  std::unique_ptr<QThread> thread;
  std::unique_ptr<QObject> workerContext;  // lives on the worker thread
  std::unique_ptr<QObject> ownerContext;   // lives on the owner's thread
  // Jobs posted and not yet run to their end; the worker's count down publishes what the job did.
  std::atomic<qint64> unfinished{0};
};

CacheWorker::CacheWorker(bool ownThread, async::Scheduler& scheduler, const char* threadName)
    : d_(std::make_unique<Impl>()) {
  d_->scheduler = &scheduler;
  if (!ownThread) return;
  d_->ownerContext = std::make_unique<QObject>();
  d_->thread = std::make_unique<QThread>();
  d_->thread->setObjectName(QString::fromLatin1(threadName));
  d_->workerContext = std::make_unique<QObject>();
  d_->workerContext->moveToThread(d_->thread.get());
  d_->thread->start();
}

CacheWorker::~CacheWorker() {
  if (!d_->thread) return;
  // Queued after every job, so the jobs already posted (pending writes among them) still run.
  QThread* thread = d_->thread.get();
  QMetaObject::invokeMethod(
      d_->workerContext.get(), [thread] { thread->quit(); }, Qt::QueuedConnection);
  d_->thread->wait();
  d_->workerContext.reset();
  d_->ownerContext.reset();
}

void CacheWorker::post(std::function<void()> job, std::function<void()> then) {
  if (!d_->thread) {
    job();
    if (then) d_->scheduler->after(std::chrono::milliseconds(0), std::move(then));
    return;
  }
  QObject* owner = d_->ownerContext.get();
  d_->unfinished.fetch_add(1, std::memory_order_relaxed);
  QMetaObject::invokeMethod(
      d_->workerContext.get(),
      [job = std::move(job), then = std::move(then), owner, unfinished = &d_->unfinished]() mutable {
        job();
        job = nullptr;  // what it holds is let go here, before the count says the job is over
        unfinished->fetch_sub(1, std::memory_order_release);
        // A deleted owner drops its queued calls, so a late result never reaches a dead client.
        if (then) QMetaObject::invokeMethod(owner, std::move(then), Qt::QueuedConnection);
      },
      Qt::QueuedConnection);
}

bool CacheWorker::idle() const { return d_->thread && d_->unfinished.load(std::memory_order_acquire) == 0; }

}  // namespace dorv::platform::docdb
