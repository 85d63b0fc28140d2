#include "core/session/presence_lifecycle_bridge.h"

#include <QGuiApplication>

namespace dorv::core {

AppLifecycleState lifecycleStateOf(Qt::ApplicationState state) {
  switch (state) {
    case Qt::ApplicationActive:
      return AppLifecycleState::resumed;
    case Qt::ApplicationInactive:
      return AppLifecycleState::inactive;
    case Qt::ApplicationHidden:
      return AppLifecycleState::hidden;
    case Qt::ApplicationSuspended:
      return AppLifecycleState::paused;
  }
  return AppLifecycleState::inactive;
}

PresenceLifecycleBridge::PresenceLifecycleBridge(QObject* parent) : QObject(parent) {
  if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    connect(app, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) { lifecycleChanged(lifecycleStateOf(state)); });
    connect(app, &QCoreApplication::aboutToQuit, this, [this] { lifecycleChanged(AppLifecycleState::detached); });
  }
  PresenceService::instance().start();
}

PresenceLifecycleBridge::~PresenceLifecycleBridge() { PresenceService::instance().stop(); }

void PresenceLifecycleBridge::lifecycleChanged(AppLifecycleState state) {
  PresenceService::instance().onLifecycleStateChanged(state);
}

}  // namespace dorv::core
