/*
 * Turns a picked file into JPEG bytes on a worker and uploads those bytes. putPicked returns once
 * the upload is started, so its caller still has to await the task's result to learn how it ended;
 * putPickedForUrl does that and then asks for the URL. Progress runs beside this, over a
 * subscription that a detached coroutine holds until the task ends.
 */
#include "core/io/storage_upload.h"

#include "core/io/image_io.h"
#include "core/localization/app_localizations_x.h"
#include "core/utils/user_facing_exception.h"
#include "l10n/app_localizations.h"
#include "platform/async/worker.h"

#include <QFile>

namespace dorv::core {

namespace async = platform::async;
namespace storage = platform::storage;

namespace {

QByteArray readAndDownscale(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) throw ImageDecodeError(file.errorString().toStdString());
  return downscaleToJpegNow(file.readAll());
}

// Takes both arguments by value: they live in the coroutine's frame after forwardProgress has
// returned, which keeps the subscription alive until the cancel below.
async::Task<void> endForwarding(storage::UploadTask task, std::shared_ptr<async::Subscription> subscription) {
  try {
    co_await task.result();
  } catch (...) {
    // The caller awaits the task itself and sees its error there.
  }
  subscription->cancel();
}

}  // namespace

platform::async::Task<QString> StorageUpload::putPickedForUrl(storage::Reference reference, QString pickedPath,
                                                              std::function<void(double)> onProgress) {
  platform::async::Task<storage::UploadTask> starting =
      putPicked(reference, pickedPath, std::nullopt, std::move(onProgress));
  const storage::UploadTask upload = co_await starting;
  platform::async::Task<storage::TaskSnapshot> uploading = upload.result();
  // A failed upload throws here, so the URL is asked for only once the file is stored.
  co_await uploading;
  platform::async::Task<QString> url = reference.getDownloadURL();
  co_return co_await url;
}

void StorageUpload::forwardProgress(const storage::UploadTask& task, std::function<void(double)> onProgress) {
  if (!onProgress) return;
  auto subscription = std::make_shared<async::Subscription>(task.snapshotEvents().listen(
      [onProgress](const storage::TaskSnapshot& snapshot) {
        // An unknown or zero total makes no call, which also avoids a division by zero; 512 of
        // 2048 bytes is passed on as 0.25.
        if (snapshot.totalBytes > 0) onProgress(double(snapshot.bytesTransferred) / double(snapshot.totalBytes));
      },
      [](std::exception_ptr) {}));
  async::detach(endForwarding(task, subscription));
}

async::Task<storage::UploadTask> StorageUpload::putPicked(storage::Reference reference, QString pickedPath,
                                                          std::optional<storage::SettableMetadata> metadata,
                                                          std::function<void(double)> onProgress) {
  Q_UNUSED(metadata);
  std::optional<QByteArray> jpeg;
  try {
    auto work = [pickedPath] { return readAndDownscale(pickedPath); };
    async::Task<QByteArray> encoding = async::runOnWorker(std::move(work));
    jpeg.emplace(co_await encoding);
  } catch (const std::exception&) {
  }
  // A file that cannot be opened and one that cannot be decoded both leave `jpeg` empty and end in
  // this one message. There is no widget here, so the text comes from the program's current
  // strings.
  if (!jpeg) throw UserFacingException(l10nOf(nullptr).photoUnreadable());
  storage::SettableMetadata jpegMetadata;
  jpegMetadata.contentType = QStringLiteral("image/jpeg");
  jpegMetadata.cacheControl = kImageCacheControl;
  storage::UploadTask task = reference.putData(*jpeg, jpegMetadata);
  forwardProgress(task, std::move(onProgress));
  co_return task;
}

}  // namespace dorv::core
