// The run card of a competition's settings: a status line and one full-width button per action
// its run state offers (continue a draft; start; pause or resume, and stop; reopen and migrate a
// finished one; duplicate for organizers). It follows the live competition document, so a run
// change shows the next set of buttons; every button runs runCompAction with its key.
//
//   column->addWidget(new CompRunCard(competition));
#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include "features/competitions/domain/competition_entity.h"
#include "platform/state/consumer_widget.h"

class QLabel;
class QVBoxLayout;

namespace dorv::l10n {
class AppLocalizations;
}

namespace dorv::competitions {

struct CompRunButton {
  QString key;
  QString icon;
  bool primary = false;
  // The fill of a primary button; none: the theme's.
  std::optional<QColor> fill;
  bool operator==(const CompRunButton&) const = default;
};

// The buttons for the competition's state, in their order.
QList<CompRunButton> compRunButtons(const CompetitionEntity& comp, bool organizer);
// "Draft – climbers don’t see it yet", "Scheduled", "Running", "Paused", "Finished" or "Migrated".
QString compRunStatusText(const l10n::AppLocalizations& l10n, const CompetitionEntity& comp);
// The label of a run button.
QString compRunButtonLabel(const l10n::AppLocalizations& l10n, const QString& key);

class CompRunCard final : public platform::state::ConsumerWidget {
  Q_OBJECT
 public:
  explicit CompRunCard(CompetitionEntity competition, QWidget* parent = nullptr);
  // The keys of the buttons shown, in order.
  QStringList shownKeys() const;
  QString statusText() const;

 protected:
  void refresh(platform::state::WidgetRef& ref) override;

 private:
  void rebuild(bool organizer);
  CompetitionEntity comp_;
  QString shownKey_;
  QLabel* status_;
  QVBoxLayout* buttons_;
  QList<CompRunButton> shown_;
};

}  // namespace dorv::competitions
