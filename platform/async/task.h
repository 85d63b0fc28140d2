// Coroutine tasks and fire-and-forget coroutines.
//
// Every asynchronous function returns a Task<T> (a QCoro task: it starts at once and runs on the
// event loop of the thread that awaits it). A task that nobody awaits must go through detach(), so
// that its exception reaches the process-wide uncaught-error handler instead of vanishing:
//
//   Task<QString> loadName(QString id);
//   Task<void> refreshAll() { const QString name = co_await loadName("a"); ... }
//   detach(refreshAll());                       // errors go to the uncaught-error handler
//   setUncaughtErrorHandler([](std::exception_ptr e) { crashReporter.record(e); });
#pragma once

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>

namespace dorv::platform::async {

template <typename T = void>
using Task = QCoro::Task<T>;

using UncaughtErrorHandler = std::function<void(std::exception_ptr)>;

// Replaces the handler of errors no one awaited and returns the previous one. An empty handler
// restores the default, which logs the error's text as a warning.
UncaughtErrorHandler setUncaughtErrorHandler(UncaughtErrorHandler handler);

// Hands an error to the uncaught-error handler. A handler that throws is caught here: an error
// report must never end the process.
void reportUncaughtError(std::exception_ptr error) noexcept;

// The text of an exception, for logs and reports ("unknown error" for non-standard exceptions).
QString describeError(std::exception_ptr error);

namespace detail {
template <typename T>
Task<void> runDetached(Task<T> task) {
  try {
    co_await task;
  } catch (...) {
    reportUncaughtError(std::current_exception());
  }
}
}  // namespace detail

// Lets a task run to its end without an awaiter; its exception goes to the uncaught-error handler.
template <typename T>
void detach(Task<T>&& task) {
  // The wrapper's frame outlives the returned (and dropped) task object: QCoro frees a frame that
  // is still running only when it finishes.
  detail::runDetached<T>(std::move(task));
}

}  // namespace dorv::platform::async
