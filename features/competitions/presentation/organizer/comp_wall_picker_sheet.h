// The sheets in which an organizer picks one of their own walls: the wizard's wall picker (the
// walls handed to it when it opens, "No walls found" when the search matches none) and the
// migration's target picker (the user's walls as `myWallsProvider` has them, under a title, "No
// walls" when none is listed). Both filter by the typed text within the wall names, ignoring case.
//
//   std::optional<walls::WallEntity> wall = co_await showMigrateWallPickerSheet(this);
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

#include "features/walls/domain/wall_entity.h"
#include "platform/async/task.h"
#include "platform/state/consumer_widget.h"

class QLabel;
class QVBoxLayout;

namespace dorv::core {
class DorvTextField;
}

namespace dorv::competitions {

// The walls whose name holds the query, both lower-cased; all for an empty query.
QList<walls::WallEntity> wallsMatching(const QList<walls::WallEntity>& walls, const QString& query);

class CompWallPickerSheet : public platform::state::ConsumerWidget {
  Q_OBJECT
 public:
  // `fixedWalls`: the walls to offer; none: the signed-in user's walls, followed live.
  CompWallPickerSheet(std::optional<QList<walls::WallEntity>> fixedWalls, bool titled, QWidget* parent = nullptr);
  QString query() const;
  // The ids of the rows shown, in order.
  const QStringList& shownIds() const { return shownIds_; }
  // The walls on offer, kept up to date while the sheet is open.
  std::shared_ptr<const QList<walls::WallEntity>> offered() const { return walls_; }

 protected:
  void refresh(platform::state::WidgetRef& ref) override;

 private:
  void rebuild();
  std::optional<QList<walls::WallEntity>> fixed_;
  bool titled_;
  std::shared_ptr<QList<walls::WallEntity>> walls_ = std::make_shared<QList<walls::WallEntity>>();
  core::DorvTextField* search_;
  QWidget* list_;
  QVBoxLayout* rows_;
  QStringList shownIds_;
};

// The wizard's picker: 75 % of the window high.
class WallPickerSheet final : public CompWallPickerSheet {
  Q_OBJECT
 public:
  explicit WallPickerSheet(QList<walls::WallEntity> walls, QWidget* parent = nullptr)
      : CompWallPickerSheet(std::move(walls), false, parent) {}
};

// The migration's picker: 70 % of the window high.
class MigrateWallPickerSheet final : public CompWallPickerSheet {
  Q_OBJECT
 public:
  explicit MigrateWallPickerSheet(QWidget* parent = nullptr) : CompWallPickerSheet(std::nullopt, true, parent) {}
};

platform::async::Task<std::optional<walls::WallEntity>> showWallPickerSheet(QWidget* context,
                                                                            QList<walls::WallEntity> walls);
platform::async::Task<std::optional<walls::WallEntity>> showMigrateWallPickerSheet(QWidget* context);

}  // namespace dorv::competitions
