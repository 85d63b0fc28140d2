#include "features/routes/presentation/editor/edit_photo_crops.h"

#include "core/io/download.h"
#include "core/io/image_io.h"
#include "core/localization/app_localizations_x.h"
#include "core/widgets/dorv_note.h"
#include "features/routes/domain/editor/photo_cropper.h"
#include "features/routes/domain/photo_crop.h"
#include "l10n/app_localizations.h"
#include "platform/async/scheduler.h"
#include "platform/async/worker.h"
#include "platform/device/directories.h"
#include "platform/device/http_client.h"

#include <QFile>

#include <memory>

namespace dorv::routes::editor {

namespace async = platform::async;

namespace {

async::Task<QByteArray> download(platform::device::HttpClient* http, const QString& url) {
  std::unique_ptr<platform::device::NetworkHttpClient> network;
  if (!http) {
    network = std::make_unique<platform::device::NetworkHttpClient>();
    http = network.get();
  }
  async::Task<QByteArray> downloading = core::downloadBytes(*http, QUrl(url));
  QByteArray bytes = co_await downloading;
  co_return bytes;
}

async::Task<QByteArray> readLocalFile(QString path) {
  async::Task<QByteArray> reading = async::runOnWorker([path = std::move(path)] {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
      throw std::runtime_error(("cannot read " + path + ": " + file.errorString()).toStdString());
    return file.readAll();
  });
  QByteArray bytes = co_await reading;
  co_return bytes;
}

QString writeCropped(const QByteArray& jpeg, const platform::device::Directories* directories) {
  if (directories) return core::fileFromBytes(jpeg, *directories);
  const platform::device::SystemDirectories system;
  return core::fileFromBytes(jpeg, system);
}

void removeReplaced(const QString& file, const platform::device::Directories* directories) {
  if (directories) {
    platform::device::removeTemporaryFile(*directories, file);
    return;
  }
  const platform::device::SystemDirectories system;
  platform::device::removeTemporaryFile(system, file);
}

// Where a restore starts from: the original's URL, its rectangle and the backup's end (0: none).
struct Backup {
  QString url;
  CropRect rect;
  qint64 until = 0;
};

}  // namespace

QList<PhotoBackupDraft> EditCropPhotos::draftsForSave() const {
  QList<PhotoBackupDraft> drafts;
  for (const QString& path : newPhotos)
    if (const auto it = cropDrafts.constFind(path); it != cropDrafts.constEnd()) drafts.append(*it);
  return drafts;
}

bool EditCropPhotos::operator==(const EditCropPhotos& o) const {
  if (existingUrls != o.existingUrls || newPhotos != o.newPhotos || photoIndex != o.photoIndex ||
      cropDrafts.keys() != o.cropDrafts.keys() || points.size() != o.points.size())
    return false;
  for (qsizetype i = 0; i < points.size(); ++i) {
    const RoutePoint &a = points[i], &b = o.points[i];
    if (a.x != b.x || a.y != b.y || a.type != b.type || a.size != b.size || a.photoIndex != b.photoIndex ||
        a.outline != b.outline)
      return false;
  }
  for (auto it = cropDrafts.constBegin(); it != cropDrafts.constEnd(); ++it) {
    const PhotoBackupDraft &a = it.value(), &b = o.cropDrafts.value(it.key());
    if (a.url != b.url || a.croppedPath != b.croppedPath || a.rect != b.rect || a.until != b.until) return false;
  }
  return true;
}

async::Task<EditCropResult> cropCurrentPhoto(EditCropContext context, QList<PhotoBackupInfo> backups,
                                             EditCropPhotos photos) {
  const EditCropResult unchanged{EditCropOutcome::unchanged, photos};
  const qsizetype stored = photos.existingUrls.size();
  const qsizetype total = stored + photos.newPhotos.size();
  const int i = photos.photoIndex;
  if (total == 0 || i < 0 || i >= total) co_return unchanged;
  const bool isStored = i < stored;
  const QString current = isStored ? photos.existingUrls[i] : photos.newPhotos[i - stored];

  // 1. The backup to restore from. Stored rectangles may hold any numbers: each is normalised
  // before a crop, a hold mapping or a comparison relies on it.
  std::optional<Backup> backup;
  if (isStored) {
    const qint64 now = async::defaultScheduler().now().toMSecsSinceEpoch();
    for (const PhotoBackupInfo& info : backups)
      if (info.cropped == current && info.until > now) backup = Backup{info.url, info.rect.normalized(), info.until};
  } else if (const auto it = photos.cropDrafts.constFind(current); it != photos.cropDrafts.constEnd()) {
    backup = Backup{it->url, it->rect.normalized(), it->until};
  }

  try {
    // 2.-4. The original when it can still be had, else the photo as it is now.
    std::optional<QByteArray> original;
    if (backup) {
      try {
        async::Task<QByteArray> downloading = download(context.http, backup->url);
        original = co_await downloading;
      } catch (...) {
        // The original is gone (or out of reach): the crop goes on from the current photo.
      }
      if (!context.screen) co_return unchanged;
    }
    const bool restoring = original.has_value();
    QByteArray bytes;
    if (restoring) {
      bytes = std::move(*original);
    } else {
      async::Task<QByteArray> fetching = isStored ? download(context.http, current) : readLocalFile(current);
      bytes = co_await fetching;
    }
    if (!context.screen) co_return unchanged;

    // 5.-7. The user's choice, over the holds in the frame of the bytes shown.
    const QList<RoutePoint> shownHolds = restoring ? pointsToOriginal(photos.points, i, backup->rect) : photos.points;
    PhotoCropRequest request{bytes, shownHolds, restoring ? std::optional(backup->rect) : std::nullopt, std::nullopt,
                             i};
    if (restoring || isStored) request.note = core::l10nOf(context.screen).cropInfoKept();
    async::Task<std::optional<CropRect>> choosing =
        context.chooseCrop ? context.chooseCrop(std::move(request)) : openPhotoCrop(context.screen, std::move(request));
    const std::optional<CropRect> chosen = co_await choosing;
    if (!chosen || !context.screen) co_return unchanged;
    if (!restoring && chosen->coversWholePhoto()) co_return unchanged;
    if (restoring && *chosen == backup->rect) co_return unchanged;

    // 8. The cropped photo as a new local file.
    async::Task<QByteArray> cropping = context.crop ? context.crop(bytes, *chosen) : cropPhotoJpeg(bytes, *chosen);
    const QByteArray jpeg = co_await cropping;
    const QString path = writeCropped(jpeg, context.directories);
    if (!context.screen) co_return unchanged;

    // 9. The new state, in one step.
    EditCropPhotos next = photos;
    next.points = shownHolds;
    next.replaceByCrop(i, path, *chosen);
    std::optional<PhotoBackupDraft> draft;
    if (restoring)
      draft = PhotoBackupDraft{backup->url, path, *chosen, backup->until};
    else if (isStored)
      draft = PhotoBackupDraft{current, path, *chosen, 0};
    if (isStored) {
      next.cropDrafts.insert(path, *draft);
    } else {
      // The photo it replaces is needed no more: a temporary copy goes now, not at the end of the run.
      removeReplaced(current, context.directories);
      next.cropDrafts.remove(current);
      if (draft) next.cropDrafts.insert(path, *draft);
    }
    co_return EditCropResult{EditCropOutcome::cropped, std::move(next)};
  } catch (...) {
    // 10. Anything else that failed: the photo, its holds and drafts stay as they were.
  }
  if (context.screen) core::showDorvNote(context.screen, core::l10nOf(context.screen).cropFailed(), {.error = true});
  co_return EditCropResult{EditCropOutcome::failed, photos};
}

}  // namespace dorv::routes::editor
