/*
 * Path references turn storage operations into backend calls that carry the user's ID token, and
 * uploads run as detached coroutines. putData() and putFile() fill a shared UploadTask::State and
 * pass it to runUpload(), which sends chunks and publishes snapshots to the listeners. The
 * UploadTask handle only reads that state or sets its cancel flag, and State::finish() ends the
 * upload, closes the listeners and resumes whoever awaits result(). References and uploads keep a
 * plain pointer to their Storage, so the Storage must outlive them.
 */
#include "platform/storage/storage.h"

#include "platform/async/scheduler.h"
#include "platform/auth/auth_client.h"
#include "platform/backend/files/file_service.h"
#include "platform/backend/files/object_path.h"
#include "platform/storage/file_backend.h"

#include <QFile>
#include <QUrl>
#include <QUrlQuery>

#include <coroutine>
#include <vector>

namespace dorv::platform::storage {

namespace files = backend::files;
using async::Task;

namespace {

// The initialiser is positional, so its order must follow the fields of FullMetadata. The times
// arrive as milliseconds since the epoch and become UTC values: 1000 gives 1970-01-01 00:00:01
// UTC.
FullMetadata toFull(const files::ObjectMetadata& m) {
  return FullMetadata{m.bucket,
                      m.fullPath,
                      m.name,
                      m.size,
                      m.contentType,
                      m.cacheControl,
                      m.customMetadata,
                      QDateTime::fromMSecsSinceEpoch(m.timeCreatedMs, Qt::UTC),
                      QDateTime::fromMSecsSinceEpoch(m.updatedMs, Qt::UTC),
                      m.md5Hash};
}

// Requests get their token here, so that a failure of the auth client reaches callers as a
// StorageException. When there is no token the result is an empty string, not an error, and the
// backend call still goes ahead with it.
Task<QString> tokenOf(auth::AuthClient& auth) {
  try {
    const auto token = co_await auth.getIdToken();
    co_return token.value_or(QString());
  } catch (const auth::AuthException& e) {
    // A network failure keeps its own code, so callers can tell an unreachable service from a user
    // who is not signed in.
    if (e.code() == QLatin1String("network-request-failed"))
      throw StorageException(QStringLiteral("retry-limit-exceeded"), e.message());
    throw StorageException(QStringLiteral("unauthenticated"), e.message());
  }
}

}  // namespace

// --- upload tasks -----------------------------------------------------------------------------

struct UploadTask::State {
  // Not owned; runUpload() reaches the backend and the auth client through it.
  const Storage* storage = nullptr;
  QString path;
  files::UploadMetadata metadata;
  // The bytes come either from memory or from a file, read chunk by chunk.
  QByteArray data;
  // Null for putData(); runUpload() picks its source of bytes by this pointer.
  std::unique_ptr<QFile> file;
  TaskSnapshot snapshot;
  // Empty until beginUpload() has returned. A non-empty id tells runUpload() that the backend
  // holds an upload to let go of.
  QString uploadId;
  bool cancelRequested = false;
  // Set later than snapshot.state: a listener that asks for result() while finish() is still
  // reporting becomes a waiter and is resumed at the end of finish().
  bool ended = false;
  // Null after a success; otherwise rethrown to each caller of result().
  std::exception_ptr error;
  // Coroutines waiting in result(); resumed once when the upload ends.
  std::vector<std::coroutine_handle<>> waiters;
  std::vector<async::Sink<TaskSnapshot>> sinks;

