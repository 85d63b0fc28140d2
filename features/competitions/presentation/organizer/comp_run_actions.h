// The actions an organizer runs on a competition from its console: continuing a draft in the
// wizard, starting (after a 3 s confirmation), pausing, resuming, stopping (3 s), reopening,
// migrating its boulders into one of their walls, duplicating and deleting (3 s). The competition
// document is the only state: nothing is shown on success but what the live document brings.
// One action of a competition runs at a time; a tap while one waits does nothing.
//
//   platform::async::detach(runCompAction(this, *container, comp, QStringLiteral("start")));
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>

#include "features/competitions/domain/competition_entity.h"
#include "platform/async/task.h"

class QWidget;

namespace dorv::l10n {
class AppLocalizations;
}
namespace dorv::platform::state {
class ProviderContainer;
}

namespace dorv::competitions {

// The keys runCompAction knows; any other does nothing.
inline const QStringList kCompActionKeys{
    QStringLiteral("continue_draft"), QStringLiteral("start"),     QStringLiteral("pause"),
    QStringLiteral("resume"),         QStringLiteral("stop"),      QStringLiteral("reopen"),
    QStringLiteral("migrate"),        QStringLiteral("duplicate"), QStringLiteral("delete")};

// Runs one action for the competition; returns when it and its dialogs are over; never throws.
platform::async::Task<void> runCompAction(QWidget* context, platform::state::ProviderContainer& container,
                                          CompetitionEntity competition, QString key);
// Whether an action of that competition is running.
bool compActionRunning(const QString& compId);

// The update that reopens a finished competition at `serverNow`: running again, no end, and
// overtime when its time limit had already passed (an earlier overtime stays).
Map compReopenFields(const CompetitionEntity& comp, const QDateTime& serverNow);
// The boulders a migration refuses: incomplete ones and those without a grade or a map position.
QList<CompetitionBoulder> bouldersLackingMigrationData(const QList<CompetitionBoulder>& boulders);

// The plain question: Cancel or Confirm; true only for Confirm.
platform::async::Task<bool> compConfirm(QWidget* context, std::function<QString(const l10n::AppLocalizations&)> title,
                                        std::function<QString(const l10n::AppLocalizations&)> message);

}  // namespace dorv::competitions
