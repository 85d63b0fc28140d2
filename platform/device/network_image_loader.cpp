#include "platform/device/network_image_loader.h"

#include "platform/async/worker.h"
#include "platform/async/completer.h"
#include "platform/device/http_client.h"
#include "platform/device/image_check.h"
#include "platform/modules/network.h"

#include <QAbstractNetworkCache>
#include <QBuffer>
#include <QImageReader>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <cmath>

namespace dorv::platform::device {

namespace {

// Cached files are kept this long whatever the server said: download URLs of stored photos
// never change their content (a new photo gets a new URL).
constexpr qint64 kDiskCacheDays = 30;

// The widths of the first decodes only: the application's loader lives as long as the process.
constexpr qsizetype kRecordedWidths = 4096;

QString memoryKey(const QUrl& url, int width) {
  return url.toString(QUrl::FullyEncoded) + QLatin1Char('#') + QString::number(std::max(0, width));
}

void writeDiskCache(QObject* cache, const QUrl& url, const HttpResponse& response) {
  if (!cache) return;
  modules::RawHeaders headers;
  for (const auto& h : response.headers)
    if (h.first.compare("Content-Type", Qt::CaseInsensitive) == 0) headers.append(h);
  modules::writeNetworkCache(cache, url, headers, response.body, kDiskCacheDays);
}

}  // namespace

namespace {

// Opens a reader over the bytes, refusing a cut JPEG or PNG: those decode to a grey picture
// without an error, and are refused (and so never cached) like any other unreadable answer.
void openReader(QBuffer& buffer, QImageReader& reader, const QByteArray& bytes) {
  if (!imageBytesLookComplete(reinterpret_cast<const unsigned char*>(bytes.constData()), std::size_t(bytes.size())))
    throw ImageLoadError("not a whole image");
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  reader.setDevice(&buffer);
  reader.setAutoTransform(true);
}

QSize shownSize(const QImageReader& reader, QSize stored) {
  if (stored.isValid() && (reader.transformation() & QImageIOHandler::TransformationRotate90)) stored.transpose();
  return stored;
}

}  // namespace

QImage decodeImage(const QByteArray& bytes, int width) {
  QBuffer buffer;
  QImageReader reader;
  openReader(buffer, reader, bytes);
  const QSize size = reader.size();
  // Scaled while decoding: large photos are never held at full size. The scaled size is the stored
  // picture's, before its orientation turns it: for a picture turned a quarter, the width shown is
  // its stored height.
  const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
  const int shownWidth = turned ? size.height() : size.width();
  if (width > 0 && size.isValid() && shownWidth > width) {
    const auto across = [&](int side) {
      return std::max(1, static_cast<int>(std::lround(double(side) * width / shownWidth)));
    };
    reader.setScaledSize(turned ? QSize(across(size.width()), width) : QSize(width, across(size.height())));
  }
  QImage image = reader.read();
  if (image.isNull()) throw ImageLoadError("not an image: " + reader.errorString().toStdString());
  if (width > 0 && image.width() > width)  // formats that cannot scale while decoding
    image = image.scaledToWidth(width, Qt::SmoothTransformation);
  return image;
}

QSize readImageSize(const QByteArray& bytes) {
  QBuffer buffer;
  QImageReader reader;
  openReader(buffer, reader, bytes);
  const QSize size = shownSize(reader, reader.size());
  if (!size.isValid() || size.isEmpty()) throw ImageLoadError("not an image: " + reader.errorString().toStdString());
  return size;
}

struct NetworkImageLoader::Fetched {
  QByteArray bytes;
  QSize size;
};

struct NetworkImageLoader::Shared {
  QCache<QString, QImage> memory;
  QHash<QString, async::Completer<QImage>> inFlight;
  QHash<QString, async::Completer<Fetched>> fetching;  // by URL
  QHash<QString, QSize> sizes;                         // by URL
  ImageLoadStats stats;
};

NetworkImageLoader::NetworkImageLoader(HttpClient& http, QAbstractNetworkCache* diskCache, qint64 memoryCacheBytes)
    : http_(&http), diskCache_(diskCache), shared_(std::make_shared<Shared>()) {
  // Costs are counted in kibibytes so that large caches fit QCache's int.
  shared_->memory.setMaxCost(static_cast<qsizetype>(std::max<qint64>(1, memoryCacheBytes / 1024)));
}

NetworkImageLoader::~NetworkImageLoader() = default;

NetworkImageLoader& NetworkImageLoader::shared() {
  static NetworkHttpClient* http = new NetworkHttpClient();
  // The shared manager's disk cache, found with the first load: making the loader (at start-up)
  // loads no network module.
  static NetworkImageLoader* loader = [] {
    auto* made = new NetworkImageLoader(*http, nullptr);
    made->sharedDiskCache_ = true;
    return made;
  }();
  return *loader;
}

QObject* NetworkImageLoader::diskCache() {
  if (sharedDiskCache_ && !diskCache_) diskCache_ = sharedNetworkCache();
  return diskCache_;
}

QThreadPool& NetworkImageLoader::decodePool() {
  static QThreadPool* pool = [] {
    auto* p = new QThreadPool;
    // All cores but one (at most four): a list of thumbnails decodes in parallel, and a core
    // stays free for the raster engine's painting on the global pool.
    p->setMaxThreadCount(std::clamp(QThread::idealThreadCount() - 1, 1, 4));
    p->setObjectName(QStringLiteral("imageDecodes"));
    return p;
  }();
  return *pool;
}

const ImageLoadStats& NetworkImageLoader::stats() const { return shared_->stats; }
void NetworkImageLoader::resetStats() { shared_->stats = {}; }

std::optional<QImage> NetworkImageLoader::cached(const QUrl& url, int decodeWidth) const {
  if (const QImage* image = shared_->memory.object(memoryKey(url, decodeWidth))) return *image;
  return std::nullopt;
}

std::optional<QSize> NetworkImageLoader::knownSize(const QUrl& url) const {
  const auto it = shared_->sizes.constFind(url.toString(QUrl::FullyEncoded));
  if (it == shared_->sizes.cend()) return std::nullopt;
  return *it;
}

bool NetworkImageLoader::evict(const QUrl& url) {
  const QString prefix = url.toString(QUrl::FullyEncoded) + QLatin1Char('#');
  for (const QString& key : shared_->memory.keys())
    if (key.startsWith(prefix)) shared_->memory.remove(key);
  shared_->sizes.remove(url.toString(QUrl::FullyEncoded));
  return modules::removeFromNetworkCache(diskCache(), url);
}

async::Task<QSize> NetworkImageLoader::size(QUrl url) {
  if (auto known = knownSize(url)) co_return *known;
  auto fetching = fetch(url);
  const Fetched fetched = co_await std::move(fetching);
  co_return fetched.size;
}

async::Task<QImage> NetworkImageLoader::load(QUrl url, int decodeWidth) {
  if (auto image = cached(url, decodeWidth)) co_return *image;
  const QString key = memoryKey(url, decodeWidth);
  auto it = shared_->inFlight.find(key);
  if (it != shared_->inFlight.end()) {
    const async::Completer<QImage> running = *it;
    auto waiting = running.future();
    co_return co_await std::move(waiting);
  }
  async::Completer<QImage> result;
  shared_->inFlight.insert(key, result);
  const std::shared_ptr<Shared> shared = shared_;  // the loader may go while the fetch runs
  try {
    auto fetching = fetch(url);
    QByteArray bytes = (co_await std::move(fetching)).bytes;
    auto decoding = async::runOnWorker(
        &decodePool(), [bytes = std::move(bytes), decodeWidth] { return decodeImage(bytes, decodeWidth); });
    QImage image = co_await std::move(decoding);
    shared->inFlight.remove(key);
    ++shared->stats.decodes;
    shared->stats.decodedBytes += image.sizeInBytes();
    shared->stats.widestDecode = std::max(shared->stats.widestDecode, image.width());
    if (shared->stats.decodeWidths.size() < kRecordedWidths) shared->stats.decodeWidths.append(decodeWidth);
    shared->memory.insert(key, new QImage(image), std::max<qsizetype>(1, image.sizeInBytes() / 1024));
    result.tryComplete(image);
    co_return image;
  } catch (...) {
    shared->inFlight.remove(key);
    result.completeError(std::current_exception());
    throw;
  }
}

async::Task<NetworkImageLoader::Fetched> NetworkImageLoader::fetch(QUrl url) {
  const QString key = url.toString(QUrl::FullyEncoded);
  auto it = shared_->fetching.find(key);
  if (it != shared_->fetching.end()) {
    const async::Completer<Fetched> running = *it;
    auto waiting = running.future();
    co_return co_await std::move(waiting);
  }
  async::Completer<Fetched> result;
  shared_->fetching.insert(key, result);
  const std::shared_ptr<Shared> shared = shared_;
  try {
    auto fetching = fetchUnshared(url);
    Fetched fetched = co_await std::move(fetching);
    shared->fetching.remove(key);
    ++shared->stats.headerReads;
    shared->sizes.insert(key, fetched.size);
    result.tryComplete(fetched);
    co_return fetched;
  } catch (...) {
    shared->fetching.remove(key);
    result.completeError(std::current_exception());
    throw;
  }
}

async::Task<NetworkImageLoader::Fetched> NetworkImageLoader::fetchUnshared(QUrl url) {
  const auto header = [](QByteArray bytes) {
    return async::runOnWorker(&decodePool(), [bytes = std::move(bytes)]() mutable {
      const QSize size = readImageSize(bytes);
      return Fetched{std::move(bytes), size};
    });
  };
  if (auto bytes = modules::readNetworkCache(diskCache(), url)) {
    auto reading = header(std::move(*bytes));
    co_return co_await std::move(reading);
  }
  HttpHeaders headers;
  if (credentials_) {
    auto naming = credentials_(url);
    headers = co_await std::move(naming);
  }
  auto request = http_->get(url, std::move(headers), timeout_);
  const HttpResponse response = co_await std::move(request);
  if (response.status != 200)
    throw ImageLoadError("HTTP " + std::to_string(response.status) + " for " + url.toString().toStdString());
  auto reading = header(response.body);
  Fetched fetched = co_await std::move(reading);
  writeDiskCache(diskCache(), url, response);
  co_return fetched;
}

}  // namespace dorv::platform::device
