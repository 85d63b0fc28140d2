// Errors of the view layer: pages and views that throw while they are being built. They are
// reported to the process-wide toolkit error hook (installed at start-up) and the failing view is
// replaced by the friendly error view, so the rest of the screen stays usable.
#pragma once

#include <QString>

#include <exception>
#include <functional>

class QWidget;

namespace dorv::core {

using ToolkitErrorHandler = std::function<void(std::exception_ptr error, const QString& details)>;

// Replaces the hook and returns the previous one.
ToolkitErrorHandler setToolkitErrorHandler(ToolkitErrorHandler handler);
// Hands an error to the hook; a hook that throws is caught here.
void reportToolkitError(std::exception_ptr error, const QString& details) noexcept;

// Builds a view; when building throws, reports the error and returns a FriendlyErrorWidget with
// its details instead. `what` names the view in the details ("building /walls/w1").
QWidget* buildOrErrorView(const std::function<QWidget*()>& build, const QString& what);

}  // namespace dorv::core
