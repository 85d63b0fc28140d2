// The file service over HTTP(S), as the web server of a backend answers it for storage clients on
// other machines. Every request carries the caller's ID token as "Authorization: Bearer <token>"
// (none: signed out, which the storage rules then refuse); the file service verifies it and judges
// the request by its storage rules, as it does in process.
//
//   POST   /files/v1/uploads                     {bucket, path, size, contentType, cacheControl,
//                                                  customMetadata}  -> {uploadId}
//   PUT    /files/v1/uploads/<id>                 the next bytes    -> {}
//   POST   /files/v1/uploads/<id>/finish                            -> the object's metadata
//   DELETE /files/v1/uploads/<id>                                   -> {}
//   GET    /files/v1/object?bucket=&path=&alt=metadata              -> the object's metadata
//   GET    /files/v1/object?bucket=&path=&alt=media&max=<bytes>     -> the bytes
//   DELETE /files/v1/object?bucket=&path=                           -> {}
//   GET    /files/v1/list?bucket=&folder=                           -> {items, prefixes}
//   POST   /files/v1/download-token?bucket=&path=                   -> {token}
//
// A refusal is answered with a 4xx status and {"error": {"code": <the storage code>, "message"}}.
// An upload goes on only under the account that began it: another token is "unauthorized".
#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QString>

#include "platform/backend/files/file_service.h"

namespace dorv::platform::backend::accounts {
class AccountService;
}

namespace dorv::platform::backend::web {

struct HttpRequest;
struct HttpResponse;

class FileHttpApi {
 public:
  static constexpr const char* kPrefix = "/files/v1/";
  // The largest body of one request: an upload's chunk with room to spare (the client sends
  // chunks of 256 KiB).
  static constexpr qint64 kMaxBody = 1024 * 1024;

  FileHttpApi(accounts::AccountService& accounts, files::FileService& files) : accounts_(accounts), files_(files) {}

  static bool handles(const QString& path) { return path.startsWith(QLatin1String(kPrefix)); }
  HttpResponse handle(const HttpRequest& request);

 private:
  HttpResponse route(const HttpRequest& request, const QString& token);
  // The account of `token`; empty when it is missing or not valid.
  QString uidOf(const QString& token) const;
  // `id` when it is an open upload begun by the account of `token`; else throws.
  QString uploadOf(const QString& id, const QString& token) const;

  accounts::AccountService& accounts_;
  files::FileService& files_;
  QHash<QString, QString> uploaders_;  // upload id -> the uid that began it
};

// The metadata of an object as it travels (times in milliseconds since the epoch).
QJsonObject objectMetadataToJson(const files::ObjectMetadata& metadata);
files::ObjectMetadata objectMetadataFromJson(const QJsonObject& json);

}  // namespace dorv::platform::backend::web