  // Sends to a copy of the list, because a listener may subscribe or unsubscribe while it is being
  // called, which would invalidate the iteration.
  void emitSnapshot() {
    std::erase_if(sinks, [](const auto& s) { return !s.isActive(); });
    const auto copy = sinks;
    for (const auto& s : copy) s.add(snapshot);
  }
  // The state changes first, so a stream opened from a listener during this call closes at once
  // instead of joining. Listeners get the final snapshot, then the error if there is one, then the
  // close. `ended` and `error` must be set before the waiters resume, since UploadEnd reads the
  // error on resuming.
  void finish(TaskState state, std::exception_ptr error) {
    snapshot.state = state;
    emitSnapshot();
    const auto copy = sinks;
    sinks.clear();
    for (const auto& s : copy) {
      if (error) s.addError(error);
      s.close();
    }
    ended = true;
    this->error = error;
    // The list is emptied before the first resume, so no handle can be resumed twice.
    for (auto h : std::exchange(waiters, {})) h.resume();
  }
};

namespace {

// Resumes the upload on the next turn of the scheduler, so listeners see each chunk's progress
// and cancel() gets its chance between chunks. The timer resumes the upload itself: the
// completer-based sleepFor() ends in "co_return co_await T{...}", whose temporaries GCC 12
// destroys twice.
struct NextTurn {
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> handle) const {
    async::defaultScheduler().after(std::chrono::milliseconds(0), [handle] { handle.resume(); });
  }
  void await_resume() const noexcept {}
};

// The shared pointer is taken by value and lives in the coroutine frame, which keeps the state
// alive even when the caller drops its UploadTask.
Task<void> runUpload(std::shared_ptr<UploadTask::State> s) {
  FileBackend& service = s->storage->backend();
  QString token;
  std::exception_ptr failure;
  try {
    // One token serves the whole upload, including the cancelUpload() call at the end.
    token = co_await tokenOf(s->storage->auth());
    s->uploadId = co_await service.beginUpload(token, s->path, s->snapshot.totalBytes, s->metadata);
    s->emitSnapshot();
    // With 614400 bytes the chunks are 262144, 262144 and 90112. With no bytes the loop is skipped
    // and the object is finished empty.
    while (s->snapshot.bytesTransferred < s->snapshot.totalBytes) {
      co_await NextTurn{};
      if (s->cancelRequested) break;
      const qint64 n = std::min(UploadTask::kChunkSize, s->snapshot.totalBytes - s->snapshot.bytesTransferred);
      QByteArray chunk = s->file ? s->file->read(n) : s->data.mid(s->snapshot.bytesTransferred, n);
      // The total was fixed when the upload was created, so a short read means that the file has
      // shrunk or failed since then.
      if (chunk.size() != n)
        throw StorageException(QStringLiteral("unknown"), QStringLiteral("The file could not be read."));
      co_await service.appendUpload(token, s->uploadId, std::move(chunk));
      s->snapshot.bytesTransferred += n;
      s->emitSnapshot();
    }
    // Tested again after the loop, because a listener may cancel on the snapshot of the last
    // chunk, when the loop condition no longer lets the check inside run.
    if (!s->cancelRequested) {
      const files::ObjectMetadata metadata = co_await service.finishUpload(token, s->uploadId);
      s->snapshot.metadata = toFull(metadata);
      s->finish(TaskState::success, nullptr);
      co_return;
    }
  } catch (...) {
    failure = std::current_exception();
  }
  // A coroutine cannot wait inside a handler: the upload is let go of here.
  if (!s->uploadId.isEmpty()) co_await service.cancelUpload(token, s->uploadId);
  // A failure wins over a cancel request: the listeners then get the real error.
  if (failure)
    s->finish(TaskState::error, failure);
  else
    s->finish(TaskState::canceled, std::make_exception_ptr(StorageException(
                                       QStringLiteral("canceled"), QStringLiteral("The upload was cancelled."))));
}

}  // namespace

// The stream holds the state weakly, so an unused or forgotten stream does not keep the upload's
// bytes or file in memory.
async::Stream<TaskSnapshot> UploadTask::snapshotEvents() const {
  std::weak_ptr<State> weak = state_;
  return async::Stream<TaskSnapshot>::createBroadcast([weak](async::Sink<TaskSnapshot> sink) -> std::function<void()> {
    auto s = weak.lock();
    // After the end a new listener gets no snapshot, just the close; the outcome is then read from
    // snapshot() or result().
    if (!s || s->snapshot.state != TaskState::running) {
      sink.close();
      return {};
    }
    s->sinks.push_back(sink);
    return [weak, sink] {
      if (auto st = weak.lock()) std::erase_if(st->sinks, [&](const auto& o) { return o.sameAs(sink); });
    };
  });
}

