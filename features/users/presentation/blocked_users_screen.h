// The users the signed-in user blocked, each with a button that lifts the block ("/blocked-users").
#pragma once

#include <QHash>
#include <QStringList>

#include "platform/state/consumer_widget.h"

class QVBoxLayout;
class QScrollArea;

namespace dorv::users {

class BlockedUsersScreen final : public platform::state::ConsumerWidget {
 public:
  explicit BlockedUsersScreen(QWidget* parent = nullptr);
  const QStringList& shownUids() const { return shown_; }

 private:
  void refresh(platform::state::WidgetRef& ref) override;
  QWidget* body_ = nullptr;
  QWidget* bar_;
  QStringList shown_;
  int state_ = -1;  // 0 loading, 1 empty, 2 list
  QScrollArea* scroll_ = nullptr;
  QVBoxLayout* rows_ = nullptr;
  QHash<QString, QWidget*> tiles_;
};

}  // namespace dorv::users
