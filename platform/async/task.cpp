/*
 * Routes exceptions that nobody awaited to one replaceable handler, or to a warning log while that
 * handler is empty.
 */
#include "platform/async/task.h"

#include <QDebug>
#include <QString>

namespace dorv::platform::async {
namespace {

UncaughtErrorHandler& handlerSlot() {
  static UncaughtErrorHandler handler;
  return handler;
}

}  // namespace

UncaughtErrorHandler setUncaughtErrorHandler(UncaughtErrorHandler handler) {
  return std::exchange(handlerSlot(), std::move(handler));
}

QString describeError(std::exception_ptr error) {
  // Rethrowing a null exception_ptr is undefined behaviour, so null is answered first.
  if (!error) return QStringLiteral("no error");
  try {
    // Rethrowing lets the catch clauses sort the error by type: std::runtime_error("x") gives "x",
    // a thrown int gives "unknown error".
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
    return QStringLiteral("unknown error");
  }
}

void reportUncaughtError(std::exception_ptr error) noexcept {
  try {
    if (const auto& handler = handlerSlot()) {
      handler(error);
      return;
    }
    qWarning().noquote() << "Uncaught error in a detached task:" << describeError(error);
  } catch (...) {
    qWarning() << "The uncaught-error handler threw an exception";
  }
}

}  // namespace dorv::platform::async
