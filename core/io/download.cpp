#include "core/io/download.h"

#include "core/backend/program_backend.h"
#include "core/data/database_provider.h"
#include "platform/async/errors.h"
#include "platform/auth/auth_client.h"
#include "platform/device/http_client.h"
#include "platform/storage/storage.h"

namespace dorv::core {

namespace {

bool sameOrigin(const QUrl& a, const QUrl& b) {
  const auto portOf = [](const QUrl& u) { return u.port(u.scheme() == QLatin1String("https") ? 443 : 80); };
  return a.isValid() && b.isValid() && !a.host().isEmpty() && a.scheme() == b.scheme() &&
         a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && portOf(a) == portOf(b);
}

}  // namespace

platform::async::Task<QList<QPair<QByteArray, QByteArray>>> backendDownloadHeaders(QUrl url) {
  // Never opens the program's stack for a download: before it is open there is nobody to name.
  const StorageHandle handle = ProgramHandles::process().storage;
  if (!handle.opened() && !programBackendIsOpen()) co_return {};
  platform::storage::Storage* storage = handle.get();
  if (!storage) co_return {};
  // Where the request really goes: a stored URL of the program's bucket loads from this run's
  // server (the network manager's resolver).
  const QString base = storage->baseUrl();
  if (base.isEmpty() || !sameOrigin(programDownloadAddress(url), QUrl(base))) co_return {};
  platform::auth::AuthClient& auth = storage->auth();
  std::optional<QString> token;
  try {
    auto asking = auth.getIdToken();
    token = co_await std::move(asking);
  } catch (const platform::auth::AuthException&) {
    co_return {};  // it goes as a signed-out download, which the server judges as one
  }
  if (!token || token->isEmpty()) co_return {};
  co_return QList<QPair<QByteArray, QByteArray>>{{QByteArrayLiteral("Authorization"), "Bearer " + token->toLatin1()}};
}

platform::async::Task<QByteArray> downloadBytes(platform::device::HttpClient& http, QUrl address) {
  auto naming = backendDownloadHeaders(address);
  platform::device::HttpHeaders headers = co_await std::move(naming);
  platform::async::Task<platform::device::HttpResponse> request =
      http.get(std::move(address), std::move(headers), kDownloadTimeout);
  const platform::device::HttpResponse response = co_await request;
  if (response.status != 200) throw platform::async::StateError("download " + std::to_string(response.status));
  co_return response.body;
}

}  // namespace dorv::core
