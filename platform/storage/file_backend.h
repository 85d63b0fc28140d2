// The file service as the storage client reaches it: the embedded backend's in process, or a
// backend server's over HTTP(S). Every call carries the caller's ID token (empty: signed out) and
// is judged there by the storage rules; refusals are StorageExceptions with the service's codes,
// and a backend that cannot be reached fails "retry-limit-exceeded".
#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

#include "platform/async/task.h"
#include "platform/backend/files/file_service.h"
#include "platform/modules/network.h"

namespace dorv::platform::storage {

class FileBackend {
 public:
  virtual ~FileBackend() = default;
  virtual const QString& bucket() const = 0;
  // The address download URLs name now (see Storage::baseUrl); empty while it is not known.
  virtual QString baseUrl() = 0;

  virtual async::Task<QString> beginUpload(QString idToken, QString path, qint64 totalSize,
                                           backend::files::UploadMetadata metadata) = 0;
  virtual async::Task<void> appendUpload(QString idToken, QString uploadId, QByteArray chunk) = 0;
  virtual async::Task<backend::files::ObjectMetadata> finishUpload(QString idToken, QString uploadId) = 0;
  // Lets go of an upload; never fails (an upload nobody finishes is dropped by the service).
  virtual async::Task<void> cancelUpload(QString idToken, QString uploadId) = 0;
  virtual async::Task<backend::files::ObjectMetadata> metadata(QString idToken, QString path) = 0;
  virtual async::Task<QByteArray> data(QString idToken, QString path, qint64 maxSize) = 0;
  virtual async::Task<void> remove(QString idToken, QString path) = 0;
  virtual async::Task<backend::files::ListResult> list(QString idToken, QString folder) = 0;
  virtual async::Task<QString> downloadToken(QString idToken, QString path) = 0;
};

// The embedded backend's file service, in process: each call finishes before its task is returned.
class LocalFileBackend final : public FileBackend {
 public:
  // `baseUrl` is asked for when a download URL is first made or read, so that the web server
  // behind it need not listen before then.
  LocalFileBackend(backend::files::FileService& files, std::function<QString()> baseUrl)
      : files_(files), resolveBaseUrl_(std::move(baseUrl)) {}

  const QString& bucket() const override { return files_.bucket(); }
  QString baseUrl() override;
  async::Task<QString> beginUpload(QString idToken, QString path, qint64 totalSize,
                                   backend::files::UploadMetadata metadata) override;
  async::Task<void> appendUpload(QString idToken, QString uploadId, QByteArray chunk) override;
  async::Task<backend::files::ObjectMetadata> finishUpload(QString idToken, QString uploadId) override;
  async::Task<void> cancelUpload(QString idToken, QString uploadId) override;
  async::Task<backend::files::ObjectMetadata> metadata(QString idToken, QString path) override;
  async::Task<QByteArray> data(QString idToken, QString path, qint64 maxSize) override;
  async::Task<void> remove(QString idToken, QString path) override;
  async::Task<backend::files::ListResult> list(QString idToken, QString folder) override;
  async::Task<QString> downloadToken(QString idToken, QString path) override;

 private:
  backend::files::FileService& files_;
  std::function<QString()> resolveBaseUrl_;
  QString baseUrl_;
};

// A backend server's file service over HTTP(S) (its web server's /files/v1/ requests, see
// platform/backend/web/file_api.h), each with the caller's ID token as a bearer token. Download
// URLs are the server's own: they name its web server's public address.
class NetworkFileBackend final : public FileBackend {
 public:
  struct Options {
    // The server's web server, "https://gym.example:8787"; asked for on each request, so that it
    // can follow the address the server names when a connection is made. Empty: the server
    // cannot be reached yet.
    std::function<QString()> baseUrl;
    QString bucket;
    // The certificates to trust for https:// (a gym's own certificate); default: the system's.
    modules::TlsConfiguration tls;
    // How long one request may take before it fails "retry-limit-exceeded" (on the default
    // scheduler).
    std::chrono::milliseconds timeLimit{std::chrono::seconds(60)};
  };
  explicit NetworkFileBackend(Options options);
  ~NetworkFileBackend() override;

  const QString& bucket() const override { return options_.bucket; }
  QString baseUrl() override { return options_.baseUrl ? options_.baseUrl() : QString(); }
  async::Task<QString> beginUpload(QString idToken, QString path, qint64 totalSize,
                                   backend::files::UploadMetadata metadata) override;
  async::Task<void> appendUpload(QString idToken, QString uploadId, QByteArray chunk) override;
  async::Task<backend::files::ObjectMetadata> finishUpload(QString idToken, QString uploadId) override;
  async::Task<void> cancelUpload(QString idToken, QString uploadId) override;
  async::Task<backend::files::ObjectMetadata> metadata(QString idToken, QString path) override;
  async::Task<QByteArray> data(QString idToken, QString path, qint64 maxSize) override;
  async::Task<void> remove(QString idToken, QString path) override;
  async::Task<backend::files::ListResult> list(QString idToken, QString folder) override;
  async::Task<QString> downloadToken(QString idToken, QString path) override;

  struct Answer {
    int status = 0;
    QByteArray body;
  };

 private:
  // One request; a refusal of the service throws its StorageException, a failure to reach it
  // "retry-limit-exceeded".
  async::Task<Answer> send(QByteArray method, QString route, QList<QPair<QString, QString>> query, QString idToken,
                           QByteArray body, QByteArray contentType);

  Options options_;
  // The network module's access, made with the first request.
  std::unique_ptr<modules::HttpAccess> network_;
};

}  // namespace dorv::platform::storage
