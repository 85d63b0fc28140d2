/*
 * Carries one feedback message from local files to a stored document. Each photo is uploaded in
 * turn and leaves its URL and path in two parallel lists, which then go into the document's
 * fields. The document and the rate-limit stamp are committed together. Progress runs through the
 * photos' share up to 0.92, stands at 0.95 before the write and reaches 1 after the commit.
 */
#include "features/feedback/data/feedback_repository.h"

#include <stdexcept>

#include "core/analytics/analytics.h"
#include "core/constants/app_version.h"
#include "core/io/image_io.h"
#include "core/io/storage_upload.h"
#include "core/services/rate_limits.h"
#include "features/feedback/domain/feedback_rules.h"
#include "platform/docdb/client/database.h"
#include "platform/docdb/client/references.h"
#include "platform/docdb/client/write_batch.h"
#include "platform/storage/storage.h"

namespace dorv::feedback {

namespace docdb = platform::docdb;
using platform::async::Task;

// Both parameters are taken by value so that they live in the coroutine's frame across its
// suspensions. The lambdas below refer to that frame and must not be used after the coroutine
// ends.
Task<void> FeedbackRepository::send(FeedbackMessage message, std::function<void(double)> progress) {
  // Reports between the steps may throw (a cancelled job stops before its next write); those
  // forwarded from a running upload never do.
  const auto report = [&progress](double value) {
    if (progress) progress(value);
  };
  const auto reportQuietly = [&report](double value) {
    try {
      report(value);
    } catch (...) {
    }
  };
  // Progress is divided by the length of this shortened list, so surplus photos do not distort it.
  const QStringList photos = message.photos.mid(0, kFeedbackMaxPhotos);
  docdb::Array urls;
  docdb::Array paths;
  for (int i = 0; i < photos.size(); ++i) {
    // Tested inside the loop, so a message without photos never needs storage.
    if (!storage_) throw std::runtime_error("file storage is not available");
    const QString path = feedbackPhotoPath(message.uid, message.id, i);
    const platform::storage::Reference ref = storage_->ref(path);
    platform::storage::SettableMetadata metadata;
    metadata.contentType = QStringLiteral("image/jpeg");
    metadata.cacheControl = core::kImageCacheControl;
    const int count = int(photos.size());
    Task<platform::storage::UploadTask> starting = core::StorageUpload::putPicked(
        ref, photos.at(i), metadata,
        [&reportQuietly, i, count](double p) { reportQuietly(feedbackPhotoProgress(i, p, count)); });
    const platform::storage::UploadTask upload = co_await starting;
    Task<platform::storage::TaskSnapshot> uploading = upload.result();
    // The upload has to finish before the download address is requested, and a failed upload
    // throws here, before any document is written.
    co_await uploading;
    Task<QString> addressing = ref.getDownloadURL();
    urls.append(co_await addressing);
    paths.append(path);
    // With two photos this reports 0.46 after the first and 0.92 after the second. A cancelled job
    // can stop here, between two photos.
    report(feedbackPhotoProgress(i + 1, 0, count));
  }
  // The last point at which a cancelled job can stop without leaving a document.
  report(kFeedbackWritingProgress);

  docdb::Map fields{{QStringLiteral("uid"), message.uid}, {QStringLiteral("userName"), message.userName}};
  // The field is left out and not stored empty, because the backend's rules ask for at least one
  // character when it is present.
  if (!message.email.isEmpty()) fields.insert(QStringLiteral("email"), message.email);
  fields.insert(QStringLiteral("text"), message.text.trimmed());
  fields.insert(QStringLiteral("photoUrls"), urls);
  fields.insert(QStringLiteral("photoPaths"), paths);
  fields.insert(QStringLiteral("appVersion"), QString::fromLatin1(core::kAppVersion));
  fields.insert(QStringLiteral("platform"), QStringLiteral("windows"));
  fields.insert(QStringLiteral("createdAt"), docdb::Value::serverTimestamp());
  docdb::WriteBatch batch = db_.batch();
  // The document and the stamp must share one batch: the backend accepts the message only together
  // with its stamp.
  batch.set(db_.collection(QStringLiteral("feedback")).doc(message.id), fields);
  core::RateLimits::stamp(batch, db_, message.uid, core::RateLimitedAction::feedback);
  Task<void> committing = batch.commit();
  co_await committing;
  report(1.0);

  // Marked only after the commit, so a failed send does not start the waiting time on this side.
  core::RateLimits::markPerformed(core::RateLimitedAction::feedback);
  core::Analytics::instance().track(QStringLiteral("feedback_send"));
}

}  // namespace dorv::feedback
