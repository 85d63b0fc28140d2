// The organizer console of one competition at "/comp-panel/:compId", for now only its boulders:
// the competition's name in the bar over the boulder list in its console form. The console with
// all of its tabs takes this screen's place.
#pragma once

#include <QString>

#include "platform/state/consumer_widget.h"

namespace dorv::core {
class FrostedAppBar;
class PageStack;
}  // namespace dorv::core

namespace dorv::competitions {

class CompOrganizerDetailScreen final : public platform::state::ConsumerWidget {
  Q_OBJECT
 public:
  explicit CompOrganizerDetailScreen(QString compId, QWidget* parent = nullptr);
  const QString& compId() const { return compId_; }
  // "loading", "error", "missing" or "boulders".
  QString state() const;

 protected:
  void refresh(platform::state::WidgetRef& ref) override;

 private:
  QString compId_;
  core::FrostedAppBar* bar_;
  core::PageStack* pages_;
  bool listShown_ = false;
};

}  // namespace dorv::competitions
