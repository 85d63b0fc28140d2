#include "core/session/presence_lifecycle_bridge.h"

#include "core/data/quiet_task.h"
#include "platform/device/app_lifecycle.h"

namespace dorv::core {

PresenceLifecycleBridge::PresenceLifecycleBridge(platform::device::AppLifecycle* lifecycle, QObject* parent)
    : QObject(parent) {
  if (!lifecycle) {
    own_ = std::make_unique<platform::device::QtAppLifecycle>();
    lifecycle = own_.get();
  }
  subscription_ = lifecycle->changes().listen([](const platform::device::AppLifecycleState& state) {
    runQuietly(PresenceService::instance().onLifecycleStateChanged(state));
  });
  runQuietly(PresenceService::instance().start());
}

PresenceLifecycleBridge::~PresenceLifecycleBridge() {
  subscription_.cancel();
  runQuietly(PresenceService::instance().stop());
}

}  // namespace dorv::core
