#include "core/session/presence_lifecycle_bridge.h"

#include "core/data/quiet_task.h"
#include "platform/async/frame_hooks.h"
#include "platform/device/app_lifecycle.h"

namespace dorv::core {

using namespace std::chrono_literals;

PresenceLifecycleBridge::PresenceLifecycleBridge(platform::device::AppLifecycle* lifecycle, QObject* parent)
    : QObject(parent), scheduler_(platform::async::defaultScheduler()) {
  if (!lifecycle) {
    own_ = std::make_unique<platform::device::QtAppLifecycle>();
    lifecycle = own_.get();
  }
  subscription_ = lifecycle->changes().listen([](const platform::device::AppLifecycleState& state) {
    runQuietly(PresenceService::instance().onLifecycleStateChanged(state));
  });
  // Marking the user online writes their document (and opens the program's database for it):
  // nothing on the first screen waits for that, so it happens on the turn after the first frame.
  platform::async::frameHooks().addPostFrameCallback([this, alive = lifetime_.token()] {
    if (!alive) return;
    start_ = platform::async::ScopedTimer(scheduler_, scheduler_.after(0ms, [this] {
      started_ = true;
      runQuietly(PresenceService::instance().start());
    }));
  });
}

PresenceLifecycleBridge::~PresenceLifecycleBridge() {
  lifetime_.end();
  start_.cancel();
  subscription_.cancel();
  if (started_) runQuietly(PresenceService::instance().stop());
}

}  // namespace dorv::core
