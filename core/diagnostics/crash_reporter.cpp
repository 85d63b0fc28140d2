#include "core/diagnostics/crash_reporter.h"

#include "platform/async/scheduler.h"
#include "platform/async/task.h"

namespace dorv::core {

CrashReporter& CrashReporter::instance() {
  static CrashReporter reporter;
  return reporter;
}

void CrashReporter::init(PreferencesStore* store) { store_ = store; }

void CrashReporter::addBreadcrumb(const QString& category, const QString& text) {
  breadcrumbs_.append({category, text, platform::async::defaultScheduler().now()});
  while (breadcrumbs_.size() > kKeep) breadcrumbs_.removeFirst();
}

void CrashReporter::setRoute(const QString& location) {
  if (location == route_) return;
  route_ = location;
  addBreadcrumb(QStringLiteral("route"), location);
}

void CrashReporter::recordError(std::exception_ptr error, const QString&, const QString& kind, bool fatal,
                                const QString& library, const QString& context) {
  errors_.append({platform::async::describeError(error), kind, library, context, fatal});
  while (errors_.size() > kKeep) errors_.removeFirst();
}

void CrashReporter::recordToolkitError(std::exception_ptr error, const QString& details) {
  recordError(error, details, QStringLiteral("flutter_error"), false, QStringLiteral("widgets"), details);
}

void CrashReporter::clear() {
  breadcrumbs_.clear();
  errors_.clear();
  route_.clear();
}

}  // namespace dorv::core
