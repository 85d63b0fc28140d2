// Runs the local cache's jobs (or other long work) one after another on a worker thread, so that it
// never holds up the UI thread, and hands each result back to the thread that made the worker. Tests run the
// jobs inline instead and get the results on a later turn of their (fake) scheduler.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "platform/async/scheduler.h"
#include "platform/async/completer.h"

namespace dorv::platform::docdb {

class CacheWorker {
 public:
  CacheWorker(bool ownThread, async::Scheduler& scheduler, const char* threadName = "docdb-cache");
  // Runs the jobs already posted, then stops the thread. Results not yet handed back are dropped.
  ~CacheWorker();
  CacheWorker(const CacheWorker&) = delete;
  CacheWorker& operator=(const CacheWorker&) = delete;

  // Runs `job` after every job posted before; `then` runs afterwards on the owner's thread.
  void post(std::function<void()> job, std::function<void()> then = {});
  // On the owner's thread: the worker thread has run every job posted (their `then` may still be
  // on their way), so a job run on the owner's thread now comes after them and overlaps none, until
  // the owner posts again. Never true without a thread of its own: jobs run inline there already,
  // and their results come on a later turn.
  bool idle() const;

  // A job whose value (or exception) is awaited on the owner's thread; the value is moved to it,
  // never copied on the owner's thread.
  template <typename R>
  async::Task<R> run(std::function<R()> job) {
    async::Completer<R> done;
    auto value = std::make_shared<std::optional<R>>();
    auto error = std::make_shared<std::exception_ptr>();
    post(
        [job = std::move(job), value, error] {
          try {
            value->emplace(job());
          } catch (...) {
            *error = std::current_exception();
          }
        },
        [done, value, error] {
          if (*error)
            done.completeError(*error);
          else
            done.complete(std::move(**value));
        });
    return done.takeFuture();
  }

 private:
  struct Impl;
  std::unique_ptr<Impl> d_;
};

}  // namespace dorv::platform::docdb
