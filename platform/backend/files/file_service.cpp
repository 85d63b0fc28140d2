#include "platform/backend/files/file_service.h"

#include "platform/backend/accounts/account.h"
#include "platform/backend/accounts/account_service.h"
#include "platform/backend/accounts/random_text.h"
#include "platform/backend/accounts/sqlite_file.h"
#include "platform/backend/files/object_path.h"
#include "platform/backend/files/storage_rules.h"
#include "platform/backend/store/sql_engine.h"

#include <QCryptographicHash>
#include <QObject>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

#if !defined(_WIN32)
#include <sys/file.h>
#include <sys/stat.h>
#endif

namespace dorv::platform::backend::files {

using accounts::openSqliteFile;

namespace {

// The index of a folder's own file. (Files made before uploaders were recorded gain the column
// when they are opened.)
constexpr char kSqliteSchema[] = R"sql(
CREATE TABLE IF NOT EXISTS objects (
  path TEXT PRIMARY KEY,
  blob TEXT NOT NULL,
  size INTEGER NOT NULL,
  content_type TEXT NOT NULL,
  cache_control TEXT NOT NULL DEFAULT '',
  custom_metadata TEXT NOT NULL DEFAULT '{}',
  md5 TEXT NOT NULL,
  download_token TEXT NOT NULL,
  created_ms INTEGER NOT NULL,
  updated_ms INTEGER NOT NULL,
  uploader TEXT NOT NULL DEFAULT ''
);
)sql";

// The index in a shared database, beside the documents' and the accounts' tables. Paths are
// compared byte by byte, as on SQLite, so that a folder's list comes in the same order.
constexpr char kSharedSchema[] = R"sql(
CREATE TABLE IF NOT EXISTS file_objects (
  path TEXT COLLATE "C" PRIMARY KEY,
  blob TEXT NOT NULL,
  size BIGINT NOT NULL,
  content_type TEXT NOT NULL,
  cache_control TEXT NOT NULL DEFAULT '',
  custom_metadata TEXT NOT NULL DEFAULT '{}',
  md5 TEXT NOT NULL,
  download_token TEXT NOT NULL,
  created_ms BIGINT NOT NULL,
  updated_ms BIGINT NOT NULL,
  uploader TEXT NOT NULL DEFAULT ''
);
)sql";

constexpr int kMaxDatabaseAttempts = 20;
constexpr int kMaxCustomMetadataBytes = 8192;
constexpr char kDefaultContentType[] = "application/octet-stream";

[[noreturn]] void refuse(const char* code, const QString& message) {
  throw StorageServerError(QString::fromLatin1(code), message);
}

