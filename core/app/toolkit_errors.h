// Errors of the view layer: pages and views that throw while they are being built, and exceptions
// thrown while Qt delivers an event (an event handler, a paint, a queued slot, a timer callback).
// They are reported to the process-wide toolkit error hook (installed at start-up); a failing view
// is replaced by the friendly error view, a failing event delivery is abandoned, so the rest of the
// screen stays usable.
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

// Catches every exception that escapes the delivery of an event on the UI thread, wherever Qt
// delivers it, and hands it to the hook with the event and its receiver named in the details; the
// event then counts as not handled. Installed once by start-up; idempotent.
void installEventErrorGuard();
// For tests: event deliveries are no longer guarded.
void removeEventErrorGuard();

// Builds a view; when building throws, reports the error and returns a FriendlyErrorWidget with
// its details instead. `what` names the view in the details ("building /walls/w1").
QWidget* buildOrErrorView(const std::function<QWidget*()>& build, const QString& what);

}  // namespace dorv::core
