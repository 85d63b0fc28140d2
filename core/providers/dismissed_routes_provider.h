// The routes the user removed from the home screen's list of routes in progress: a set of route
// ids kept on the device under "dorv_dismissed_in_progress" (per device, not per user).
#pragma once

#include "platform/async/task.h"
#include "platform/state/notifier_provider.h"

#include <QSet>
#include <QString>

namespace dorv::core {

inline const QString kDismissedInProgressPreference = QStringLiteral("dorv_dismissed_in_progress");

class DismissedInProgressNotifier : public platform::state::Notifier<QSet<QString>> {
 public:
  // Empty at first; the stored set replaces it once loaded (if the notifier still lives).
  QSet<QString> build(platform::state::Ref& ref);
  // Publishes the set with the id at once, then stores the whole set.
  platform::async::Task<void> dismiss(QString routeId);
};

extern const platform::state::NotifierProvider<DismissedInProgressNotifier> dismissedInProgressProvider;

}  // namespace dorv::core
