// The seventeen switches of the in-app notifications in four groups, and "Restore recommended".
// The switches show the stored document: a change writes the one key and the switch follows the
// document's stream, which shows the local write at once.
#pragma once

#include <QHash>

#include <memory>
#include <optional>

#include "features/notifications/domain/notifications_repository.h"
#include "features/notifications/domain/notify_key.h"
#include "platform/state/consumer_widget.h"

namespace dorv::core {
class DorvSoftButton;
}

namespace dorv::notifications {

class SwitchRow;

class NotificationSettingsScreen final : public platform::state::ConsumerWidget {
  Q_OBJECT
 public:
  explicit NotificationSettingsScreen(QWidget* parent = nullptr);

  // The value a key's switch shows.
  bool shownValue(NotifyKey key) const;

 protected:
  void refresh(platform::state::WidgetRef& ref) override;

 private:
  void change(NotifyKey key, bool on);
  QHash<NotifyKey, SwitchRow*> rows_;
  core::DorvSoftButton* reset_ = nullptr;
  std::optional<QString> uid_;
  std::shared_ptr<NotificationsRepository> repository_;
};

}  // namespace dorv::notifications
