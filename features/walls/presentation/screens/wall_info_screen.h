// The wall information page ("/walls/:wallId/info"): where the wall is (map card, address, a
// prompt to its owner to place it), the door to its climbers, its statistics, its routes map, its
// opening hours, the owner's tools, the actions to edit it, add photos, link its Google Maps place
// and report it, and who created it and when.
#pragma once

#include <QList>
#include <QString>

#include <optional>

#include "features/walls/domain/wall_entity.h"
#include "platform/async/lifetime_guard.h"
#include "platform/async/task.h"
#include "platform/docdb/value.h"
#include "platform/state/consumer_widget.h"
#include "platform/state/stream_provider.h"

class QLabel;
class QVBoxLayout;

namespace dorv::core {
class DorvSoftButton;
}

namespace dorv::walls {

// Lets the user place the wall on the map and stores the position.
platform::async::Task<void> pickAndSaveWallLocation(QWidget* context, WallEntity wall);

class WallInfoScreen final : public platform::state::ConsumerWidget {
  Q_OBJECT
 public:
  WallInfoScreen(QString wallId, std::optional<WallEntity> passed, QWidget* parent = nullptr);
  // The wall whose content is shown, if any.
  const std::optional<WallEntity>& shownWall() const { return shown_; }

 private:
  enum class Body { none, loading, notFound, error, content };
  void refresh(platform::state::WidgetRef& ref) override;
  void showBody(Body body, const std::optional<WallEntity>& wall, std::exception_ptr error = {});

  QString wallId_;
  std::optional<WallEntity> passed_;
  std::optional<WallEntity> shown_;
  Body body_ = Body::none;
  bool listed_ = false;  // the loaded list held the wall
  QVBoxLayout* layout_;
  QWidget* current_ = nullptr;
};

// The statistics card: routes the viewer is served, climbs, flashes, attempts and the average grade.
class WallStatsSection final : public platform::state::ConsumerWidget {
  Q_OBJECT
 public:
  explicit WallStatsSection(QString wallId, QWidget* parent = nullptr);
  QString valueText(int row) const;

 private:
  void refresh(platform::state::WidgetRef& ref) override;
  QString wallId_;
  QList<QLabel*> labels_;
  QList<QLabel*> values_;
};

// The add-photos button of a signed-in viewer: "Sending..." and inert while its upload runs.
class AddIndoorPhotoSoftButton final : public QWidget {
  Q_OBJECT
 public:
  explicit AddIndoorPhotoSoftButton(WallEntity wall, QWidget* parent = nullptr);
  ~AddIndoorPhotoSoftButton() override;
  bool isBusy() const { return busy_; }

 private:
  void apply();
  WallEntity wall_;
  bool busy_ = false;
  core::DorvSoftButton* button_;
  platform::async::LifetimeGuard lifetime_;
};

}  // namespace dorv::walls
