#include "core/io/download.h"

#include "platform/async/errors.h"
#include "platform/device/http_client.h"

namespace dorv::core {

platform::async::Task<QByteArray> downloadBytes(platform::device::HttpClient& http, QUrl address) {
  platform::async::Task<platform::device::HttpResponse> request = http.get(std::move(address), {}, kDownloadTimeout);
  const platform::device::HttpResponse response = co_await request;
  if (response.status != 200) throw platform::async::StateError("download " + std::to_string(response.status));
  co_return response.body;
}

}  // namespace dorv::core
