/*
 * Holds process-wide running state for two services, each created when first asked for.
 */
#include "core/services/presence_service.h"

namespace dorv::core {

PresenceService& PresenceService::instance() {
  static PresenceService service;
  return service;
}

void PresenceService::start() {
  // A repeated start is not counted: start, start, stop, start leaves starts_ at 2.
  if (started_) return;
  started_ = true;
  ++starts_;
}

void PresenceService::stop() { started_ = false; }

void PresenceService::onLifecycleStateChanged(AppLifecycleState state) { last_ = state; }

FirestoreResilienceService& FirestoreResilienceService::instance() {
  static FirestoreResilienceService service;
  return service;
}

void FirestoreResilienceService::start() { started_ = true; }

}  // namespace dorv::core
