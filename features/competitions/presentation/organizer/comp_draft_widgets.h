// What every organizer page shows of a competition: the visibility bar (visible in the walls
// overview or hidden; for a draft what it still lacks, with the way back into the wizard, and
// publishing, which ends the draft in one update) and the row with the plain climber password
// (hidden by default, shown and copied on request). The texts and providers they stand on are
// shared with the wizard and the host tools.
//
//   column->addWidget(new CompVisibilityBar(comp));
//   column->addWidget(new CompPasswordRow(comp.id));
#pragma once

#include <QList>
#include <QString>

#include <optional>

#include "features/competitions/domain/competition_entity.h"
#include "platform/async/lifetime_guard.h"
#include "platform/async/task.h"
#include "platform/state/consumer_widget.h"
#include "platform/state/provider.h"
#include "platform/state/stream_provider.h"

class QLabel;

namespace dorv::l10n {
class AppLocalizations;
}
namespace dorv::core {
class KeyTapDetector;
class MaterialIcon;
class DorvTextButton;
}  // namespace dorv::core
namespace dorv::platform::ui {
class Switch;
}

namespace dorv::competitions {

// The status of a competition that is not a draft: "Scheduled", "Running", "Finished", "Migrated".
QString compStatusLabel(const l10n::AppLocalizations& l10n, CompetitionStatus status);

// "Still missing: name, password, boulders (3/20)".
QString compMissingText(const l10n::AppLocalizations& l10n, const QList<CompMissing>& missing, int completeBoulders,
                        const CompetitionEntity& comp);

// The stored plain climber password; none when none is stored.
extern const platform::state::StreamProvider<std::optional<QString>>::family<QString> compPlainPasswordProvider;
// What a draft still lacks: none while the competition, its boulders or (for a draft) its password
// are not known yet; empty for a competition that is no draft.
extern const platform::state::Provider<std::optional<QList<CompMissing>>>::family<QString> compMissingProvider;

class CompVisibilityBar final : public platform::state::ConsumerWidget {
  Q_OBJECT
 public:
  explicit CompVisibilityBar(CompetitionEntity competition, QWidget* parent = nullptr);
  // The value the switch shows: the visibility being written, else the document's.
  bool shownVisible() const;
  bool isWriting() const { return pendingVisible_.has_value(); }

 protected:
  void refresh(platform::state::WidgetRef& ref) override;
  void paintEvent(QPaintEvent*) override;

 private:
  platform::async::Task<void> set(bool visible);
  QColor stateColour() const;

  CompetitionEntity comp_;
  std::optional<bool> pendingVisible_;
  core::MaterialIcon* icon_;
  QLabel* title_;
  QLabel* subtitle_;
  platform::ui::Switch* switch_;
  QWidget* missingRow_;
  QLabel* missing_;
  core::DorvTextButton* continue_;
  platform::async::LifetimeGuard lifetime_;
};

class CompPasswordRow final : public platform::state::ConsumerWidget {
  Q_OBJECT
 public:
  explicit CompPasswordRow(QString compId, QWidget* parent = nullptr);
  bool isShown() const { return shown_; }

 protected:
  void refresh(platform::state::WidgetRef& ref) override;

 private:
  QString compId_;
  bool shown_ = false;
  std::optional<QString> password_;
  QLabel* label_;
  core::KeyTapDetector* valueTap_;
  QLabel* value_;
  QWidget* eye_;
  core::MaterialIcon* eyeIcon_;
};

}  // namespace dorv::competitions
