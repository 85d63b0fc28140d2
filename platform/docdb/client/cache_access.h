// The local cache as the engine's pieces reach it: every job runs on the cache worker after the
// jobs posted before it (so the cache sees the engine's changes in the order they were made) and is
// skipped when the cache could not be opened; a failed job is logged, never thrown at the UI.
//
// Made and used on the engine's thread (the UI thread); the jobs run on the cache worker.
#pragma once

#include <QDebug>
#include <functional>
#include <memory>
#include <vector>

#include "platform/docdb/client/cache_worker.h"
#include "platform/docdb/client/local_cache.h"

namespace dorv::platform::docdb {

class CacheAccess {
 public:
  CacheAccess() = default;
  CacheAccess(CacheWorker* worker, std::shared_ptr<std::unique_ptr<LocalCache>> cache)
      : worker_(worker), cache_(std::move(cache)) {}

  // False once the engine has shut down (or before it started): nothing is posted then.
  bool available() const { return worker_ != nullptr; }
  void close() { worker_ = nullptr; }

  // `failure` is the log line's start when the job throws; `then` runs on the engine's thread.
  void post(std::function<void(LocalCache&)> job, const char* failure, std::function<void()> then = {}) {
    if (!worker_) return;
    worker_->post(
        [cache = cache_, job = std::move(job), failure] {
          if (!*cache) return;
          try {
            job(**cache);
          } catch (const std::exception& e) {
            qWarning() << failure << e.what();
          }
        },
        std::move(then));
  }
  // A job whose value (or exception) is awaited; it gets nullptr when the cache could not be opened.
  template <typename R>
  async::Task<R> run(std::function<R(LocalCache*)> job) {
    return worker_->run<R>([cache = cache_, job = std::move(job)] { return job(cache->get()); });
  }
  // The worker has nothing left to run: a job may run on the engine's thread instead (see
  // CacheWorker::idle), sparing a small read the two hops between the threads.
  bool idle() const { return worker_ && worker_->idle(); }
  // Runs a job on the engine's thread; only while idle().
  template <typename R>
  R runHere(const std::function<R(LocalCache*)>& job) {
    return job(cache_->get());
  }
  // Stores the server's states of documents.
  void persist(std::vector<CachedDocument> documents) {
    if (documents.empty()) return;
    post([documents = std::move(documents)](LocalCache& c) { c.putDocuments(documents); },
         "document cache write failed:");
  }
  CacheWorker* worker() const { return worker_; }

 private:
  CacheWorker* worker_ = nullptr;
  std::shared_ptr<std::unique_ptr<LocalCache>> cache_;
};

// Large containers are freed on a worker: thousands of documents take a while to free.
inline void letGo(CacheWorker* worker, std::shared_ptr<const void> garbage) {
  if (worker) worker->post([garbage = std::move(garbage)]() mutable { garbage.reset(); });
}

}  // namespace dorv::platform::docdb
