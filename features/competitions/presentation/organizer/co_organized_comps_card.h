// The home screen's card of the unfinished competitions the signed-in user co-organizes: the three
// newest, each leading to its console or, for a draft, to the wizard. It takes no space when there
// are none.
#pragma once

#include <QStringList>

#include "platform/state/consumer_widget.h"

namespace dorv::competitions {

class CoOrganizedCompsCard final : public platform::state::ConsumerWidget {
  Q_OBJECT
 public:
  // `side`: the home screen's inset left and right of its sections.
  explicit CoOrganizedCompsCard(double side, QWidget* parent = nullptr);
  QStringList shownIds() const { return shownIds_; }

 protected:
  void refresh(platform::state::WidgetRef& ref) override;

 private:
  double side_;
  QStringList shownIds_;
  QString shownKey_;
  QWidget* body_ = nullptr;
};

}  // namespace dorv::competitions
