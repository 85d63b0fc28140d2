// Fetching a stored file by its web address, for the photo croppers.
#pragma once

#include "platform/async/task.h"

#include <QByteArray>
#include <QUrl>

#include <chrono>

namespace dorv::platform::device {
class HttpClient;
}

namespace dorv::core {

inline constexpr std::chrono::milliseconds kDownloadTimeout{45000};

// The body of a GET answered with 200; any other status raises StateError "download <status>";
// time-outs and network failures reach the caller as they are.
platform::async::Task<QByteArray> downloadBytes(platform::device::HttpClient& http, QUrl address);

}  // namespace dorv::core
