// The page on which an existing wall's details are changed ("/walls/:wallId/edit"): photos, name,
// place name, position, country, the link to its Google Maps place (for its creator and the owner
// accounts), description, opening hours and the wall-map photo, and the e-mail that reports a
// replaced spray wall. Saving uploads the new photos itself, writes the wall and goes back;
// leaving with unsaved changes asks first.
#pragma once

#include <QMap>
#include <QString>

#include <optional>

#include "core/io/photo_picker.h"
#include "features/walls/domain/wall_forms.h"
#include "platform/async/lifetime_guard.h"
#include "platform/async/task.h"
#include "platform/state/consumer_widget.h"

class QLabel;
class QVBoxLayout;

namespace dorv::core {
class CircularProgressIndicator;
class DorvButton;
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

// The address the spray-wall report goes to: the product's contact address.
QString wallReportMailAddress();

class EditWallScreen final : public platform::state::ConsumerWidget {
  Q_OBJECT
 public:
  explicit EditWallScreen(WallEntity wall, QWidget* parent = nullptr);
  ~EditWallScreen() override;

  platform::async::Task<void> save();
  bool isDirty() const;
  bool photosAreDirty() const;
  bool isSaving() const { return saving_; }
  bool isSearching() const { return searching_; }
  bool mayManagePlace() const { return mayPlace_; }
  bool mayManageMap() const { return mayMap_; }
  platform::async::Task<void> pickWallPhotos();
  void removePhotoAt(int index);
  void makeCoverAt(int index);
  platform::async::Task<void> pickMapImage();
  void clearMap();
  platform::async::Task<void> autoFindGooglePlace();
  platform::async::Task<void> reportSpraywallChanged();
  const QList<WallPhotoDraft>& photos() const { return form_.photos; }
  const WallEntity& wall() const { return wall_; }
  core::LeaveGuard* leaveGuard() const { return guard_; }

 private:
  QWidget* buildPlaceBox();
  void addSpraywallReport(QVBoxLayout* column);
  void refresh(platform::state::WidgetRef& ref) override;
  EditWallForm formNow() const;
  void rebuildMapSection();
  void setSaving(bool saving);
  void setSearching(bool searching);

  WallEntity wall_;
  EditWallForm form_;
  std::optional<QString> mapFile_;
  // The picker's copies of the photos and map picked here, removed when the form closes.
  core::PickedCopies picked_;
  bool mapRemoved_ = false;
  bool saving_ = false;
  bool searching_ = false;
  bool mayPlace_ = false;
  bool mayMap_ = false;
  bool permissionsKnown_ = false;
  core::LeaveGuard* guard_;
  WallPhotosEditor* photosEditor_;
  core::DorvFormField* nameField_;
  core::DorvTextField* name_;
  core::DorvTextField* location_;
  map::LocationFormField* position_;
  core::DorvTextField* country_;
  QWidget* placeBox_;
  core::DorvTextField* placeLink_;
  QWidget* placeSearch_;
  core::CircularProgressIndicator* placeBusy_;
  core::DorvButton* placeFind_;
  core::DorvTextArea* description_;
  QMap<QString, core::DorvTextField*> days_;
  QVBoxLayout* mapSlot_;
  QWidget* mapSection_ = nullptr;
  core::GradientButton* saveButton_;
  platform::async::LifetimeGuard lifetime_;
};

}  // namespace dorv::walls
