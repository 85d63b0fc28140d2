// The analytics queue as the app shell uses it: screen views and the start-up time. A stand-in kept
// in memory until the analytics queue with its consent and uploads is in place.
#pragma once

#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace dorv::platform::device {
class PreferencesStore;
}

namespace dorv::core {

using PreferencesStore = platform::device::PreferencesStore;

struct AnalyticsEvent {
  QString name;
  QString value;
};

class Analytics {
 public:
  static Analytics& instance();

  void init(PreferencesStore* store);
  // Records "app_ready" with the milliseconds from the start of the program to its first frame;
  // once per process.
  void markReady(qint64 milliseconds);
  // Records a "screen" event when the location's screen key differs from the last one.
  void screen(const QString& location);
  // The screen key of a location: its path, without the query.
  static QString screenKey(const QString& location);

  const QList<AnalyticsEvent>& events() const { return events_; }
  std::optional<qint64> readyMilliseconds() const { return ready_; }
  void clear();

 private:
  PreferencesStore* store_ = nullptr;
  QList<AnalyticsEvent> events_;
  QString lastScreen_;
  std::optional<qint64> ready_;
};

}  // namespace dorv::core
