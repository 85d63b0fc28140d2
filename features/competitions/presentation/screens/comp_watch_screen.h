// The spectator screen: the ranking of a competition for a user who follows it without climbing,
// under a guest banner, with a button that leads to the join gate.
#pragma once

#include <QString>

#include "platform/state/consumer_widget.h"

namespace dorv::core {
class FrostedAppBar;
class PageStack;
}  // namespace dorv::core

namespace dorv::competitions {

class CompWatchScreen final : public platform::state::ConsumerWidget {
  Q_OBJECT
 public:
  explicit CompWatchScreen(QString compId, QWidget* parent = nullptr);
  // "loading", "error", "missing" or "ranking".
  QString state() const;

 protected:
  void refresh(platform::state::WidgetRef& ref) override;

 private:
  QString compId_;
  QString shownUid_;
  core::FrostedAppBar* bar_;
  core::PageStack* pages_;
};

}  // namespace dorv::competitions
