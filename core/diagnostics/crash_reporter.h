// The crash reporter as the app shell uses it: breadcrumbs, recorded errors and the current route.
// A stand-in kept in memory until the crash reporter's own store and uploads are in place; it
// keeps the last 100 breadcrumbs and errors so that a report can be put together later.
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <exception>
#include <memory>

namespace dorv::platform::device {
class PreferencesStore;
}

namespace dorv::core {

using PreferencesStore = platform::device::PreferencesStore;

struct Breadcrumb {
  QString category;
  QString text;
  QDateTime at;
};

struct RecordedError {
  QString message;
  QString kind;
  QString library;
  QString context;
  bool fatal = false;
};

class CrashReporter {
 public:
  static CrashReporter& instance();

  void init(PreferencesStore* store);
  void addBreadcrumb(const QString& category, const QString& text);
  // Adds a "route" breadcrumb when the location differs from the last one.
  void setRoute(const QString& location);
  void recordError(std::exception_ptr error, const QString& stack, const QString& kind, bool fatal,
                   const QString& library = {}, const QString& context = {});
  // An error the UI toolkit reported (a page that failed to build, a failed paint).
  void recordToolkitError(std::exception_ptr error, const QString& details);

  const QList<Breadcrumb>& breadcrumbs() const { return breadcrumbs_; }
  const QList<RecordedError>& errors() const { return errors_; }
  const QString& currentRoute() const { return route_; }
  void clear();

 private:
  static constexpr int kKeep = 100;
  PreferencesStore* store_ = nullptr;
  QList<Breadcrumb> breadcrumbs_;
  QList<RecordedError> errors_;
  QString route_;
};

}  // namespace dorv::core
