// The card that puts a scheduled or running competition in front of climbers on the walls tab
// and on home: name, place, cover photo and run state. A spectator's tap opens the spectator
// screen, anyone else's the join gate while the competition runs; otherwise the card is locked.
#pragma once

#include <QString>

#include <optional>

#include "features/competitions/domain/competition_entity.h"
#include "platform/state/consumer_widget.h"

class QLabel;

namespace dorv::core {
class KeyTapDetector;
class MaterialIcon;
}  // namespace dorv::core

namespace dorv::competitions {

// What the card does for one viewer (none: signed out).
struct PinnedCompLook {
  bool spectator = false;
  bool running = false;
  bool locked = false;
  std::optional<QString> destination;  // the location a tap opens; none on a locked card
};
PinnedCompLook pinnedCompLook(const CompetitionEntity& comp, const std::optional<QString>& uid);

class PinnedCompCard final : public platform::state::ConsumerWidget {
  Q_OBJECT
 public:
  explicit PinnedCompCard(CompetitionEntity competition, QWidget* parent = nullptr);
  const CompetitionEntity& competition() const { return competition_; }
  const PinnedCompLook& look() const { return look_; }

 protected:
  void refresh(platform::state::WidgetRef& ref) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void updateTexts();
  CompetitionEntity competition_;
  PinnedCompLook look_;
  core::KeyTapDetector* tap_;
  QLabel* titleBadge_;
  QLabel* statusBadge_;
  QLabel* name_;
  QLabel* location_;
  core::MaterialIcon* trailing_;
};

}  // namespace dorv::competitions
