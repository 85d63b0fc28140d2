/*
 * Reaches the file service in two ways: by direct calls on a FileService object, or by HTTP
 * requests that all pass through one send routine. Either way a failed operation surfaces as a
 * StorageException, except in cancelUpload, which swallows it. An upload runs begin, then append
 * for each chunk, then finish or cancel, tied together by the id that begin returns. The local
 * side uses the service's own bucket, the network side the one in its options.
 */
#include "platform/storage/file_backend.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

#include "platform/async/completer.h"
#include "platform/async/scheduler.h"
#include "platform/backend/web/file_api.h"
#include "platform/storage/storage_types.h"

namespace dorv::platform::storage {

namespace files = backend::files;
using async::Task;

namespace {

// One request to the file service in process; its refusals become StorageExceptions with the
// same code.
template <typename F>
auto callService(F f) -> decltype(f()) {
  // The return type follows f, so the same wrapper serves calls that return nothing. The order of
  // the handlers matters: a StorageException is passed on untouched before the general handler can
  // replace its code with "unknown".
  try {
    return f();
  } catch (const files::StorageServerError& e) {
    throw StorageException(e.code(), QString::fromStdString(e.what()));
  } catch (const StorageException&) {
    throw;
  } catch (const std::exception& e) {
    throw StorageException(QStringLiteral("unknown"), QString::fromStdString(e.what()));
  }
}

}  // namespace

// --- in process -----------------------------------------------------------------------------------

QString LocalFileBackend::baseUrl() {
  // The resolver runs once and is dropped only after it has returned. If it throws, the next call
  // asks again; if it returns an empty address, that is kept.
  if (resolveBaseUrl_) {
    baseUrl_ = resolveBaseUrl_();
    resolveBaseUrl_ = nullptr;
  }
  return baseUrl_;
}

Task<QString> LocalFileBackend::beginUpload(QString idToken, QString path, qint64 totalSize,
                                            files::UploadMetadata metadata) {
  co_return callService([&] { return files_.beginUpload(idToken, files_.bucket(), path, totalSize, metadata); });
}

// The token is ignored here and in the two calls below, because the service identifies a running
// upload by its id alone.
Task<void> LocalFileBackend::appendUpload(QString, QString uploadId, QByteArray chunk) {
  callService([&] { files_.appendUpload(uploadId, chunk); });
  co_return;
}

Task<files::ObjectMetadata> LocalFileBackend::finishUpload(QString, QString uploadId) {
  co_return callService([&] { return files_.finishUpload(uploadId); });
}

Task<void> LocalFileBackend::cancelUpload(QString, QString uploadId) {
  try {
    files_.cancelUpload(uploadId);
  } catch (const std::exception&) {
    // Already gone.
  }
  co_return;
}

Task<files::ObjectMetadata> LocalFileBackend::metadata(QString idToken, QString path) {
  co_return callService([&] { return files_.metadata(idToken, files_.bucket(), path); });
}

Task<QByteArray> LocalFileBackend::data(QString idToken, QString path, qint64 maxSize) {
  co_return callService([&] { return files_.data(idToken, files_.bucket(), path, maxSize); });
}

Task<void> LocalFileBackend::remove(QString idToken, QString path) {
  callService([&] { files_.remove(idToken, files_.bucket(), path); });
  co_return;
}

Task<files::ListResult> LocalFileBackend::list(QString idToken, QString folder) {
  co_return callService([&] { return files_.list(idToken, files_.bucket(), folder); });
}

Task<QString> LocalFileBackend::downloadToken(QString idToken, QString path) {
  co_return callService([&] { return files_.downloadToken(idToken, files_.bucket(), path); });
}

// --- over the network -----------------------------------------------------------------------------

NetworkFileBackend::NetworkFileBackend(Options options) : options_(std::move(options)) {}

NetworkFileBackend::~NetworkFileBackend() = default;

namespace {

using Query = QList<QPair<QString, QString>>;

// A body that is not a JSON object gives an empty object, so missing fields read as empty strings
// or arrays instead of failing here.
QJsonObject jsonOf(const QByteArray& body) { return QJsonDocument::fromJson(body).object(); }

}  // namespace

// Sends one request, waits for the reply or the time limit, and returns only 2xx answers;
// everything else throws. The parameters are taken by value so that the coroutine owns them while
// it is suspended.
Task<NetworkFileBackend::Answer> NetworkFileBackend::send(QByteArray method, QString route,
                                                          QList<QPair<QString, QString>> query, QString idToken,
                                                          QByteArray body, QByteArray contentType) {
  const QString base = baseUrl();
  if (base.isEmpty())
    throw StorageException(QStringLiteral("retry-limit-exceeded"), QStringLiteral("The backend cannot be reached."));
  QUrl url(base);
  // Replaces any path the base address had; only its scheme, host and port carry over to the
  // request.
  url.setPath(QString::fromLatin1(backend::web::FileHttpApi::kPrefix) + route);
  QUrlQuery q;
  // Values are encoded beforehand so that separators and plus signs inside them survive: "a+b&c"
  // goes out as "a%2Bb%26c". QUrlQuery would leave a bare plus as it is, and servers may read that
  // as a space.
  for (const auto& [key, value] : query) q.addQueryItem(key, QString::fromLatin1(QUrl::toPercentEncoding(value)));
  url.setQuery(q);
  // If the module gives no access, network_ stays null and the next request tries again.
  if (!network_) network_ = modules::newHttpAccess();
  if (!network_) throw StorageException(QStringLiteral("retry-limit-exceeded"), modules::networkModuleError());
  modules::HttpCall call;
  call.operation = modules::HttpCall::Operation::Custom;
  call.method = method;
  call.url = url;
  // A redirect is not followed: its 3xx status lies outside the success range, so it ends as an
  // error below.
  call.redirects = modules::HttpCall::Redirects::Manual;
  call.tls = options_.tls;
  if (!idToken.isEmpty()) call.headers.append({QByteArrayLiteral("Authorization"), "Bearer " + idToken.toLatin1()});
  if (!contentType.isEmpty()) call.headers.append({QByteArrayLiteral("Content-Type"), contentType});
  call.body = body;
  async::Completer<void> finished;
  // The reply belongs to this call: it ends when the call ends, however it ends.
  const std::shared_ptr<modules::HttpReply> reply = network_->send(call, [finished] { finished.tryComplete(); });
  // Shared with the timer so that a time limit can be told from other failures after the wait.
  auto timedOut = std::make_shared<bool>(false);
  async::Scheduler& scheduler = async::defaultScheduler();
  const async::TimerId timer =
      scheduler.after(options_.timeLimit, [weak = std::weak_ptr<modules::HttpReply>(reply), timedOut] {
        *timedOut = true;
        // The timer does not complete the wait itself; it relies on abort() to make the reply
        // finish. The weak pointer keeps the timer from extending the reply's life, and a timer
        // firing after the call is gone finds nothing to abort.
        if (auto r = weak.lock()) r->abort();
      });
  // Covers a reply that had already finished when send returned. The callback may have completed
  // the future too, which is why both use tryComplete.
  if (reply->isFinished()) finished.tryComplete();
  auto waiting = finished.future();
  co_await std::move(waiting);
  scheduler.cancel(timer);
  const int status = reply->status();
  // Status 0 means no HTTP answer arrived. Once the timer has fired the call fails, even if the
  // reply carries a status.
  if (*timedOut || status == 0)
    throw StorageException(QStringLiteral("retry-limit-exceeded"),
                           *timedOut ? QStringLiteral("The backend did not answer in time.") : reply->errorString());
  Answer answer{status, reply->body()};
  if (answer.status >= 200 && answer.status < 300) co_return answer;
  // A refusal is expected as {"error": {"code": ..., "message": ...}}, and its code is passed on
  // unchanged. Without a code the status decides: 502 becomes "unknown", 404 becomes
  // "invalid-argument".
  const QJsonObject error = jsonOf(answer.body).value("error").toObject();
  const QString code = error.value("code").toString();
  if (code.isEmpty())
    throw StorageException(answer.status >= 500 ? QStringLiteral("unknown") : QStringLiteral("invalid-argument"),
                           QStringLiteral("The backend answered %1.").arg(answer.status));
  throw StorageException(code, error.value("message").toString());
}

Task<QString> NetworkFileBackend::beginUpload(QString idToken, QString path, qint64 totalSize,
                                              files::UploadMetadata metadata) {
  QJsonObject custom;
  for (auto it = metadata.customMetadata.begin(); it != metadata.customMetadata.end(); ++it)
    custom.insert(it.key(), it.value());
  // JSON numbers are doubles here, so the size stays exact up to 2^53 bytes.
  const QJsonObject body{
      {QStringLiteral("bucket"), options_.bucket}, {QStringLiteral("path"), path},          {"size", double(totalSize)},
      {"contentType", metadata.contentType},       {"cacheControl", metadata.cacheControl}, {"customMetadata", custom}};
  const Answer answer =
      co_await send(QByteArray("POST"), QStringLiteral("uploads"), Query(), idToken,
                    QJsonDocument(body).toJson(QJsonDocument::Compact), QByteArray("application/json"));
  const QString id = jsonOf(answer.body).value("uploadId").toString();
  // Without an id the later steps would have no upload to address, so a successful answer lacking
  // one is still an error.
  if (id.isEmpty()) throw StorageException(QStringLiteral("unknown"), QStringLiteral("The backend named no upload."));
  co_return id;
}

// The request carries no offset, so chunks must be sent in file order, each awaited before the
// next.
Task<void> NetworkFileBackend::appendUpload(QString idToken, QString uploadId, QByteArray chunk) {
  co_await send(QByteArray("PUT"), QStringLiteral("uploads/") + uploadId, Query(), idToken, chunk,
                QByteArray("application/octet-stream"));
}

Task<files::ObjectMetadata> NetworkFileBackend::finishUpload(QString idToken, QString uploadId) {
  const Answer answer =
      co_await send(QByteArray("POST"), QStringLiteral("uploads/") + uploadId + QStringLiteral("/finish"), Query(),
                    idToken, QByteArray(), QByteArray());
  co_return backend::web::objectMetadataFromJson(jsonOf(answer.body));
}

Task<void> NetworkFileBackend::cancelUpload(QString idToken, QString uploadId) {
  // Everything send itself throws is a StorageException, so a timeout or an unreachable server is
  // swallowed here as well.
  try {
    co_await send(QByteArray("DELETE"), QStringLiteral("uploads/") + uploadId, Query(), idToken, QByteArray(),
                  QByteArray());
  } catch (const StorageException&) {
    // Already gone, or the server is away: it drops an upload nobody finishes.
  }
}

Task<files::ObjectMetadata> NetworkFileBackend::metadata(QString idToken, QString path) {
  // Metadata and content share the "object" route; "alt" chooses between them.
  const Query query{{QStringLiteral("bucket"), options_.bucket},
                    {QStringLiteral("path"), path},
                    {QStringLiteral("alt"), QStringLiteral("metadata")}};
  const Answer answer =
      co_await send(QByteArray("GET"), QStringLiteral("object"), query, idToken, QByteArray(), QByteArray());
  co_return backend::web::objectMetadataFromJson(jsonOf(answer.body));
}

// maxSize is only passed on as "max"; the body is returned as received, without a size check on
// this side.
Task<QByteArray> NetworkFileBackend::data(QString idToken, QString path, qint64 maxSize) {
  const Query query{{QStringLiteral("bucket"), options_.bucket},
                    {QStringLiteral("path"), path},
                    {QStringLiteral("alt"), QStringLiteral("media")},
                    {QStringLiteral("max"), QString::number(maxSize)}};
  const Answer answer =
      co_await send(QByteArray("GET"), QStringLiteral("object"), query, idToken, QByteArray(), QByteArray());
  co_return answer.body;
}

Task<void> NetworkFileBackend::remove(QString idToken, QString path) {
  const Query query{{QStringLiteral("bucket"), options_.bucket}, {QStringLiteral("path"), path}};
  co_await send(QByteArray("DELETE"), QStringLiteral("object"), query, idToken, QByteArray(), QByteArray());
}

Task<files::ListResult> NetworkFileBackend::list(QString idToken, QString folder) {
  const Query query{{QStringLiteral("bucket"), options_.bucket}, {QStringLiteral("folder"), folder}};
  const Answer answer =
      co_await send(QByteArray("GET"), QStringLiteral("list"), query, idToken, QByteArray(), QByteArray());
  const QJsonObject o = jsonOf(answer.body);
  files::ListResult out;
  // A missing "items" or "prefixes" array leaves its list empty, and an entry that is not a string
  // becomes an empty one.
  for (const QJsonValue& v : o.value("items").toArray()) out.items.append(v.toString());
  for (const QJsonValue& v : o.value("prefixes").toArray()) out.prefixes.append(v.toString());
  co_return out;
}

Task<QString> NetworkFileBackend::downloadToken(QString idToken, QString path) {
  const Query query{{QStringLiteral("bucket"), options_.bucket}, {QStringLiteral("path"), path}};
  const Answer answer =
      co_await send(QByteArray("POST"), QStringLiteral("download-token"), query, idToken, QByteArray(), QByteArray());
  // An answer without a token yields an empty string rather than an exception, unlike a missing
  // upload id in beginUpload.
  co_return jsonOf(answer.body).value("token").toString();
}

}  // namespace dorv::platform::storage
