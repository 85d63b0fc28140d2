// Duplicating a competition from its console: the dialog that asks for the copy's name (the
// source's name with " v2"), a progress dialog that cannot be closed while the boulders are
// copied, then the copy's own console with a note, or the failure's note where the user was.
//
//   co_await runDuplicateCompetition(this, *container, competition);
#pragma once

#include <QString>

#include <optional>

#include "features/competitions/domain/competition_entity.h"
#include "platform/async/task.h"

class QLabel;
class QWidget;

namespace dorv::l10n {
class AppLocalizations;
}
namespace dorv::platform::state {
class ProviderContainer;
}
namespace dorv::core {
class DorvTextField;
}

namespace dorv::competitions {

// The name the dialog starts with: the trimmed name and " v2", or the catalogue's default copy
// name and " v2" for a blank one.
QString compDuplicateDefaultName(const l10n::AppLocalizations& l10n, const QString& sourceName);
// "Copying the competition…", followed by " done/total" once the boulders are counted.
QString compDuplicateProgressText(const l10n::AppLocalizations& l10n, int done, int total);

// The dialog asking for the copy's name; it closes with the trimmed text, or with nothing.
class CompDuplicateNameDialog final : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kMaxNameLength = 100;
  explicit CompDuplicateNameDialog(const QString& initialName, QWidget* context, QWidget* parent = nullptr);
  core::DorvTextField* field() const { return field_; }
  void confirm();

 private:
  core::DorvTextField* field_;
  QLabel* counter_;
};

// Runs the whole flow; returns when it is over; never throws.
platform::async::Task<void> runDuplicateCompetition(QWidget* context, platform::state::ProviderContainer& container,
                                                    CompetitionEntity competition);

}  // namespace dorv::competitions
