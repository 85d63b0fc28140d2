// Keeps the presence service in step with the application's lifecycle for as long as it lives:
// started on the turn after the next frame (the first screen's, at start-up), every lifecycle
// change passed on unchanged, stopped when destroyed.
//
// The lifecycle comes from the device layer's QtAppLifecycle, which maps Qt's states so:
//   Qt::ApplicationActive                         -> resumed
//   Qt::ApplicationInactive with a window shown   -> inactive
//   Qt::ApplicationHidden, or every window hidden or minimised -> hidden
//   Qt::ApplicationSuspended                      -> paused
//   QCoreApplication::aboutToQuit                 -> detached
#pragma once

#include <QObject>

#include "core/network/presence_service.h"
#include "platform/async/lifetime_guard.h"
#include "platform/async/scheduler.h"
#include "platform/async/subscription.h"

namespace dorv::platform::device {
class AppLifecycle;
}

namespace dorv::core {

class PresenceLifecycleBridge final : public QObject {
 public:
  // `lifecycle` null: the application's own (a QtAppLifecycle made here).
  explicit PresenceLifecycleBridge(platform::device::AppLifecycle* lifecycle = nullptr, QObject* parent = nullptr);
  ~PresenceLifecycleBridge() override;

 private:
  std::unique_ptr<platform::device::AppLifecycle> own_;
  platform::async::Subscription subscription_;
  platform::async::Scheduler& scheduler_;
  platform::async::ScopedTimer start_;
  bool started_ = false;
  platform::async::LifetimeGuard lifetime_;
};

}  // namespace dorv::core
