// Network images: downloaded once, kept in a disk cache by URL, decoded at a bounded width and
// kept in a memory cache.
//
//   QImage photo = co_await loader.load(url, 640);   // memory, else disk cache, else network
//   loader.evict(url);                               // a damaged cached file: fetch it again
//
// A load fails with ImageLoadError for an HTTP error status and for bytes that are not an image,
// and passes on the HTTP client's HttpError and TimeoutError. Only images that decode are cached.
#pragma once

#include "platform/async/task.h"

#include <QCache>
#include <QHash>
#include <QImage>
#include <QUrl>

#include <chrono>
#include <memory>
#include <stdexcept>

class QAbstractNetworkCache;

namespace dorv::platform::device {

class HttpClient;

class ImageLoadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Decodes image bytes, scaled down (never up) to `width` pixels when above 0, the height in
// proportion; throws ImageLoadError for bytes that are not an image. Safe on any thread.
QImage decodeImage(const QByteArray& bytes, int width);

class NetworkImageLoader {
 public:
  // `diskCache` may be null (no disk cache); both must outlive the loader.
  NetworkImageLoader(HttpClient& http, QAbstractNetworkCache* diskCache, qint64 memoryCacheBytes = 96LL * 1024 * 1024);
  ~NetworkImageLoader();
  NetworkImageLoader(const NetworkImageLoader&) = delete;
  NetworkImageLoader& operator=(const NetworkImageLoader&) = delete;

  // Loads of one URL and width that overlap share one download and decode.
  async::Task<QImage> load(QUrl url, int decodeWidth = 0);
  // The image when it is in the memory cache.
  std::optional<QImage> cached(const QUrl& url, int decodeWidth = 0) const;
  // Forgets the URL in the disk cache and the memory cache; false when the disk cache had no
  // file for it (or there is no disk cache). Never throws.
  bool evict(const QUrl& url);

  void setTimeout(std::chrono::milliseconds timeout) { timeout_ = timeout; }

  // The application's loader: the shared network access manager and its disk cache.
  static NetworkImageLoader& shared();

 private:
  struct Shared;
  async::Task<QImage> fetch(QUrl url, int decodeWidth);

  HttpClient* http_;
  QAbstractNetworkCache* diskCache_;
  std::chrono::milliseconds timeout_{60000};
  std::shared_ptr<Shared> shared_;
};

}  // namespace dorv::platform::device
