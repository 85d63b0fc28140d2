// Network images: downloaded once, kept in a disk cache by URL, decoded at a bounded width and
// kept in a memory cache.
//
//   QImage photo = co_await loader.load(url, 640);   // memory, else disk cache, else network
//   QSize full = co_await loader.size(url);          // from the file's header, never decoded
//   loader.evict(url);                               // a damaged cached file: fetch it again
//
// A load fails with ImageLoadError for an HTTP error status and for bytes that are not an image,
// and passes on the HTTP client's HttpError and TimeoutError. Only images whose header reads are
// kept in the disk cache. Decodes run on a thread pool of their own: the raster engine paints on
// Qt's global pool, and a first paint must not wait behind a photo's decode. The memory cache is
// bounded by the decoded bytes it holds.
#pragma once

#include "platform/async/task.h"

#include <QCache>
#include <QHash>
#include <QImage>
#include <QList>
#include <QSize>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>

class QAbstractNetworkCache;
class QObject;
class QThreadPool;

namespace dorv::platform::device {

class HttpClient;

class ImageLoadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Decodes image bytes, scaled down (never up) to `width` pixels when above 0, the height in
// proportion; throws ImageLoadError for bytes that are not an image. Safe on any thread.
QImage decodeImage(const QByteArray& bytes, int width);
// The size of the picture as shown (its orientation applied), read from the header without
// decoding; throws ImageLoadError for bytes that are not a whole image. Safe on any thread.
QSize readImageSize(const QByteArray& bytes);

// What a loader has done, for tests and benchmarks.
struct ImageLoadStats {
  int decodes = 0;          // full decodes (each at its width)
  int headerReads = 0;      // sizes read from a header
  qint64 decodedBytes = 0;  // the pixels of every decode
  int widestDecode = 0;     // the widest decoded picture
  QList<int> decodeWidths;  // the width asked for by each of the first 4096 decodes (0: full size)
};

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
  // The picture's full size (orientation applied), read from its header: the bytes are fetched
  // like a load's (one download shared with loads running at the same time) but not decoded.
  // Remembered per URL, also from every decode.
  async::Task<QSize> size(QUrl url);
  std::optional<QSize> knownSize(const QUrl& url) const;
  // Forgets the URL in the disk cache and the memory cache; false when the disk cache had no
  // file for it (or there is no disk cache). Never throws.
  bool evict(const QUrl& url);

  void setTimeout(std::chrono::milliseconds timeout) { timeout_ = timeout; }
  // The headers a download of `url` carries besides the loader's own: the program names its
  // signed-in user to its backend's web server (and to no other host) here. Asked before each
  // download from the network, never for the caches.
  using Credentials = std::function<async::Task<QList<QPair<QByteArray, QByteArray>>>(QUrl url)>;
  void setCredentials(Credentials credentials) { credentials_ = std::move(credentials); }
  const ImageLoadStats& stats() const;
  void resetStats();

  // The pool image decodes run on (not Qt's global one, which the raster engine paints with).
  static QThreadPool& decodePool();

  // The application's loader: the shared network access manager and its disk cache.
  static NetworkImageLoader& shared();

 private:
  struct Shared;
  struct Fetched;
  // The bytes of the URL and their header's size: disk cache, else network (written to the disk
  // cache once the header reads). One fetch per URL at a time.
  async::Task<Fetched> fetch(QUrl url);
  async::Task<Fetched> fetchUnshared(QUrl url);

  // The disk cache, that of the shared manager when so made.
  QObject* diskCache();

  HttpClient* http_;
  QObject* diskCache_;
  bool sharedDiskCache_ = false;
  std::chrono::milliseconds timeout_{60000};
  Credentials credentials_;
  std::shared_ptr<Shared> shared_;
};

}  // namespace dorv::platform::device
