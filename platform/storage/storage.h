// The file storage client: references by path, uploads with progress and cancel, downloads,
// download URLs in the cloud service's form, deletion and listing, against a file backend (the
// embedded backend's file service, or a backend server's over HTTP(S): file_backend.h). Every
// request carries the signed-in user's ID token.
//
//   Storage storage(files, auth, backendBaseUrl);
//   Reference ref = storage.ref("users/" + uid + "/avatar_1.jpg");
//   UploadTask task = ref.putData(jpeg, {"image/jpeg", "public, max-age=31536000, immutable"});
//   auto sub = task.snapshotEvents().listen([](const TaskSnapshot& s) { show(s.bytesTransferred, s.totalBytes); });
//   co_await task.result();
//   QString url = co_await ref.getDownloadURL();
#pragma once

#include <functional>

#include "platform/async/stream.h"
#include "platform/async/task.h"
#include "platform/storage/storage_types.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <memory>

namespace dorv::platform::backend::files {
class FileService;
}
namespace dorv::platform::auth {
class AuthClient;
}

namespace dorv::platform::storage {

class FileBackend;
class Storage;
class UploadTask;
struct ListResult;

class Reference {
 public:
  const QString& fullPath() const { return path_; }
  // The last segment of the path ("" for the root).
  QString name() const;
  const QString& bucket() const;
  std::optional<Reference> parent() const;
  Reference child(const QString& path) const;

  UploadTask putData(const QByteArray& data, const SettableMetadata& metadata = {}) const;
  UploadTask putFile(const QString& localFile, const SettableMetadata& metadata = {}) const;
  // Fails "download-size-exceeded" when the object is larger than maxSize.
  async::Task<QByteArray> getData(qint64 maxSize = 10 * 1024 * 1024) const;
  async::Task<QString> getDownloadURL() const;
  async::Task<FullMetadata> getMetadata() const;
  async::Task<void> deleteObject() const;
  // The objects and sub-folders directly in this folder.
  async::Task<ListResult> listAll() const;

  bool operator==(const Reference& other) const { return path_ == other.path_ && storage_ == other.storage_; }

 private:
  friend class Storage;
  Reference(const Storage* storage, QString path) : storage_(storage), path_(std::move(path)) {}
  const Storage* storage_;
  QString path_;
};

struct ListResult {
  QList<Reference> items;
  QList<Reference> prefixes;
};

struct TaskSnapshot {
  qint64 bytesTransferred = 0;
  qint64 totalBytes = 0;
  TaskState state = TaskState::running;
  QString fullPath;
  std::optional<FullMetadata> metadata;  // once the upload succeeded
};

// A running upload. It sends its bytes in chunks, one per event-loop turn of the scheduler, and
// reports a snapshot after each; cancel() stops it before the next chunk.
class UploadTask {
 public:
  static constexpr qint64 kChunkSize = 256 * 1024;

  // Progress snapshots (running, then a final success, canceled or error one). Broadcast.
  async::Stream<TaskSnapshot> snapshotEvents() const;
  // The final snapshot; throws StorageException (also "canceled") when the upload failed.
  async::Task<TaskSnapshot> result() const;
  const TaskSnapshot& snapshot() const;
  // False when the upload had already ended.
  bool cancel() const;

  struct State;

 private:
  friend class Reference;
  explicit UploadTask(std::shared_ptr<State> state) : state_(std::move(state)) {}
  std::shared_ptr<State> state_;
};

class Storage {
 public:
  // `baseUrl` is the backend web server's address, the host of download URLs.
  Storage(backend::files::FileService& files, auth::AuthClient& auth, QString baseUrl);
  // The address asked for when a download URL is first made or read, so that the web server
  // behind it need not listen before then.
  Storage(backend::files::FileService& files, auth::AuthClient& auth, std::function<QString()> baseUrl);
  // Over any file backend: the embedded service in process, or a backend server's over HTTP(S).
  Storage(std::shared_ptr<FileBackend> backend, auth::AuthClient& auth);
  ~Storage();

  Reference ref(const QString& path = {}) const;
  // The reference of a download URL of this storage's bucket, whatever address it names: URLs
  // stored by an earlier run name the web server of that run. "invalid-url" for any other URL.
  Reference refFromURL(const QString& url) const;
  // Where a download URL of this storage's bucket is loaded from now: the same URL on the current
  // address. Any other URL comes back unchanged.
  QUrl currentAddressOf(const QUrl& url) const;
  const QString& bucket() const { return bucket_; }

  FileBackend& backend() const { return *backend_; }
  auth::AuthClient& auth() const { return auth_; }
  // The address download URLs name (the web server of the backend); empty while a backend server
  // has not been reached yet.
  QString baseUrl() const;

 private:
  std::shared_ptr<FileBackend> backend_;
  auth::AuthClient& auth_;
  QString bucket_;
};

}  // namespace dorv::platform::storage
