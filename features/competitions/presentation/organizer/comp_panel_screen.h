// The organizer panel at "/comp-panel": the competitions an organizer may run (every one for
// organizers, the co-organized ones for everybody else, drafts only for their team and
// administrators), each leading to its console or, for a draft, back into the wizard, and the
// button that starts a new competition.
#pragma once

#include <QList>

#include "features/competitions/domain/competition_entity.h"
#include "platform/state/consumer_widget.h"

namespace dorv::core {
class FrostedAppBar;
class PageStack;
}  // namespace dorv::core

class QPushButton;

namespace dorv::competitions {

// The trophy colour of a run state.
QColor compStatusColour(CompetitionStatus status);
// The name through the content shield, or "Untitled competition" when it is blank.
QString compShownName(const QWidget* context, const QString& name);
// Where a tap on a competition of the panel or the home card leads.
QString compOrganizerLocation(const CompetitionEntity& comp);

class CompPanelTile final : public QWidget {
  Q_OBJECT
 public:
  explicit CompPanelTile(CompetitionEntity competition, QWidget* parent = nullptr);
  const CompetitionEntity& competition() const { return comp_; }

 private:
  CompetitionEntity comp_;
};

class CompPanelScreen final : public platform::state::ConsumerWidget {
  Q_OBJECT
 public:
  explicit CompPanelScreen(QWidget* parent = nullptr);
  // "loading", "error", "empty" or "list".
  QString state() const;
  // The ids of the tiles shown, in order.
  QStringList shownIds() const { return shownIds_; }

 protected:
  void refresh(platform::state::WidgetRef& ref) override;

 private:
  core::FrostedAppBar* bar_;
  QPushButton* add_;
  core::PageStack* pages_;
  QStringList shownIds_;
  QString shownKey_;
};

}  // namespace dorv::competitions
