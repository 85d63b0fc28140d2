// Keeps the presence service in step with the application's lifecycle for as long as it lives.
//
// Qt's application states map to the lifecycle states as follows:
//   Qt::ApplicationActive     -> resumed   (a window of the program has the focus)
//   Qt::ApplicationInactive   -> inactive  (visible, but another program has the focus)
//   Qt::ApplicationHidden     -> hidden    (no window of the program is visible)
//   Qt::ApplicationSuspended  -> paused    (the system suspended the program)
//   QCoreApplication::aboutToQuit -> detached (the event loop is ending)
#pragma once

#include <QObject>

#include "core/services/presence_service.h"

namespace dorv::core {

AppLifecycleState lifecycleStateOf(Qt::ApplicationState state);

class PresenceLifecycleBridge final : public QObject {
 public:
  explicit PresenceLifecycleBridge(QObject* parent = nullptr);
  ~PresenceLifecycleBridge() override;
  // Passes a lifecycle change on (Qt's signals call it; tests may too).
  void lifecycleChanged(AppLifecycleState state);
};

}  // namespace dorv::core
