// The chip in the live scoring screen's bar that shows how the climber's results are being saved
// (saved, saving, offline, an error) as an icon on a tint of its colour. A tap sends again and
// explains in a dialog how results are saved.
#pragma once

#include <QColor>
#include <QDateTime>
#include <QString>

#include "features/competitions/presentation/providers/scorecard_sync.h"
#include "platform/async/scheduler.h"
#include "platform/state/consumer_widget.h"

namespace dorv::platform::ui {
class Animation;
}

namespace dorv::competitions {

// The sync chip's four looks.
enum class SyncChipLook { saved, error, offline, saving };
// Saved when synchronised, the error when sending fails, offline once a change has waited more
// than 6 s on the device clock, else saving. Without a connection to the server nothing is on it
// for sure: a synchronised or loading scorecard shows offline too.
SyncChipLook syncChipLookOf(const ScorecardSyncState& state, const QDateTime& deviceNow, bool connected = true);

class SyncChip final : public platform::state::ConsumerWidget {
  Q_OBJECT
 public:
  explicit SyncChip(ClimberAttemptsArgs args, QWidget* parent = nullptr);
  SyncChipLook look() const { return look_; }

 protected:
  void refresh(platform::state::WidgetRef& ref) override;
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void tap();

  ClimberAttemptsArgs args_;
  SyncChipLook look_ = SyncChipLook::saving;
  platform::ui::Animation* blend_;
  QColor from_, target_;
  QColor colour_;
  QString icon_ = QStringLiteral("cloud_upload");
  platform::async::ScopedTimer ticker_;
};

}  // namespace dorv::competitions
