// The row of chips above a profile's statistics that chooses which climbs they count: all, walls
// (indoor) or outdoor. While outdoor areas are switched off (always, in this build) it is an empty
// box that takes no space.
#pragma once

#include <QMargins>

#include "features/routes/domain/route_stat.h"
#include "platform/state/consumer_widget.h"

namespace dorv::platform::ui {
class Chip;
}

namespace dorv::outdoor {

class ClimbScopeBar final : public platform::state::ConsumerWidget {
  Q_OBJECT
 public:
  explicit ClimbScopeBar(QMargins padding = QMargins(16, 8, 16, 8), QWidget* parent = nullptr);

  // The chip of a scope (for tests and the keyboard).
  platform::ui::Chip* chipOf(routes::ClimbScope scope) const;

 protected:
  void refresh(platform::state::WidgetRef& ref) override;

 private:
  void restyle();

  QWidget* chips_;
  QList<platform::ui::Chip*> chipList_;
  routes::ClimbScope scope_ = routes::ClimbScope::all;
};

}  // namespace dorv::outdoor
