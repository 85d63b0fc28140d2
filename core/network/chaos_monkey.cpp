/*
 * Turns setting texts into a fault-injection configuration and holds the shared injector. Each
 * text is parsed separately, and an empty or unreadable one yields the default of its own field,
 * so one bad setting does not spoil the others.
 */
#include "core/network/chaos_monkey.h"

#include <QSet>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace dorv::core {

namespace {

double fraction(const QString& text, double fallback) {
  bool ok = false;
  const double v = text.trimmed().toDouble(&ok);
  if (!ok || !std::isfinite(v)) return fallback;
  return std::clamp(v, 0.0, 1.0);
}

int wholeNumber(const QString& text, int fallback) {
  bool ok = false;
  const int v = text.trimmed().toInt(&ok);
  return ok ? v : fallback;
}

QList<int> statusCodes(const QString& text) {
  QList<int> codes;
  QSet<int> seen;
  for (const QString& entry : text.split(QLatin1Char(','))) {
    bool ok = false;
    const int code = entry.trimmed().toInt(&ok);
    // "500, abc, 99, 404, 500" gives 500 and 404: the order of first appearance is kept.
    if (!ok || code < 100 || seen.contains(code)) continue;
    seen.insert(code);
    codes.append(code);
  }
  if (codes.isEmpty()) codes = {500, 502};
  return codes;
}

}  // namespace

ChaosMonkeyConfig ChaosMonkeyConfig::fromEnvironment(const std::function<QString(const char*)>& setting) {
  ChaosMonkeyConfig config;
  config.enabled = false;
  config.packetLoss = fraction(setting("CHAOS_PACKET_LOSS"), 0.8);
  config.latencyMs = wholeNumber(setting("CHAOS_LATENCY_MS"), 5000);
  config.failureStatusCodes = statusCodes(setting("CHAOS_FAILURE_CODES"));
  config.maxBackoffSeconds = wholeNumber(setting("CHAOS_MAX_BACKOFF_SECONDS"), 60);
  config.probeFailureRate = fraction(setting("CHAOS_PROBE_FAILURE_RATE"), 0.8);
  return config;
}

ChaosMonkeyConfig ChaosMonkeyConfig::fromEnvironment() {
  // Empty texts make the parsers return their fallbacks.
  return fromEnvironment([](const char*) { return QString(); });
}

ChaosMonkey& ChaosMonkey::instance() {
  static ChaosMonkey monkey;
  return monkey;
}

}  // namespace dorv::core
