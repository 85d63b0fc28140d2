// Cropping the current photo of the edit route screen. A stored photo is never overwritten: its
// crop becomes a new local photo (uploaded by the save) at the end of the photos, and a backup
// draft remembers the original's URL and the rectangle, so that for 3 days after saving the photo
// can be cropped again from the whole original. A photo picked in this edit is simply replaced.
//
//   const EditCropResult done = co_await cropCurrentPhoto({.screen = this}, route_.photoBackups, photos());
//   if (done.outcome == EditCropOutcome::cropped) setPhotos(done.photos);
//
// The screen's state is handed in as a value and handed back changed in one step; a failure shows
// cropFailed as an error note and changes nothing.
#pragma once

#include "features/routes/domain/climbing_route.h"
#include "features/routes/domain/editor/photo_holds.h"
#include "features/routes/presentation/editor/photo_crop_screen.h"
#include "platform/async/task.h"

#include <QHash>
#include <QPointer>
#include <QStringList>

#include <functional>

namespace dorv::platform::device {
class Directories;
class HttpClient;
}  // namespace dorv::platform::device

namespace dorv::routes::editor {

// The edit form's photos with their holds (the stored ones still shown, then those added in this
// edit), and the backup drafts by file path.
struct EditCropPhotos : PhotoHolds {
  QHash<QString, PhotoBackupDraft> cropDrafts;

  // The drafts the save records: those whose file is still one of the new photos, in their order.
  QList<PhotoBackupDraft> draftsForSave() const;
  bool operator==(const EditCropPhotos&) const;
};

struct EditCropContext {
  // The edit screen: the crop screen opens over it, the failure note shows in it, and nothing
  // changes once it is gone.
  QPointer<QWidget> screen;
  // Downloads of stored photos; the application's network client when none is given.
  platform::device::HttpClient* http = nullptr;
  // Where cropped photos are written; the platform's folders when none are given.
  const platform::device::Directories* directories = nullptr;
  // The user's choice of rectangle; openPhotoCrop over `screen` when none is given.
  std::function<platform::async::Task<std::optional<CropRect>>(PhotoCropRequest)> chooseCrop;
  // The crop itself; cropPhotoJpeg with the route defaults when none is given.
  std::function<platform::async::Task<QByteArray>(QByteArray, CropRect)> crop;
};

enum class EditCropOutcome { unchanged, cropped, failed };

struct EditCropResult {
  EditCropOutcome outcome = EditCropOutcome::unchanged;
  EditCropPhotos photos;  // the state to show: the new one when cropped, else the one handed in
};

// Crops photo `photos.photoIndex`, restoring from the last unexpired backup of `backups` (a stored
// photo) or the photo's draft (one added in this edit) when its original can still be downloaded.
platform::async::Task<EditCropResult> cropCurrentPhoto(EditCropContext context, QList<PhotoBackupInfo> backups,
                                                       EditCropPhotos photos);

}  // namespace dorv::routes::editor
