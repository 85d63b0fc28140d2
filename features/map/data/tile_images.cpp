/*
 * Fetches and caches map tiles through three layers: TileImages counts the running loads, the
 * image loader caches and decodes, and a wrapping HTTP client adds the User-Agent before the real
 * client sends. Maps reach the shared instance through the provider.
 */
#include "features/map/data/tile_images.h"

#include "features/map/data/map_settings.h"
#include "platform/device/http_client.h"
#include "platform/device/network_image_loader.h"

namespace dorv::map {

namespace {

// The loader sends no header of its own; tile hosts ask every client to name itself.
class UserAgentHttpClient final : public platform::device::HttpClient {
 public:
  explicit UserAgentHttpClient(std::unique_ptr<platform::device::HttpClient> inner) : inner_(std::move(inner)) {}
  platform::async::Task<platform::device::HttpResponse> send(platform::device::HttpRequest request) override {
    request.headers.append({QByteArrayLiteral("User-Agent"), QByteArray(kTileUserAgent)});
    return inner_->send(std::move(request));
  }

 private:
  std::unique_ptr<platform::device::HttpClient> inner_;
};

}  // namespace

// The loader keeps using *http_, so http_ must be declared before loader_: it is then built first
// and destroyed last.
TileImages::TileImages(std::unique_ptr<platform::device::HttpClient> http, QAbstractNetworkCache* diskCache)
    : http_(std::make_unique<UserAgentHttpClient>(std::move(http))),
      loader_(std::make_unique<platform::device::NetworkImageLoader>(*http_, diskCache)) {
  loader_->setTimeout(std::chrono::seconds(60));
}

// Defined here, where the types behind the unique_ptr members are complete.
TileImages::~TileImages() = default;

std::optional<QImage> TileImages::cached(const QUrl& url) const { return loader_->cached(url); }

platform::async::Task<QImage> TileImages::load(QUrl url) {
  ++inFlight_;
  // The destructor lowers the count on success and on a throw alike; it refers to a member, so
  // this object must outlive the load.
  struct Finished {
    int& count;
    ~Finished() { --count; }
  } finished{inFlight_};
  platform::async::Task<QImage> loading = loader_->load(std::move(url));
  co_return co_await loading;
}

// Created on first use and never deleted, so no destructor runs at exit.
TileImages& TileImages::shared() {
  // The map's first tiles load the network module (the shared manager and its disk cache).
  static TileImages* tiles =
      new TileImages(std::make_unique<platform::device::NetworkHttpClient>(), platform::device::sharedNetworkCache());
  return *tiles;
}

const platform::state::Provider<TileImages*> tileImagesProvider([](platform::state::Ref&) {
  return &TileImages::shared();
});

}  // namespace dorv::map
