// The embedded backend's file storage: objects with metadata (the uploader's uid among it) in
// `folder`/files.sqlite (or in the database several server processes share, Options::store), their
// bytes in `folder`/objects/ (or below Options::contents, a folder those processes share) under
// random names (an object path never becomes a file path), and resumable uploads that the client
// feeds chunk by chunk so it can report progress and cancel. An upload's part file is locked for as
// long as its upload is open, so that a service starting on a shared folder drops only the parts
// that no running service holds. Every request carries the caller's ID token, verified by the account
// service, and passes the storage rules; rules that read documents of the database are run through
// the document access the program gives (on the document store's thread: this service never
// touches the store itself).
#pragma once

#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>

#include "platform/backend/files/storage_rules.h"

class QObject;

namespace dorv::platform::backend {
class SqlEngine;
}  // namespace dorv::platform::backend

namespace dorv::platform::backend::accounts {
class AccountService;
}  // namespace dorv::platform::backend::accounts

namespace dorv::platform::backend::files {

// A refused storage request; codes as the storage service names them ("object-not-found",
// "unauthorized", "unauthenticated", "invalid-argument", "bucket-not-found",
// "download-size-exceeded", "canceled").
class StorageServerError : public std::runtime_error {
 public:
  StorageServerError(QString code, const QString& message)
      : std::runtime_error(message.toStdString()), code_(std::move(code)) {}
  const QString& code() const { return code_; }

 private:
  QString code_;
};

// What the uploader sets.
struct UploadMetadata {
  QString contentType;
  QString cacheControl;
  QMap<QString, QString> customMetadata;
};

struct ObjectMetadata {
  QString bucket;
  QString fullPath;
  QString name;
  qint64 size = 0;
  QString contentType;
  QString cacheControl;
  QMap<QString, QString> customMetadata;
  qint64 timeCreatedMs = 0;
  qint64 updatedMs = 0;
  QString md5Hash;  // base64, as the cloud service gives it
};

struct ListResult {
  QStringList items;     // full paths of the objects directly in the folder
  QStringList prefixes;  // full paths of its direct sub-folders
};

// An object as the download endpoint serves it.
struct Download {
  QString filePath;  // the bytes on disk
  QString contentType;
  QString cacheControl;
  qint64 size = 0;
};

// The largest upload accepted: a photo from any camera fits, with room to spare.
inline constexpr qint64 kMaxUploadSize = 20 * 1024 * 1024;
// How many uploads one account may have begun and not yet finished or cancelled.
inline constexpr qsizetype kMaxOpenUploadsPerAccount = 16;

class FileService {
 public:
  // What an upload announced, for the rules.
  struct UploadFacts {
    qint64 size = 0;
    QString contentType;
  };

  struct Options {
    // Where the index of the objects is instead of `folder`/files.sqlite: a libpq connection URI
    // ("postgresql://...") of the database that several server processes share, so that each of
    // them serves the objects any of them stored.
    QString store;
    // Where the objects' bytes and the open uploads' parts are (objects/, uploads/) instead of
    // `folder`: with a shared index, a folder every process reaches (a network file system).
    QString contents;
  };

  // `rules` judge every write and delete; the program hands the ones its features registered.
  FileService(const QString& folder, QString bucket, accounts::AccountService& accounts,
              StorageRules rules = StorageRules::defaults(), Options options = {});
  ~FileService();
  FileService(const FileService&) = delete;
  FileService& operator=(const FileService&) = delete;

  const QString& bucket() const { return bucket_; }
  // How storage rules read documents; until it is set (and after it is cleared), a rule that reads
  // one refuses. The access must stay valid while it is set.
  void setDocumentAccess(DocumentAccess access);

  // Resumable upload: begin checks the rules, the metadata and the account's open uploads, append
  // adds the next bytes, finish judges the rules again and stores the object (replacing an older
  // one at the path) in one transaction. `idToken` may be empty
  // (signed out), which the rules then refuse.
  QString beginUpload(const QString& idToken, const QString& bucket, const QString& path, qint64 totalSize,
                      const UploadMetadata& metadata);
  void appendUpload(const QString& uploadId, const QByteArray& chunk);
  ObjectMetadata finishUpload(const QString& uploadId);
  void cancelUpload(const QString& uploadId);

  ObjectMetadata metadata(const QString& idToken, const QString& bucket, const QString& path) const;
  QByteArray data(const QString& idToken, const QString& bucket, const QString& path, qint64 maxSize) const;
  void remove(const QString& idToken, const QString& bucket, const QString& path);
  ListResult list(const QString& idToken, const QString& bucket, const QString& folder) const;
  // The object's download token, for a download URL; made on first request.
  QString downloadToken(const QString& idToken, const QString& bucket, const QString& path);

  // For the web server: the object when `token` is its download token, else none. Below a folder
  // whose downloads are guarded the read rules judge the caller of `idToken` (empty: signed out)
  // too: "unauthorized" when they refuse, "unauthenticated" for an ID token that is not valid.
  std::optional<Download> download(const QString& bucket, const QString& path, const QString& token,
                                   const QString& idToken = {}) const;

  // Removes the objects at `paths` and every object below each of `folders` with the backend's own
  // rights (no token, no rules), for the backend's triggers once the documents they belong to are
  // gone. Safe to call from any thread: the removal is posted to this service's thread and runs
  // there later; what is not there is skipped. A folder is never the whole storage or a top folder.
  void removeAsBackend(const QStringList& paths, const QStringList& folders);

 private:
  struct Upload;
  std::optional<QString> callerOf(const QString& idToken) const;
  // None when no object is at the path.
  std::optional<QString> uploaderOf(const QString& path) const;
  bool permitted(const RequestUid& uid, const QString& path, StorageOp op, const UploadFacts* upload = nullptr) const;
  // The caller of a guarded download URL, by StorageRules::mayDownload.
  bool permittedDownload(const RequestUid& uid, const QString& path) const;
  // Runs `judge` with the request's documents and read rules where they can be read (see
  // setDocumentAccess), or without them.
  bool withDocuments(StorageRequest& request, const std::function<bool()>& judge) const;
  void removeNow(const QStringList& paths, const QStringList& folders);
  void checkBucketAndPath(const QString& bucket, const QString& path) const;
  std::optional<ObjectMetadata> find(const QString& path) const;
  QString blobPath(const QString& blobId) const;
  // The SQL of the index with {objects} naming its table.
  QString sql(const char* text) const;
  // Runs `work` on the index, one thread at a time; on a shared database a transaction that met
  // another process's is run again from the start (nested calls run inside the outer one).
  template <typename Work>
  auto withDatabase(Work&& work) const;
  // Removes the parts of uploads that no running service holds open (an earlier run's).
  void dropAbandonedUploads();

  QString folder_;
  QString contents_;
  QString bucket_;
  accounts::AccountService& accounts_;
  StorageRules rules_;
  DocumentAccess documents_;
  std::unique_ptr<SqlEngine> db_;
  QString table_;
  mutable std::recursive_mutex dbMutex_;
  mutable int dbDepth_ = 0;
  QHash<QString, std::shared_ptr<Upload>> uploads_;
  // Lives on the service's thread: the backend's removals are posted to it.
  std::unique_ptr<QObject> thread_;
};

// Header-safe metadata: printable ASCII without line breaks and within bounds, so that a stored
// content type can never add a header to a download response.
bool isSafeHeaderValue(const QString& value, int maxLength);

}  // namespace dorv::platform::backend::files
