// The widgets of outdoor areas: the sector list editor of the creation form, the sector picker of
// the route forms and the heading of the outdoor section of the walls list. The outdoor feature
// is switched off in this build, so only the sector picker ever shows (for a wall with sectors).
#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "features/walls/domain/wall_entity.h"
#include "platform/async/lifetime_guard.h"

class QLineEdit;

namespace dorv::core {
class DorvSelectField;
class DorvFormField;
}  // namespace dorv::core

namespace dorv::outdoor {

// The sectors with a new one named `name` (trimmed) appended, its id the slug of the name made
// unique with "-2", "-3", ...; none when the name is empty or a sector of that name (any case)
// exists.
std::optional<QList<walls::WallSector>> withAddedSector(const QList<walls::WallSector>& sectors, const QString& name);

class SectorsEditor final : public QWidget {
  Q_OBJECT
 public:
  SectorsEditor(QList<walls::WallSector> sectors, std::function<void(QList<walls::WallSector>)> onChanged,
                QWidget* parent = nullptr);
  void setSectors(QList<walls::WallSector> sectors);
  void add();
  void remove(const QString& sectorId);
  // The count of routes in a sector for the removal question: always 0 in this build.
  static int routesInSector(const QString& sectorId);

 private:
  void rebuildChips();
  QList<walls::WallSector> sectors_;
  std::function<void(QList<walls::WallSector>)> onChanged_;
  QLineEdit* field_;
  QWidget* chips_;
  platform::async::LifetimeGuard lifetime_;
};

class SectorDropdown final : public QWidget {
  Q_OBJECT
 public:
  SectorDropdown(QList<walls::WallSector> sectors, std::optional<QString> selectedId,
                 std::function<void(std::optional<walls::WallSector>)> onChanged, QWidget* parent = nullptr);
  std::optional<QString> selectedId() const;
  core::DorvSelectField* field() const { return field_; }

 private:
  QList<walls::WallSector> sectors_;
  std::function<void(std::optional<walls::WallSector>)> onChanged_;
  core::DorvSelectField* field_ = nullptr;
};

class OutdoorSectionHeader final : public QWidget {
  Q_OBJECT
 public:
  explicit OutdoorSectionHeader(int count, QWidget* parent = nullptr);
};

}  // namespace dorv::outdoor