QByteArray encodeCustom(const QMap<QString, QString>& custom) {
  QJsonObject o;
  for (auto it = custom.begin(); it != custom.end(); ++it) o.insert(it.key(), it.value());
  return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

QMap<QString, QString> decodeCustom(const QString& json) {
  QMap<QString, QString> out;
  const QJsonObject o = QJsonDocument::fromJson(json.toUtf8()).object();
  for (auto it = o.begin(); it != o.end(); ++it) out.insert(it.key(), it.value().toString());
  return out;
}

bool constantTimeEquals(const QByteArray& a, const QByteArray& b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (qsizetype i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

// Takes the lock that marks an open file as held by this process; the lock ends with the file's
// handle, also when the process dies. True only when the lock is taken and the file still bears
// its name (another service may have removed it between the opening and the lock). Elsewhere than
// POSIX a file that is open cannot be removed, which guards it the same way.
bool holdExclusively(QFile& file) {
#if !defined(_WIN32)
  const int fd = file.handle();
  if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) return false;
  struct stat opened = {}, named = {};
  if (::fstat(fd, &opened) != 0 || ::stat(QFile::encodeName(file.fileName()).constData(), &named) != 0) return false;
  return opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
#else
  return file.isOpen();
#endif
}

// Gives a held part its object's name and closes it. On POSIX the part is renamed while still open
// and locked, so that no service starting meanwhile takes it for an abandoned one (QFile::rename
// would close it first); elsewhere an open file cannot be renamed, and cannot be taken either.
bool moveHeldPart(QFile& part, const QString& target) {
#if !defined(_WIN32)
  const bool moved =
      std::rename(QFile::encodeName(part.fileName()).constData(), QFile::encodeName(target).constData()) == 0;
  part.close();
  return moved;
#else
  part.close();
  return QFile::rename(part.fileName(), target);
#endif
}

// Removes a part this service holds, before its lock ends (QFile::remove would close it first).
void removeHeldPart(QFile& part) {
#if !defined(_WIN32)
  std::remove(QFile::encodeName(part.fileName()).constData());
  part.close();
#else
  part.remove();
#endif
}

}  // namespace

bool isSafeHeaderValue(const QString& value, int maxLength) {
  if (value.size() > maxLength) return false;
  for (const QChar c : value)
    if (c.unicode() < 0x20 || c.unicode() > 0x7e) return false;
  return true;
}

struct FileService::Upload {
  QString path;
  QString uid;
  qint64 total = 0;
  qint64 received = 0;
  UploadMetadata metadata;
  std::unique_ptr<QFile> file;
  QCryptographicHash md5{QCryptographicHash::Md5};
};

template <typename Work>
auto FileService::withDatabase(Work&& work) const {
  const std::lock_guard lock(dbMutex_);
  if (dbDepth_ > 0) return work();
  for (int attempt = 1;; ++attempt) {
    ++dbDepth_;
    try {
      if constexpr (std::is_void_v<decltype(work())>) {
        work();
        --dbDepth_;
        return;
      } else {
        auto result = work();
        --dbDepth_;
        return result;
      }
    } catch (const SqlRetry& retry) {
      --dbDepth_;
      // Another process's transaction met this one: nothing of it was applied; it runs again.
      if (attempt >= kMaxDatabaseAttempts) throw std::runtime_error("the file index kept meeting concurrent changes");
      if (retry.schemaWork) retry.schemaWork();
    } catch (...) {
      --dbDepth_;
      throw;
    }
  }
}

FileService::FileService(const QString& folder, QString bucket, accounts::AccountService& accounts, StorageRules rules,
                         Options options)
    : folder_(folder),
      contents_(options.contents.isEmpty() ? folder : options.contents),
      bucket_(std::move(bucket)),
      accounts_(accounts),
      rules_(std::move(rules)),
      thread_(std::make_unique<QObject>()) {
  if (!QDir().mkpath(QDir(contents_).filePath("objects")) || !QDir().mkpath(QDir(contents_).filePath("uploads")))
    throw std::runtime_error("cannot create the file storage folders");
  if (!options.store.isEmpty()) {
    if (!isPostgresLocation(options.store))
      throw std::runtime_error("the file index's store is not a database address");
    db_ = openSqlEngine(options.store);
    table_ = QStringLiteral("file_objects");
  } else {
    if (!QDir().mkpath(folder_)) throw std::runtime_error("cannot create the file storage folder");
    db_ = sqlEngineOf(openSqliteFile(QDir(folder_).filePath("files.sqlite")));
    table_ = QStringLiteral("objects");
  }
  // One schema change: a new file costs one disk sync, not one per statement; processes sharing a
  // database make the table once.
  withDatabase([this] {
    db_->changeSchema([] {},
                      [this] {
                        if (db_->shared()) {
                          db_->exec(QString::fromLatin1(kSharedSchema));
                          return;
                        }
                        db_->exec(QString::fromLatin1(kSqliteSchema));
                        // Objects stored before uploaders were recorded keep an empty uploader.
                        bool hasUploader = false;
                        {
                          auto columns = db_->query(QStringLiteral("PRAGMA table_info(objects)"), {});
                          while (columns->step())
                            hasUploader = hasUploader || columns->text(1) == QLatin1String("uploader");
                        }
                        if (!hasUploader)
                          db_->exec(QStringLiteral("ALTER TABLE objects ADD COLUMN uploader TEXT NOT NULL DEFAULT ''"));
                      });
  });
  dropAbandonedUploads();
}

FileService::~FileService() {
  for (const auto& upload : uploads_) upload->file->remove();
}

void FileService::dropAbandonedUploads() {
  // Unfinished uploads of an earlier run cannot be resumed: their parts are dropped. A part that
  // another running service holds (one sharing the folder) is left to it.
  QDir uploads(QDir(contents_).filePath("uploads"));
  for (const QString& name : uploads.entryList(QDir::Files)) {
    QFile part(uploads.filePath(name));
    if (!part.open(QIODevice::ReadOnly)) continue;
    if (holdExclusively(part)) removeHeldPart(part);
  }
}

QString FileService::blobPath(const QString& blobId) const {
  return QDir(contents_).filePath(QStringLiteral("objects/") + blobId);
}

QString FileService::sql(const char* text) const {
  return QString::fromLatin1(text).replace(QLatin1String("{objects}"), table_);
}

std::optional<QString> FileService::callerOf(const QString& idToken) const {
  if (idToken.isEmpty()) return std::nullopt;
  try {
    return accounts_.verifyAccountToken(idToken).uid;
  } catch (const accounts::AccountError&) {
    refuse("unauthenticated", QStringLiteral("The ID token of the request is not valid."));
  }
}

void FileService::checkBucketAndPath(const QString& bucket, const QString& path) const {
  if (bucket != bucket_) refuse("bucket-not-found", QStringLiteral("No such bucket."));
  if (!isValidObjectPath(path)) refuse("invalid-argument", QStringLiteral("The object path is not valid."));
}

void FileService::setDocumentAccess(DocumentAccess access) { documents_ = std::move(access); }

std::optional<QString> FileService::uploaderOf(const QString& path) const {
  return withDatabase([&]() -> std::optional<QString> {
    auto q = db_->query(sql("SELECT uploader FROM {objects} WHERE path = ?"), {path});
    if (!q->step()) return std::nullopt;
    return q->text(0);
  });
}

bool FileService::permitted(const RequestUid& uid, const QString& path, StorageOp op, const UploadFacts* upload) const {
  if (!uid || uid->isEmpty()) return false;
  const bool reading = op == StorageOp::Read || op == StorageOp::List;
  if (reading ? !rules_.hasReadRulesFor(path) : !rules_.hasRulesFor(path)) return reading;
  StorageRequest request{
      *uid, path, path.split(QLatin1Char('/')), op, op == StorageOp::List ? std::nullopt : uploaderOf(path), nullptr};
  if (upload) {
    request.size = upload->size;
    request.contentType = upload->contentType;
  }
  return withDocuments(request, [&] { return reading ? rules_.mayRead(request) : rules_.allows(request); });
}

bool FileService::permittedDownload(const RequestUid& uid, const QString& path) const {
  if (!uid || uid->isEmpty()) return false;
  StorageRequest request{*uid, path, path.split(QLatin1Char('/')), StorageOp::Read, uploaderOf(path), nullptr};
  return withDocuments(request, [&] { return rules_.mayDownload(request); });
}

bool FileService::withDocuments(StorageRequest& request, const std::function<bool()>& judge) const {
  if (!documents_) return judge();
  bool allowed = false;
  documents_([&](RuleLookups& lookups, const DocumentReadRule& documentReads) {
    request.documents = &lookups;
    request.documentReads = &documentReads;
    allowed = judge();
  });
  return allowed;
}

std::optional<ObjectMetadata> FileService::find(const QString& path) const {
  return withDatabase([&]() -> std::optional<ObjectMetadata> {
    auto q = db_->query(sql("SELECT size, content_type, cache_control, custom_metadata, md5, created_ms, updated_ms "
                            "FROM {objects} WHERE path = ?"),
                        {path});
    if (!q->step()) return std::nullopt;
    ObjectMetadata m;
    m.bucket = bucket_;
    m.fullPath = path;
    m.name = objectName(path);
    m.size = q->int64(0);
    m.contentType = q->text(1);
    m.cacheControl = q->text(2);
    m.customMetadata = decodeCustom(q->text(3));
    m.md5Hash = q->text(4);
    m.timeCreatedMs = q->int64(5);
    m.updatedMs = q->int64(6);
    return m;
  });
}

QString FileService::beginUpload(const QString& idToken, const QString& bucket, const QString& path, qint64 totalSize,
                                 const UploadMetadata& metadata) {
  checkBucketAndPath(bucket, path);
  const auto uid = callerOf(idToken);
  // The rules see the size and content type the upload announces, from its start.
  const UploadFacts facts{totalSize, metadata.contentType};
  if (!permitted(uid, path, StorageOp::Upload, &facts))
    refuse("unauthorized", QStringLiteral("The user may not write this object."));
  // Each open upload holds a file of up to kMaxUploadSize: one account cannot hold many.
  qsizetype open = 0;
  for (const std::shared_ptr<Upload>& u : std::as_const(uploads_)) open += u->uid == *uid ? 1 : 0;
  if (open >= kMaxOpenUploadsPerAccount)
    refuse("quota-exceeded", QStringLiteral("Too many uploads of this user are still open."));
  if (totalSize < 0) refuse("invalid-argument", QStringLiteral("The upload size is negative."));
  if (totalSize > kMaxUploadSize)
    refuse("invalid-argument", QStringLiteral("The file is larger than %1 MB, the most an upload may be.")
                                   .arg(kMaxUploadSize / (1024 * 1024)));
  if (!isSafeHeaderValue(metadata.contentType, 256) || !isSafeHeaderValue(metadata.cacheControl, 1024))
    refuse("invalid-argument", QStringLiteral("The content type or cache control is not valid."));
  if (encodeCustom(metadata.customMetadata).size() > kMaxCustomMetadataBytes)
    refuse("invalid-argument", QStringLiteral("The custom metadata is too large."));

  auto upload = std::make_shared<Upload>();
  upload->path = path;
  upload->uid = *uid;
  upload->total = totalSize;
  upload->metadata = metadata;
  // A part that another service starting on the folder took for an earlier run's (between its
  // making and its lock) is left to that service, and the upload gets another one.
  QString id;
  for (int attempt = 0; attempt < 3 && !upload->file; ++attempt) {
    id = accounts::newNonce();
    auto part = std::make_unique<QFile>(QDir(contents_).filePath(QStringLiteral("uploads/") + id));
    if (!part->open(QIODevice::ReadWrite | QIODevice::NewOnly)) break;
    if (holdExclusively(*part)) upload->file = std::move(part);
  }
  if (!upload->file) refuse("unknown", QStringLiteral("The upload cannot be stored."));
  uploads_.insert(id, upload);
  return id;
}

void FileService::appendUpload(const QString& uploadId, const QByteArray& chunk) {
  const auto upload = uploads_.value(uploadId);
  if (!upload) refuse("canceled", QStringLiteral("The upload does not exist or was cancelled."));
  if (upload->received + chunk.size() > upload->total) {
    cancelUpload(uploadId);
    refuse("invalid-argument", QStringLiteral("The upload is larger than announced."));
  }
  if (upload->file->write(chunk) != chunk.size()) {
    cancelUpload(uploadId);
    refuse("unknown", QStringLiteral("The upload cannot be stored."));
  }
  upload->md5.addData(chunk);
  upload->received += chunk.size();
}

ObjectMetadata FileService::finishUpload(const QString& uploadId) {
  const auto upload = uploads_.take(uploadId);
  if (!upload) refuse("canceled", QStringLiteral("The upload does not exist or was cancelled."));
  if (upload->received != upload->total || !upload->file->flush()) {
    upload->file->remove();
    refuse("invalid-argument", QStringLiteral("The upload is incomplete."));
  }
  const QString blob = accounts::newNonce();
  if (!moveHeldPart(*upload->file, blobPath(blob))) {
    upload->file->remove();
    refuse("unknown", QStringLiteral("The object cannot be stored."));
  }

  const qint64 now = accounts_.nowMs();
  const QString contentType =
      upload->metadata.contentType.isEmpty() ? QString::fromLatin1(kDefaultContentType) : upload->metadata.contentType;
  // Set once the commit is asked for: whether it was applied is then not known when it fails, and
  // the bytes stay (a stored object never names missing bytes).
  bool committing = false;
  std::optional<QString> oldBlob;
  ObjectMetadata stored;
  try {
    withDatabase([&] {
      SqlTransaction tx(*db_);
      // Judged again as the object is stored: another upload to the path may have finished since
      // this one began, and its uploader's object is not this user's to replace.
      const UploadFacts facts{upload->total, upload->metadata.contentType};
      if (!permitted(upload->uid, upload->path, StorageOp::Upload, &facts))
        refuse("unauthorized", QStringLiteral("The user may not write this object."));
      oldBlob.reset();
      qint64 created = now;
      {
        auto old = db_->query(sql("SELECT blob, created_ms FROM {objects} WHERE path = ?"), {upload->path});
        if (old->step()) {
          oldBlob = old->text(0);
          created = old->int64(1);
        }
      }
      // The uploader goes in the same row as the object: the rules never see one without the other.
      db_->run(
          db_->dialect().upsert(table_, QStringLiteral("path"),
                                {QStringLiteral("blob"), QStringLiteral("size"), QStringLiteral("content_type"),
                                 QStringLiteral("cache_control"), QStringLiteral("custom_metadata"),
                                 QStringLiteral("md5"), QStringLiteral("download_token"), QStringLiteral("created_ms"),
                                 QStringLiteral("updated_ms"), QStringLiteral("uploader")}),
          {upload->path, blob, upload->total, contentType, upload->metadata.cacheControl,
           QString::fromUtf8(encodeCustom(upload->metadata.customMetadata)),
           QString::fromLatin1(upload->md5.result().toBase64()), accounts::newNonce(), created, now, upload->uid});
      stored = *find(upload->path);
      committing = true;
      tx.commit();
      committing = false;
    });
  } catch (...) {
    if (!committing) QFile::remove(blobPath(blob));
    throw;
  }
  if (oldBlob) QFile::remove(blobPath(*oldBlob));
  return stored;
}

void FileService::cancelUpload(const QString& uploadId) {
  const auto upload = uploads_.take(uploadId);
  if (!upload) return;
  upload->file->remove();
}

ObjectMetadata FileService::metadata(const QString& idToken, const QString& bucket, const QString& path) const {
  checkBucketAndPath(bucket, path);
  // The rules before the object: a refused caller learns nothing of whether it exists.
  const auto uid = callerOf(idToken);
  if (!mayRead(uid, path) || !permitted(uid, path, StorageOp::Read))
    refuse("unauthorized", QStringLiteral("The user may not read this object."));
  const auto m = find(path);
  if (!m) refuse("object-not-found", QStringLiteral("No object exists at the desired reference."));
  return *m;
}

QByteArray FileService::data(const QString& idToken, const QString& bucket, const QString& path, qint64 maxSize) const {
  const ObjectMetadata m = metadata(idToken, bucket, path);
  if (m.size > maxSize) refuse("download-size-exceeded", QStringLiteral("The object is larger than the allowed size."));
  const QString blob = withDatabase([&] {
    auto q = db_->query(sql("SELECT blob FROM {objects} WHERE path = ?"), {path});
    if (!q->step()) refuse("object-not-found", QStringLiteral("No object exists at the desired reference."));
    return q->text(0);
  });
  QFile file(blobPath(blob));
  if (!file.open(QIODevice::ReadOnly)) refuse("object-not-found", QStringLiteral("The object's bytes are missing."));
  return file.read(maxSize);
}

void FileService::remove(const QString& idToken, const QString& bucket, const QString& path) {
  checkBucketAndPath(bucket, path);
  if (!permitted(callerOf(idToken), path, StorageOp::Delete))
    refuse("unauthorized", QStringLiteral("The user may not delete this object."));
  const QString blob = withDatabase([&] {
    SqlTransaction tx(*db_);
    QString found;
    {
      auto q = db_->query(sql("SELECT blob FROM {objects} WHERE path = ?"), {path});
      if (!q->step()) refuse("object-not-found", QStringLiteral("No object exists at the desired reference."));
      found = q->text(0);
    }
    db_->run(sql("DELETE FROM {objects} WHERE path = ?"), {path});
    tx.commit();
    return found;
  });
  QFile::remove(blobPath(blob));
}

void FileService::removeAsBackend(const QStringList& paths, const QStringList& folders) {
  if (paths.isEmpty() && folders.isEmpty()) return;
  // Dropped with the service when it goes first.
  QMetaObject::invokeMethod(
      thread_.get(), [this, paths, folders] { removeNow(paths, folders); }, Qt::QueuedConnection);
}

void FileService::removeNow(const QStringList& paths, const QStringList& folders) {
  QStringList blobs;
  try {
    withDatabase([&] {
      blobs.clear();
      SqlTransaction tx(*db_);
      for (const QString& path : paths) {
        if (!isValidObjectPath(path)) continue;
        {
          auto q = db_->query(sql("SELECT blob FROM {objects} WHERE path = ?"), {path});
          if (q->step()) blobs.append(q->text(0));
        }
        db_->run(sql("DELETE FROM {objects} WHERE path = ?"), {path});
      }
      for (const QString& folder : folders) {
        // Never everything, never a whole top folder.
        if (!isValidFolderPath(folder) || !folder.contains(QLatin1Char('/'))) continue;
        const QString prefix = folder + QLatin1Char('/');
        // substr() compares the prefix exactly; LIKE would treat "%" and "_" in names as wildcards.
        {
          auto q = db_->query(sql("SELECT blob FROM {objects} WHERE substr(path, 1, length(?)) = ?"), {prefix, prefix});
          while (q->step()) blobs.append(q->text(0));
        }
        db_->run(sql("DELETE FROM {objects} WHERE substr(path, 1, length(?)) = ?"), {prefix, prefix});
      }
      tx.commit();
    });
  } catch (const std::exception& e) {
    qWarning("backend file removal failed: %s", e.what());
    return;
  }
  for (const QString& blob : std::as_const(blobs)) QFile::remove(blobPath(blob));
}

ListResult FileService::list(const QString& idToken, const QString& bucket, const QString& folder) const {
  if (bucket != bucket_) refuse("bucket-not-found", QStringLiteral("No such bucket."));
  if (!isValidFolderPath(folder)) refuse("invalid-argument", QStringLiteral("The folder path is not valid."));
  const auto uid = callerOf(idToken);
  // Never the whole storage or a top folder: those lists would name every wall and user with files.
  if (!mayRead(uid, folder) || folder.isEmpty() || !folder.contains(QLatin1Char('/')) ||
      !permitted(uid, folder, StorageOp::List))
    refuse("unauthorized", QStringLiteral("The user may not list this folder."));
  const QString prefix = folder.isEmpty() ? QString() : folder + QLatin1Char('/');
  ListResult out;
  withDatabase([&] {
    out = {};
    // substr() compares the prefix exactly; LIKE would treat "%" and "_" in names as wildcards.
    auto q = db_->query(sql("SELECT path FROM {objects} WHERE substr(path, 1, length(?)) = ? ORDER BY path"),
                        {prefix, prefix});
    while (q->step()) {
      const QString path = q->text(0);
      const QString rest = path.mid(prefix.size());
      const qsizetype slash = rest.indexOf(QLatin1Char('/'));
      if (slash < 0) {
        out.items.append(path);
      } else {
        const QString sub = prefix + rest.left(slash);
        if (out.prefixes.isEmpty() || out.prefixes.last() != sub) out.prefixes.append(sub);
      }
    }
  });
  return out;
}

QString FileService::downloadToken(const QString& idToken, const QString& bucket, const QString& path) {
  // The token is handed out only to a caller the read rules let read the object. It is the
  // object's own (made with the object, new with each replacement), so the URL opens that object
  // alone; whoever holds it may pass it on, as a document that names the photo does.
  metadata(idToken, bucket, path);  // rules and existence
  return withDatabase([&] {
    auto q = db_->query(sql("SELECT download_token FROM {objects} WHERE path = ?"), {path});
    if (!q->step()) refuse("object-not-found", QStringLiteral("No object exists at the desired reference."));
    return q->text(0);
  });
}

std::optional<Download> FileService::download(const QString& bucket, const QString& path, const QString& token,
                                              const QString& idToken) const {
  if (bucket != bucket_ || !isValidObjectPath(path) || token.isEmpty()) return std::nullopt;
  const auto found = withDatabase([&]() -> std::optional<Download> {
    auto q = db_->query(
        sql("SELECT blob, content_type, cache_control, size, download_token FROM {objects} WHERE path = ?"), {path});
    if (!q->step()) return std::nullopt;
    if (!constantTimeEquals(q->text(4).toLatin1(), token.toLatin1())) return std::nullopt;
    return Download{blobPath(q->text(0)), q->text(1), q->text(2), q->int64(3)};
  });
  // The token first: a caller without the URL learns nothing from the rules' answer.
  if (found && rules_.guardsDownloads(path)) {
    const auto uid = callerOf(idToken);
    if (!mayRead(uid, path) || !permittedDownload(uid, path))
      refuse("unauthorized", QStringLiteral("The user may not read this object."));
  }
  return found;
}

}  // namespace dorv::platform::backend::files
