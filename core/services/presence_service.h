// The services the session root keeps running: presence (the user's online flag) and the
// database network switch. Both are stand-ins that only keep their state until the data services'
// presence heartbeat and network resilience are in place.
#pragma once

#include <optional>

#include "platform/device/app_lifecycle.h"

namespace dorv::core {

using AppLifecycleState = platform::device::AppLifecycleState;

class PresenceService {
 public:
  static PresenceService& instance();
  void start();
  void stop();
  void onLifecycleStateChanged(AppLifecycleState state);

  bool isStarted() const { return started_; }
  std::optional<AppLifecycleState> lastState() const { return last_; }
  int startCount() const { return starts_; }

 private:
  bool started_ = false;
  int starts_ = 0;
  std::optional<AppLifecycleState> last_;
};

class FirestoreResilienceService {
 public:
  static FirestoreResilienceService& instance();
  // Turns the database network on once per process.
  void start();
  bool isStarted() const { return started_; }

 private:
  bool started_ = false;
};

}  // namespace dorv::core
