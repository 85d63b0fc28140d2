/*
 * Keeps photos, holds and the current index consistent while photos are added, removed or cropped.
 * An index below the number of stored photos means a stored one, and the rest count on into the
 * new files, so a change to either list can shift the numbers the holds carry.
 */
#include "features/routes/domain/editor/photo_holds.h"

#include "features/routes/domain/route_form.h"

#include <algorithm>

namespace dorv::routes::editor {

// With two stored photos, index 3 is the new file at 1.
std::optional<QString> PhotoHolds::photoFileAt(int index) const {
  const int stored = int(existingUrls.size());
  if (index < stored || index - stored >= newPhotos.size()) return std::nullopt;
  return newPhotos[index - stored];
}

std::optional<QString> PhotoHolds::photoUrlAt(int index) const {
  if (index < 0 || index >= existingUrls.size()) return std::nullopt;
  return existingUrls[index];
}

QList<RoutePoint> PhotoHolds::currentPoints() const { return holdsOfPhoto(points, photoIndex); }

void PhotoHolds::replaceCurrentPoints(const QList<RoutePoint>& current) {
  points = replaceHoldsOfPhoto(points, photoIndex, current);
}

bool PhotoHolds::addPhotoFile(const QString& path, bool makeCurrent) {
  if (full() || path.isEmpty()) return false;
  newPhotos.append(path);
  if (makeCurrent) photoIndex = totalPhotos() - 1;
  return true;
}

void PhotoHolds::removeCurrentPhoto() {
  if (totalPhotos() == 0) return;
  const int i = std::clamp(photoIndex, 0, totalPhotos() - 1);
  if (i < existingUrls.size())
    existingUrls.removeAt(i);
  else
    newPhotos.removeAt(i - existingUrls.size());
  // Uses the index the photo had before removal, whereas the next line needs the total after it.
  points = pointsWithoutPhoto(points, i);
  photoIndex = photoIndexAfterRemoval(i, totalPhotos());
}

void PhotoHolds::replaceByCrop(int index, const QString& croppedPath, const CropRect& rect) {
  if (index < 0 || index >= totalPhotos()) return;
  // Must run before the renumbering below, while the holds still carry `index`.
  points = pointsAfterCrop(points, index, rect);
  const int stored = int(existingUrls.size());
  if (index >= stored) {
    newPhotos[index - stored] = croppedPath;
    return;
  }
  existingUrls.removeAt(index);
  newPhotos.append(croppedPath);
  const int last = totalPhotos() - 1;
  // Cropping photo 0 of four sends its holds to 3 and moves 1, 2, 3 to 0, 1, 2. The else keeps
  // holds just sent to the end from being shifted again.
  for (RoutePoint& p : points) {
    if (p.photoIndex == index)
      p.photoIndex = last;
    else if (p.photoIndex > index)
      --p.photoIndex;
  }
  photoIndex = last;
}

}  // namespace dorv::routes::editor
