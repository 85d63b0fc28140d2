// The photos of a route or boulder being edited, with the holds marked on them: the stored photos
// the editor keeps (addresses), then the files added in this edit, in that combined order; the
// holds of all of them, each naming its photo by its place in that order; and the photo shown.
// The route forms, their crop and the competitions' boulder editor change it only through these
// operations, which keep the holds with their photos.
//
//   PhotoHolds photos{route.imageUrls, {}, route.points, 0};
//   photos.addPhotoFile(picked);                         // the new file is the last, current one
//   photos.replaceCurrentPoints(editorHolds);
//   photos.replaceByCrop(1, croppedFile, rect);          // a stored photo goes last with its holds
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include "features/routes/domain/climbing_route.h"
#include "features/routes/domain/photo_crop.h"

namespace dorv::routes::editor {

struct PhotoHolds {
  // A route has five photos at the most.
  static constexpr int kMaxPhotos = 5;

  QStringList existingUrls;
  QStringList newPhotos;
  QList<RoutePoint> points;
  int photoIndex = 0;

  int totalPhotos() const { return int(existingUrls.size() + newPhotos.size()); }
  bool full() const { return totalPhotos() >= kMaxPhotos; }
  // The photo at `index` of the combined order: a new file, or a stored address; none for the
  // other kind or outside.
  std::optional<QString> photoFileAt(int index) const;
  std::optional<QString> photoUrlAt(int index) const;

  // The holds of the current photo, in order.
  QList<RoutePoint> currentPoints() const;
  // The current photo's holds replaced by `current` (the others keep their order, these follow).
  void replaceCurrentPoints(const QList<RoutePoint>& current);
  // Appends a file unless it is empty or the photos are full (false then); `makeCurrent`: the new
  // photo becomes the current one.
  bool addPhotoFile(const QString& path, bool makeCurrent = true);
  // Removes the current photo with its holds; the holds of the photos after it move up one place,
  // and the next photo (or the last) becomes current.
  void removeCurrentPhoto();
  // Photo `index` replaced by `croppedPath`, its crop to `rect`: its holds are moved into the
  // rectangle. A new file keeps its place; a stored photo becomes a new file that goes last, its
  // holds follow it, those of the photos after it move up one place, and it becomes current.
  void replaceByCrop(int index, const QString& croppedPath, const CropRect& rect);
};

}  // namespace dorv::routes::editor
