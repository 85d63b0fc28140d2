#include "core/app/toolkit_errors.h"

#include "core/widgets/friendly_error_widget.h"
#include "platform/async/task.h"

namespace dorv::core {

namespace {
ToolkitErrorHandler& handler() {
  static ToolkitErrorHandler h;
  return h;
}
}  // namespace

ToolkitErrorHandler setToolkitErrorHandler(ToolkitErrorHandler next) { return std::exchange(handler(), std::move(next)); }

void reportToolkitError(std::exception_ptr error, const QString& details) noexcept {
  try {
    if (handler()) handler()(error, details);
  } catch (...) {
  }
}

QWidget* buildOrErrorView(const std::function<QWidget*()>& build, const QString& what) {
  try {
    return build();
  } catch (...) {
    const std::exception_ptr error = std::current_exception();
    const QString details = what + QStringLiteral(": ") + platform::async::describeError(error);
    reportToolkitError(error, details);
    return new FriendlyErrorWidget(details);
  }
}

}  // namespace dorv::core