namespace {
// Waits for the end of an upload (resumed by State::finish).
struct UploadEnd {
  std::shared_ptr<UploadTask::State> state;
  // An ended upload does not suspend the caller. Without this test the handle would join a list
  // that finish() has already emptied and never resume.
  bool await_ready() const noexcept { return state->ended; }
  void await_suspend(std::coroutine_handle<> handle) const { state->waiters.push_back(handle); }
  TaskSnapshot await_resume() const {
    if (state->error) std::rethrow_exception(state->error);
    return state->snapshot;
  }
};
}  // namespace

Task<TaskSnapshot> UploadTask::result() const {
  // A named awaiter: GCC 12 destroys the temporaries of "co_return co_await T{...}" twice.
  const UploadEnd end{state_};
  TaskSnapshot snapshot = co_await end;
  co_return snapshot;
}

const TaskSnapshot& UploadTask::snapshot() const { return state_->snapshot; }

// Only sets the flag; runUpload() acts on it at its next check and then reports the canceled
// state. A second call returns false.
bool UploadTask::cancel() const {
  if (state_->snapshot.state != TaskState::running || state_->cancelRequested) return false;
  state_->cancelRequested = true;
  return true;
}

// --- references -------------------------------------------------------------------------------

QString Reference::name() const { return path_.section(QLatin1Char('/'), -1); }
const QString& Reference::bucket() const { return storage_->bucket(); }

// "a/b/c" gives "a/b", "a" gives the root (an empty path), and the root gives nothing.
std::optional<Reference> Reference::parent() const {
  if (path_.isEmpty()) return std::nullopt;
  const qsizetype slash = path_.lastIndexOf(QLatin1Char('/'));
  return Reference(storage_, slash < 0 ? QString() : path_.left(slash));
}

// Joins without normalising: "users" and "a/b" give "users/a/b". The root adds no leading slash.
Reference Reference::child(const QString& path) const {
  return Reference(storage_, path_.isEmpty() ? path : path_ + QLatin1Char('/') + path);
}

// QByteArray shares its buffer implicitly, so keeping the data costs no copy, and later changes by
// the caller do not reach the upload. The state must be filled before detach(), since runUpload()
// works from it.
UploadTask Reference::putData(const QByteArray& data, const SettableMetadata& metadata) const {
  auto s = std::make_shared<UploadTask::State>();
  s->storage = storage_;
  s->path = path_;
  s->metadata = {metadata.contentType, metadata.cacheControl, metadata.customMetadata};
  s->data = data;
  s->snapshot.totalBytes = data.size();
  s->snapshot.fullPath = path_;
  async::detach(runUpload(s));
  return UploadTask(s);
}

// A file that cannot be opened is reported through the returned task rather than thrown here: the
// task has already ended, and its result() throws "invalid-argument".
UploadTask Reference::putFile(const QString& localFile, const SettableMetadata& metadata) const {
  auto s = std::make_shared<UploadTask::State>();
  s->storage = storage_;
  s->path = path_;
  s->metadata = {metadata.contentType, metadata.cacheControl, metadata.customMetadata};
  s->snapshot.fullPath = path_;
  s->file = std::make_unique<QFile>(localFile);
  if (!s->file->open(QIODevice::ReadOnly)) {
    s->file.reset();
    s->finish(TaskState::error, std::make_exception_ptr(StorageException(QStringLiteral("invalid-argument"),
                                                                         QStringLiteral("The file cannot be read."))));
    return UploadTask(s);
  }
  // Fixes the amount to send; bytes appended to the file later are not uploaded.
  s->snapshot.totalBytes = s->file->size();
  async::detach(runUpload(s));
  return UploadTask(s);
}

