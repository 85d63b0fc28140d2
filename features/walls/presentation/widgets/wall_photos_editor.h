// The photos of the wall forms and of an existing wall: the photo strip of the create and edit
// forms (WallPhotosEditor, which only reports what the user asked for; the form owns the list),
// the gallery pick through the platform's image picker, and the upload with which any signed-in
// climber adds photos to a wall from its information page.
//
//   const QStringList files = co_await pickWallPhotoFiles(this, 10 - photos.size());
//   const bool added = co_await pickAndUploadWallPhotos(this, wall, [this](bool busy) { ... });
#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "features/walls/domain/wall_entity.h"
#include "features/walls/domain/wall_forms.h"
#include "platform/async/task.h"

class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace dorv::platform::state {
class ProviderContainer;
}

namespace dorv::walls {

// The walls whose photo upload runs, for the whole process: one upload per wall at a time, from
// any page of it.
QSet<QString>& activeWallPhotoUploads();

// The pick options of wall photos: at most 1800 x 1800 at JPEG quality 78.
inline constexpr int kWallPhotoMaxSide = 1800;
inline constexpr int kWallPhotoQuality = 78;

// Asks for at most `maxCount` photos from the gallery (a sheet with the one source first); the
// picked files in the picker's order, empty when nothing was picked. Never fails: a failing
// picker shows its error in a note, and files that hold no readable photo (empty, cut, not a
// picture) are left out with a note that names them.
platform::async::Task<QStringList> pickWallPhotoFiles(QWidget* context, int maxCount);

// One image for a wall map: through the one-source sheet first (`viaSheet`) or straight from the
// picker, at most `maxSide` pixels on a side at `quality`; none when nothing was picked. A failing
// picker shows its error in a note.
platform::async::Task<std::optional<QString>> pickWallMapImage(QWidget* context, bool viaSheet, int maxSide,
                                                               int quality);

// Adds photos to an existing wall; true when some were added. `busy` hears true when the upload
// starts and false when it has ended.
platform::async::Task<bool> pickAndUploadWallPhotos(QWidget* context, WallEntity wall, std::function<void(bool)> busy);

// Asks every photo lookup of the wall's place again (after its photos or place changed).
void invalidateWallPlacePhotos(platform::state::ProviderContainer& container, const WallEntity& wall);

class WallPhotosEditor final : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kStripHeight = 156;
  static constexpr int kTileWidth = 136;
  static constexpr int kAddTileWidth = 112;
  static constexpr int kEmptyHeight = 180;
  static constexpr int kGap = 10;

  struct Actions {
    std::function<void()> onAdd;
    std::function<void(int)> onRemove;
    std::function<void(int)> onMakeCover;
  };

  WallPhotosEditor(std::function<QString()> title, Actions actions, int maxPhotos = kWallMaxPhotos,
                   QWidget* parent = nullptr);
  void setPhotos(QList<WallPhotoDraft> photos);
  const QList<WallPhotoDraft>& photos() const { return photos_; }

 private:
  void rebuild();
  void applyTexts();

  std::function<QString()> title_;
  Actions actions_;
  int maxPhotos_;
  QList<WallPhotoDraft> photos_;
  QLabel* heading_;
  QLabel* counter_;
  QVBoxLayout* body_;
  QWidget* content_ = nullptr;
  QLabel* hint_;
};

}  // namespace dorv::walls
