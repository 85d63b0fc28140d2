// What the picture tests of stored photos share: a camera photo of one colour, and the views' image
// facility over the device layer's real loader (so a stored URL is loaded as the program loads it).
#pragma once

#include <QBuffer>
#include <QColor>
#include <QImage>

#include <stdexcept>

#include "core/widgets/network_images.h"
#include "platform/device/network_image_loader.h"

namespace dorv::test {

inline QByteArray solidJpeg(QSize size, QColor colour) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(colour);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPEG", 90);
  return bytes;
}

// The views' loader of a test's session, over the device loader of the program run that the test
// starts later (use()); until then it loads nothing.
class DeviceImageLoader final : public core::ImageLoader {
 public:
  void use(platform::device::NetworkImageLoader* loader) { loader_ = loader; }
  platform::async::Task<QImage> load(const QUrl& url, int width) override { return device().load(url, width); }
  void evict(const QUrl& url) override {
    if (loader_) loader_->evict(url);
  }
  platform::async::Task<QSize> size(const QUrl& url, int) override { return device().size(url); }

 private:
  platform::device::NetworkImageLoader& device() const {
    if (!loader_) throw std::runtime_error("no program run to load from");
    return *loader_;
  }
  platform::device::NetworkImageLoader* loader_ = nullptr;
};

}  // namespace dorv::test
