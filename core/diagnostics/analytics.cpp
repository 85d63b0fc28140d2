/*
 * Keeps an in-memory list of events, dropping a screen view whose key repeats the last one and a
 * second start-up time; clear() lifts both checks.
 */
#include "core/diagnostics/analytics.h"

namespace dorv::core {

Analytics& Analytics::instance() {
  static Analytics analytics;
  return analytics;
}

void Analytics::init(PreferencesStore* store) { store_ = store; }

void Analytics::markReady(qint64 milliseconds) {
  // Tests whether a time is stored, not its value, so 0 ms also counts as recorded.
  if (ready_) return;
  ready_ = milliseconds;
  events_.append({QStringLiteral("app_ready"), QString::number(milliseconds)});
}

QString Analytics::screenKey(const QString& location) {
  const qsizetype query = location.indexOf(QLatin1Char('?'));
  return query < 0 ? location : location.left(query);
}

void Analytics::screen(const QString& location) {
  const QString key = screenKey(location);
  if (key == lastScreen_) return;
  lastScreen_ = key;
  events_.append({QStringLiteral("screen"), key});
}

void Analytics::clear() {
  events_.clear();
  lastScreen_.clear();
  ready_.reset();
}

}  // namespace dorv::core
