// The page on which a signed-in climber adds a wall ("/walls/create"): photos, name, place name,
// position on the map, country, description, whether it starts hidden, a wall-map photo and the
// opening hours. Saving checks the weekly wall limit and creates the wall through the repository;
// leaving with unsaved input asks first.
#pragma once

#include <QMap>
#include <QString>
#include <QWidget>

#include <optional>

#include "core/io/photo_picker.h"
#include "features/walls/domain/wall_forms.h"
#include "platform/async/lifetime_guard.h"
#include "platform/async/task.h"

class QVBoxLayout;

namespace dorv::core {
class DorvFormField;
class DorvTextArea;
class DorvTextField;
class GradientButton;
class LeaveGuard;
}  // namespace dorv::core
namespace dorv::map {
class LocationFormField;
}

namespace dorv::walls {

class WallPhotosEditor;
namespace internal {
class WallMapBox;
}

class CreateWallScreen final : public QWidget {
  Q_OBJECT
 public:
  explicit CreateWallScreen(QWidget* parent = nullptr);
  ~CreateWallScreen() override;

  // Validates, checks the weekly limit and creates the wall; closes the page on success.
  platform::async::Task<void> save();
  bool isDirty() const;
  bool isSaving() const { return saving_; }
  platform::async::Task<void> pickWallPhotos();
  void removePhotoAt(int index);
  void makeCoverAt(int index);
  platform::async::Task<void> pickMapImage();
  void clearMapImage();
  const QList<WallPhotoDraft>& photos() const { return form_.photos; }
  const std::optional<QString>& mapFile() const { return mapFile_; }
  core::LeaveGuard* leaveGuard() const { return guard_; }

 private:
  CreateWallForm formNow() const;
  void photosChanged();
  void rebuildHideTile();
  void setSaving(bool saving);

  CreateWallForm form_;
  std::optional<QString> mapFile_;
  // The picker's copies of the photos and map picked here, removed when the form closes.
  core::PickedCopies picked_;
  bool saving_ = false;
  core::LeaveGuard* guard_;
  WallPhotosEditor* photosEditor_;
  core::DorvFormField* nameField_;
  core::DorvTextField* name_;
  core::DorvTextField* location_;
  map::LocationFormField* position_;
  core::DorvTextField* country_;
  core::DorvTextArea* description_;
  QVBoxLayout* hideSlot_;
  QWidget* hideTile_ = nullptr;
  internal::WallMapBox* mapBox_;
  QMap<QString, core::DorvTextField*> days_;
  core::GradientButton* create_;
  platform::async::LifetimeGuard lifetime_;
};

}  // namespace dorv::walls