// The copy of the reference lives in the coroutine frame, so nothing after the first suspension
// touches `this`, which may be a temporary. The other coroutines of Reference do the same.
Task<QByteArray> Reference::getData(qint64 maxSize) const {
  const Reference self = *this;
  const QString token = co_await tokenOf(self.storage_->auth());
  QByteArray data = co_await self.storage_->backend().data(token, self.path_, maxSize);
  co_return data;
}

// The backend supplies only the download token; the URL itself is put together here from the
// current base URL, the bucket, the path and that token.
Task<QString> Reference::getDownloadURL() const {
  const Reference self = *this;
  const QString token = co_await tokenOf(self.storage_->auth());
  const QString download = co_await self.storage_->backend().downloadToken(token, self.path_);
  co_return files::downloadUrl(self.storage_->baseUrl(), self.bucket(), self.path_, download);
}

Task<FullMetadata> Reference::getMetadata() const {
  const Reference self = *this;
  const QString token = co_await tokenOf(self.storage_->auth());
  const files::ObjectMetadata metadata = co_await self.storage_->backend().metadata(token, self.path_);
  co_return toFull(metadata);
}

Task<void> Reference::deleteObject() const {
  const Reference self = *this;
  const QString token = co_await tokenOf(self.storage_->auth());
  co_await self.storage_->backend().remove(token, self.path_);
}

// The backend's entries are used as full paths from the root, not as names relative to this
// folder.
Task<ListResult> Reference::listAll() const {
  const Reference self = *this;
  const QString token = co_await tokenOf(self.storage_->auth());
  const files::ListResult listed = co_await self.storage_->backend().list(token, self.path_);
  ListResult out;
  for (const QString& p : listed.items) out.items.append(Reference(self.storage_, p));
  for (const QString& p : listed.prefixes) out.prefixes.append(Reference(self.storage_, p));
  co_return out;
}

// --- the storage ------------------------------------------------------------------------------

Storage::Storage(files::FileService& files, auth::AuthClient& auth, QString baseUrl)
    : Storage(std::make_shared<LocalFileBackend>(files, [baseUrl] { return baseUrl; }), auth) {}

Storage::Storage(files::FileService& files, auth::AuthClient& auth, std::function<QString()> baseUrl)
    : Storage(std::make_shared<LocalFileBackend>(files, std::move(baseUrl)), auth) {}

// The bucket is read from backend_, not from the parameter, which has been moved from by then.
// This relies on backend_ being declared before bucket_.
Storage::Storage(std::shared_ptr<FileBackend> backend, auth::AuthClient& auth)
    : backend_(std::move(backend)), auth_(auth), bucket_(backend_->bucket()) {}

Storage::~Storage() = default;

QString Storage::baseUrl() const { return backend_->baseUrl(); }

Reference Storage::ref(const QString& path) const { return Reference(this, path); }

// Strict parsing makes a malformed text an invalid QUrl instead of having Qt repair it.
Reference Storage::refFromURL(const QString& url) const {
  const auto parts = files::parseDownloadUrl(QUrl(url, QUrl::StrictMode));
  if (!parts || parts->bucket != bucket_)
    throw StorageException(QStringLiteral("invalid-url"),
                           QStringLiteral("The URL is not a download URL of this storage."));
  return Reference(this, parts->path);
}

QUrl Storage::currentAddressOf(const QUrl& url) const {
  const auto parts = files::parseDownloadUrl(url);
  if (!parts || parts->bucket != bucket_) return url;
  const QString base = baseUrl();
  // With no address known yet there is nothing to rebase onto, so the URL stays as it was.
  if (base.isEmpty()) return url;
  return files::rebaseDownloadUrl(url, QUrl(base));
}

}  // namespace dorv::platform::storage
