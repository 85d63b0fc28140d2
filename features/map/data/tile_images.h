// The map tiles: downloaded through a network image loader on the shared disk cache (kept by URL,
// 60 s per download), every request carrying the map's User-Agent.
#pragma once

#include <QImage>
#include <QUrl>

#include <memory>
#include <optional>

#include "platform/async/task.h"
#include "platform/state/provider.h"

class QAbstractNetworkCache;

namespace dorv::platform::device {
class HttpClient;
class NetworkImageLoader;
}  // namespace dorv::platform::device

namespace dorv::map {

class TileImages {
 public:
  // `http` gets the User-Agent header added to each request; `diskCache` may be null.
  TileImages(std::unique_ptr<platform::device::HttpClient> http, QAbstractNetworkCache* diskCache);
  ~TileImages();

  std::optional<QImage> cached(const QUrl& url) const;
  // Fails like NetworkImageLoader::load (HTTP errors, bytes that are not an image, time-out).
  platform::async::Task<QImage> load(QUrl url);
  // Loads not finished yet; whoever destroys a TileImages waits for none to be left.
  int inFlight() const { return inFlight_; }

  // The application's tiles: the shared network access manager and its disk cache.
  static TileImages& shared();

 private:
  std::unique_ptr<platform::device::HttpClient> http_;
  std::unique_ptr<platform::device::NetworkImageLoader> loader_;
  int inFlight_ = 0;
};

// The tiles the maps of a session draw from: the application's (TileImages::shared()) unless a
// test hands its own.
extern const platform::state::Provider<TileImages*> tileImagesProvider;

}  // namespace dorv::map
