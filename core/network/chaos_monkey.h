// The fault injector the repositories issue their backend calls through. It is configured by
// settings of the build and switched off in this build, so both guards pass every call through
// unchanged; keeping the calls behind them leaves one place to inject faults in a test build.
//
//   Task<WallEntity> w = ChaosMonkey::instance().guardFuture<WallEntity>([&] { return load(id); });
//   Stream<QList<Wall>> s = ChaosMonkey::instance().guardStream<QList<Wall>>([=] { return query(); });
#pragma once

#include <QList>
#include <QString>

#include <functional>

#include "platform/async/stream.h"
#include "platform/async/task.h"

namespace dorv::core {

struct ChaosMonkeyConfig {
  bool enabled = false;
  double packetLoss = 0.8;  // fraction of calls to drop, 0..1
  int latencyMs = 5000;     // added latency
  QList<int> failureStatusCodes = {500, 502};
  int maxBackoffSeconds = 60;
  double probeFailureRate = 0.8;  // fraction of connectivity probes to fail, 0..1

  // Reads "CHAOS_PACKET_LOSS", "CHAOS_LATENCY_MS", "CHAOS_FAILURE_CODES",
  // "CHAOS_MAX_BACKOFF_SECONDS" and "CHAOS_PROBE_FAILURE_RATE" through `setting` (empty text
  // when a setting is missing). The injector stays off whatever they say: this build compiles
  // only the pass-through.
  static ChaosMonkeyConfig fromEnvironment(const std::function<QString(const char*)>& setting);
  // The settings this build was compiled with (none).
  static ChaosMonkeyConfig fromEnvironment();
};

class ChaosMonkey {
 public:
  static ChaosMonkey& instance();
  explicit ChaosMonkey(ChaosMonkeyConfig config = ChaosMonkeyConfig::fromEnvironment()) : config_(std::move(config)) {}

  const ChaosMonkeyConfig& config() const { return config_; }
  bool isEnabled() const { return false; }

  // Starts the call and completes with its value or error.
  template <typename T>
  platform::async::Task<T> guardFuture(std::function<platform::async::Task<T>()> call) const {
    // Switched off: the call's own task is the result (no coroutine frame in between).
    return call();
  }

  // A single-subscription stream that starts the call when it is listened to and forwards the
  // inner stream's values and errors until it ends; cancelling cancels the inner stream.
  template <typename T>
  platform::async::Stream<T> guardStream(std::function<platform::async::Stream<T>()> call) const {
    using platform::async::Sink;
    using platform::async::Stream;
    return Stream<T>::create([call = std::move(call)](Sink<T> sink) -> typename Stream<T>::Cleanup {
      const Stream<T> inner = call();
      return inner.template forwardTo<T>(sink, [](const T& value, const Sink<T>& out) { out.add(value); });
    });
  }

 private:
  ChaosMonkeyConfig config_;
};

}  // namespace dorv::core
