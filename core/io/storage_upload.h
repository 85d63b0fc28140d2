// Uploading a photo the user picked: downscaled to a JPEG of at most 1600 pixels on a worker, then
// stored with the one-year cache control.
//
//   UploadTask task = co_await StorageUpload::putPicked(storage.ref(path), picked.path, {}, onProgress);
//   co_await task.result();
//   const QString url = co_await storage.ref(path).getDownloadURL();
#pragma once

#include "platform/async/task.h"
#include "platform/storage/storage.h"

#include <functional>
#include <optional>

namespace dorv::core {

struct StorageUpload {
  StorageUpload() = delete;

  // Reads and re-encodes the picked file and starts its upload as "image/jpeg". A file that
  // cannot be read or decoded as an image is refused with a UserFacingException: the original
  // file (with whatever metadata it carries) never reaches the storage. `metadata` is kept for
  // callers of the older form; the JPEG's own metadata always applies. Progress events with a
  // known total size reach `onProgress` as fractions.
  static platform::async::Task<platform::storage::UploadTask> putPicked(
      platform::storage::Reference reference, QString pickedPath,
      std::optional<platform::storage::SettableMetadata> metadata = std::nullopt,
      std::function<void(double)> onProgress = {});

  // putPicked, waits for the upload to end and gives the stored file's download URL.
  static platform::async::Task<QString> putPickedForUrl(platform::storage::Reference reference, QString pickedPath,
                                                        std::function<void(double)> onProgress = {});

  // Passes the progress of a running upload to `onProgress` until it ends.
  static void forwardProgress(const platform::storage::UploadTask& task, std::function<void(double)> onProgress);
};

}  // namespace dorv::core
