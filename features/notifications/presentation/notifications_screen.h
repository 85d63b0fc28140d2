// The in-app notifications of the signed-in user, newest first: one row per notification with the
// type's icon, its sentence in the user's language and its date, opening its link when it has one.
// The first list the screen receives marks its unread items read.
#pragma once

#include <QList>
#include <QString>

#include "features/notifications/domain/app_notification.h"
#include "platform/state/consumer_widget.h"

namespace dorv::core {
class PageStack;
}

namespace dorv::notifications {

class NotificationsScreen final : public platform::state::ConsumerWidget {
  Q_OBJECT
 public:
  explicit NotificationsScreen(QWidget* parent = nullptr);

  // "loading", "error", "empty" or "list".
  QString state() const;
  // Whether the screen has marked (once, on its first list with a signed-in user).
  bool marked() const { return marked_; }

 protected:
  void refresh(platform::state::WidgetRef& ref) override;

 private:
  void showList();
  core::PageStack* pages_;
  QList<AppNotificationItem> shown_;
  bool hasList_ = false;
  bool marked_ = false;
};

}  // namespace dorv::notifications
