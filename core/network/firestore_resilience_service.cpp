/*
 * Runs a one-time start-up step: it records the connected state through a setter that publishes
 * only real differences, then awaits the backend's document writer, if there is one.
 */
#include "core/network/firestore_resilience_service.h"

#include "core/network/chaos_monkey.h"

namespace dorv::core {

FirestoreResilienceService& FirestoreResilienceService::instance() {
  static FirestoreResilienceService* service = new FirestoreResilienceService(DataBackend::process());
  return *service;
}

FirestoreResilienceService::FirestoreResilienceService(DataBackend& backend)
    : backend_(backend), monkey_(ChaosMonkey::instance()) {}

bool FirestoreResilienceService::isEnabled() const { return monkey_.isEnabled(); }

void FirestoreResilienceService::setState(const FirestoreConnectionState& state) {
  // The state starts out connected, so the call from start() compares equal and emits nothing.
  if (state == state_) return;
  state_ = state;
  changes_.add(state_);
}

platform::async::Task<void> FirestoreResilienceService::start() {
  if (started_) co_return;
  // Set before the await, so an overlapping call returns at once.
  started_ = true;
  (void)isEnabled();
  setState(FirestoreConnectionState::connected());
  const std::shared_ptr<DocumentWriter> documents = backend_.documents;
  if (!documents) co_return;
  try {
    co_await documents->enableNetwork();
  } catch (...) {
    // Offline is a normal state: the database keeps working from its cache.
  }
}

}  // namespace dorv::core
