// Fetching a stored file by its web address, for the photo croppers, and the headers every
// download of the program's own files carries.
#pragma once

#include "platform/async/task.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QUrl>

#include <chrono>

namespace dorv::platform::device {
class HttpClient;
}

namespace dorv::core {

inline constexpr std::chrono::milliseconds kDownloadTimeout{45000};

// The headers of a download of `url`: the signed-in user's current ID token (refreshed as the
// file requests refresh it, from the same source) when the URL loads from the backend's own web
// server, so that files its rules guard load for whoever may read them; none for any other host,
// while signed out and while the program's storage is not open.
platform::async::Task<QList<QPair<QByteArray, QByteArray>>> backendDownloadHeaders(QUrl url);

// The body of a GET answered with 200, with backendDownloadHeaders; any other status raises StateError "download
// <status>"; time-outs and network failures reach the caller as they are.
platform::async::Task<QByteArray> downloadBytes(platform::device::HttpClient& http, QUrl address);

}  // namespace dorv::core
