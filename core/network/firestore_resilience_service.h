// Switches the document database's network on at start-up and holds the connection state, which
// stays "connected" in this build (the fault injector that would change it is off).
#pragma once

#include <chrono>

#include "core/data/data_backend.h"
#include "platform/async/stream.h"
#include "platform/async/task.h"

namespace dorv::core {

class ChaosMonkey;

enum class ConnectionNote { connected };

struct FirestoreConnectionState {
  bool ok = true;
  std::chrono::milliseconds backoff{0};
  int failureCount = 0;
  ConnectionNote note = ConnectionNote::connected;

  static FirestoreConnectionState connected() { return {}; }
  bool operator==(const FirestoreConnectionState&) const = default;
};

class FirestoreResilienceService {
 public:
  static FirestoreResilienceService& instance();
  explicit FirestoreResilienceService(DataBackend& backend);

  // On the first call only: sets the connected state and asks the database to enable its
  // network (a failure of that is ignored). Later calls do nothing.
  platform::async::Task<void> start();
  // Whether fault injection is active: never in this build.
  bool isEnabled() const;
  bool isStarted() const { return started_; }

  const FirestoreConnectionState& state() const { return state_; }
  // Every change of the state (broadcast).
  platform::async::Stream<FirestoreConnectionState> stateChanges() const { return changes_.stream(); }

 private:
  void setState(const FirestoreConnectionState& state);

  DataBackend& backend_;
  ChaosMonkey& monkey_;
  bool started_ = false;
  FirestoreConnectionState state_ = FirestoreConnectionState::connected();
  platform::async::StreamController<FirestoreConnectionState> changes_ =
      platform::async::StreamController<FirestoreConnectionState>::broadcast();
};

}  // namespace dorv::core
