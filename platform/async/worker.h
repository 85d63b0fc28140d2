// Heavy work on a worker thread, awaited as a value on the calling (UI) thread.
//
//   QImage small = co_await runOnWorker([photo] { return downscale(photo, 1280); });
//
// The function runs on Qt's global thread pool (or on the pool given, for work that must not
// queue up with what else uses the global one: image decodes beside the raster engine's painting)
// and must not touch state shared with the UI thread. Its exception is rethrown, unchanged, to the
// awaiting coroutine.
#pragma once

#include "platform/async/task.h"

#include <QCoro/QCoroFuture>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <type_traits>
#include <variant>

namespace dorv::platform::async {

template <typename F>
auto runOnWorker(QThreadPool* pool, F fn) -> Task<std::invoke_result_t<F>> {
  using R = std::invoke_result_t<F>;
  using Value = std::conditional_t<std::is_void_v<R>, std::monostate, R>;
  using Outcome = std::variant<Value, std::exception_ptr>;
  // The exception is carried as a value: QtConcurrent would wrap a non-Qt exception in
  // QUnhandledException and lose its type.
  QFuture<Outcome> future =
      QtConcurrent::run(pool ? pool : QThreadPool::globalInstance(), [fn = std::move(fn)]() mutable -> Outcome {
        try {
          if constexpr (std::is_void_v<R>) {
            fn();
            return Outcome(std::in_place_index<0>);
          } else {
            return Outcome(std::in_place_index<0>, fn());
          }
        } catch (...) {
          return Outcome(std::in_place_index<1>, std::current_exception());
        }
      });
  Outcome outcome = co_await future;
  if (outcome.index() == 1) std::rethrow_exception(std::get<1>(outcome));
  if constexpr (!std::is_void_v<R>) co_return std::move(std::get<0>(outcome));
}

template <typename F>
auto runOnWorker(F fn) -> Task<std::invoke_result_t<F>> {
  return runOnWorker(nullptr, std::move(fn));
}

}  // namespace dorv::platform::async
