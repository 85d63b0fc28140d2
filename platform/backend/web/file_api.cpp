/*
 * Turns HTTP requests into calls of the file service and its results into JSON or raw bytes.
 * handle takes the token from the request, route picks the operation by path and method, and a
 * StorageServerError thrown on the way becomes a refusal whose status follows from its code. An
 * upload spans several requests: its id is remembered with the account that began it, and each
 * later request is checked against that entry until the upload is finished, cancelled or dropped.
 */
#include "platform/backend/web/file_api.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrlQuery>

#include "platform/backend/accounts/account_service.h"
#include "platform/backend/web/loopback_http_server.h"

namespace dorv::platform::backend::web {

namespace {

HttpResponse fileJson(int status, const QJsonObject& body) {
  HttpResponse r;
  r.status = status;
  // The length below counts the bytes of this serialised text, so the body has to be made before
  // the headers.
  r.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
  r.headers = {{"Content-Type", "application/json; charset=utf-8"},
               {"Content-Length", QByteArray::number(r.body.size())},
               {"X-Content-Type-Options", "nosniff"},
               {"Cache-Control", "no-store"}};
  return r;
}

// Codes not listed here, such as "invalid-argument", are answered with 400; the exact code still
// reaches the client in the body.
int fileStatusOf(const QString& code) {
  if (code == QLatin1String("object-not-found") || code == QLatin1String("bucket-not-found")) return 404;
  if (code == QLatin1String("unauthenticated")) return 401;
  if (code == QLatin1String("unauthorized")) return 403;
  if (code == QLatin1String("download-size-exceeded")) return 413;
  if (code == QLatin1String("resource-exhausted")) return 429;
  if (code == QLatin1String("unknown")) return 500;
  return 400;
}

HttpResponse fileRefusal(const QString& code, const QString& message) {
  return fileJson(fileStatusOf(code), QJsonObject{{"error", QJsonObject{{"code", code}, {"message", message}}}});
}

// One value of the query; empty when it is missing or given more than once.
QString onlyValue(const QUrlQuery& query, const QString& key) {
  // "path=a&path=b" gives an empty text, the same as no path at all, so neither value is picked
  // over the other.
  const QStringList values = query.allQueryItemValues(key, QUrl::FullyDecoded);
  return values.size() == 1 ? values.first() : QString();
}

// A missing or non-object value reads as an empty object and gives no metadata. A value that is
// not a text is refused, because toString would silently turn it into an empty one.
QMap<QString, QString> fileCustomMetadata(const QJsonValue& value) {
  QMap<QString, QString> out;
  const QJsonObject object = value.toObject();
  for (auto it = object.begin(); it != object.end(); ++it) {
    if (!it.value().isString())
      throw files::StorageServerError(QStringLiteral("invalid-argument"),
                                      QStringLiteral("Custom metadata values are texts."));
    out.insert(it.key(), it.value().toString());
  }
  return out;
}

}  // namespace

QJsonObject objectMetadataToJson(const files::ObjectMetadata& m) {
  QJsonObject custom;
  for (auto it = m.customMetadata.begin(); it != m.customMetadata.end(); ++it) custom.insert(it.key(), it.value());
  // Size and times travel as JSON numbers, that is as doubles, which hold whole numbers exactly up
  // to 2^53.
  return QJsonObject{{"bucket", m.bucket},
                     {"fullPath", m.fullPath},
                     {"name", m.name},
                     {"size", double(m.size)},
                     {"contentType", m.contentType},
                     {"cacheControl", m.cacheControl},
                     {"customMetadata", custom},
                     {"timeCreated", double(m.timeCreatedMs)},
                     {"updated", double(m.updatedMs)},
                     {"md5Hash", m.md5Hash}};
}

// The inverse of objectMetadataToJson. It reports no errors: a missing field or one of another
// type becomes an empty text or 0.
files::ObjectMetadata objectMetadataFromJson(const QJsonObject& json) {
  files::ObjectMetadata m;
  m.bucket = json.value("bucket").toString();
  m.fullPath = json.value("fullPath").toString();
  m.name = json.value("name").toString();
  m.size = qint64(json.value("size").toDouble());
  m.contentType = json.value("contentType").toString();
  m.cacheControl = json.value("cacheControl").toString();
  const QJsonObject custom = json.value("customMetadata").toObject();
  for (auto it = custom.begin(); it != custom.end(); ++it) m.customMetadata.insert(it.key(), it.value().toString());
  m.timeCreatedMs = qint64(json.value("timeCreated").toDouble());
  m.updatedMs = qint64(json.value("updated").toDouble());
  m.md5Hash = json.value("md5Hash").toString();
  return m;
}

// A missing token and one that fails verification both give an empty uid, so callers cannot tell
// them apart.
QString FileHttpApi::uidOf(const QString& token) const {
  if (token.isEmpty()) return {};
  try {
    return accounts_.verifyAccountToken(token).uid;
  } catch (const std::exception&) {
    return {};
  }
}

// Compares accounts and not token texts, so a client may go on with a renewed token of the same
// account. An id that was finished, cancelled or dropped is no longer in the map and is answered
// as not found.
QString FileHttpApi::uploadOf(const QString& id, const QString& token) const {
  const auto it = uploaders_.constFind(id);
  if (it == uploaders_.constEnd())
    throw files::StorageServerError(QStringLiteral("object-not-found"), QStringLiteral("No such upload."));
  if (uidOf(token) != *it)
    throw files::StorageServerError(QStringLiteral("unauthorized"),
                                    QStringLiteral("The upload belongs to another account."));
  return id;
}

HttpResponse FileHttpApi::handle(const HttpRequest& request) {
  const QByteArray authorization = request.header("Authorization");
  if (!authorization.isEmpty() && !authorization.startsWith("Bearer "))
    return fileRefusal(QStringLiteral("unauthenticated"), QStringLiteral("Unsupported authorization."));
  // Skips the seven characters of "Bearer "; without a header this leaves an empty token, which
  // stands for a signed-out caller.
  const QString token = QString::fromLatin1(authorization.mid(7));
  try {
    return route(request, token);
  } catch (const files::StorageServerError& e) {
    // Only the file service's own refusals are turned into answers here; other exceptions go on to
    // the caller.
    return fileRefusal(e.code(), QString::fromStdString(e.what()));
  }
}

HttpResponse FileHttpApi::route(const HttpRequest& request, const QString& token) {
  // The prefix is cut off by its length without being compared, so the caller must have asked
  // handles first. "/files/v1/uploads/abc" becomes "uploads/abc".
  const QString path = request.url().path(QUrl::FullyDecoded).mid(qsizetype(qstrlen(kPrefix)));
  const QUrlQuery query(request.url());
  const QByteArray& method = request.method;
  const QString bucket = onlyValue(query, QStringLiteral("bucket"));
  const QString objectPath = onlyValue(query, QStringLiteral("path"));
  const auto methodNotAllowed = [] {
    return fileRefusal(QStringLiteral("invalid-argument"), QStringLiteral("Method not allowed."));
  };

  if (path == QLatin1String("uploads")) {
    if (method != "POST") return methodNotAllowed();
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(request.body, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
      return fileRefusal(QStringLiteral("invalid-argument"), QStringLiteral("The body must be a JSON object."));
    const QJsonObject o = doc.object();
    const QJsonValue size = o.value("size");
    // The size must be a whole number: 1.5 becomes 1 as an integer, differs from itself and is
    // refused.
    if (!o.value("bucket").isString() || !o.value("path").isString() || !size.isDouble() || size.toDouble() < 0 ||
        size.toDouble() != double(qint64(size.toDouble())))
      return fileRefusal(QStringLiteral("invalid-argument"), QStringLiteral("Expected a bucket, a path and a size."));
    const files::UploadMetadata metadata{o.value("contentType").toString(), o.value("cacheControl").toString(),
                                         fileCustomMetadata(o.value("customMetadata"))};
    const QString id = files_.beginUpload(token, o.value("bucket").toString(), o.value("path").toString(),
                                          qint64(size.toDouble()), metadata);
    // Reached only when beginUpload did not throw, so a refused upload leaves no entry.
    uploaders_.insert(id, uidOf(token));
    return fileJson(200, QJsonObject{{"uploadId", id}});
  }
  if (path.startsWith(QLatin1String("uploads/"))) {
    QString rest = path.mid(8);
    const bool finish = rest.endsWith(QLatin1String("/finish"));
    // For "uploads/abc/finish" the rest is "abc/finish"; taking off the seven characters of
    // "/finish" leaves the id "abc".
    if (finish) rest.chop(7);
    // The account is checked before the method, so finish, PUT and DELETE below all work on an id
    // that belongs to the caller.
    const QString id = uploadOf(rest, token);
    if (finish) {
      if (method != "POST") return methodNotAllowed();
      // The entry goes before the call, so the id is used up even when finishUpload throws; a
      // second finish is answered with "object-not-found".
      uploaders_.remove(id);
      return fileJson(200, objectMetadataToJson(files_.finishUpload(id)));
    }
    if (method == "PUT") {
      try {
        // A chunk carries no offset, so the client has to send its chunks in order.
        files_.appendUpload(id, request.body);
      } catch (const files::StorageServerError&) {
        // The file service has dropped the upload.
        uploaders_.remove(id);
        // Passed on so that handle answers with the file service's own code.
        throw;
      }
      return fileJson(200, QJsonObject{});
    }
    if (method == "DELETE") {
      // Removed first, so the entry is gone even when cancelUpload throws.
      uploaders_.remove(id);
      files_.cancelUpload(id);
      return fileJson(200, QJsonObject{});
    }
    return methodNotAllowed();
  }
  if (path == QLatin1String("object")) {
    if (method == "DELETE") {
      files_.remove(token, bucket, objectPath);
      return fileJson(200, QJsonObject{});
    }
    if (method != "GET") return methodNotAllowed();
    const QString alt = onlyValue(query, QStringLiteral("alt"));
    if (alt == QLatin1String("metadata"))
      return fileJson(200, objectMetadataToJson(files_.metadata(token, bucket, objectPath)));
    if (alt != QLatin1String("media"))
      return fileRefusal(QStringLiteral("invalid-argument"), QStringLiteral("alt is metadata or media."));
    bool ok = false;
    // The limit is required: a missing or repeated "max" is an empty text, which does not parse
    // and is refused.
    const qint64 max = onlyValue(query, QStringLiteral("max")).toLongLong(&ok);
    if (!ok || max < 0) return fileRefusal(QStringLiteral("invalid-argument"), QStringLiteral("max is a size."));
    HttpResponse r;
    r.body = files_.data(token, bucket, objectPath, max);
    // Sent as an attachment of a neutral type and not under the stored content type, so that a
    // browser saves the bytes instead of showing them as a page of this server.
    r.headers = {{"Content-Type", "application/octet-stream"},
                 {"Content-Length", QByteArray::number(r.body.size())},
                 {"X-Content-Type-Options", "nosniff"},
                 {"Content-Disposition", "attachment"},
                 {"Cache-Control", "no-store"}};
    return r;
  }
  if (path == QLatin1String("list")) {
    if (method != "GET") return methodNotAllowed();
    // A missing folder is passed on as an empty text, not refused here.
    const files::ListResult listed = files_.list(token, bucket, onlyValue(query, QStringLiteral("folder")));
    return fileJson(200, QJsonObject{{"items", QJsonArray::fromStringList(listed.items)},
                                     {"prefixes", QJsonArray::fromStringList(listed.prefixes)}});
  }
  if (path == QLatin1String("download-token")) {
    if (method != "POST") return methodNotAllowed();
    // Bucket and path come from the query here too, although this is a POST; the body is not read.
    return fileJson(200, QJsonObject{{"token", files_.downloadToken(token, bucket, objectPath)}});
  }
  return fileRefusal(QStringLiteral("object-not-found"), QStringLiteral("Not found."));
}

}  // namespace dorv::platform::backend::web
