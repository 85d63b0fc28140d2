// What the picture tests of stored photos share: a camera photo of one colour, and the views' image
// facility over the device layer's real loader (so a stored URL is loaded as the program loads it).
#pragma once

#include <QBuffer>
#include <QColor>
#include <QImage>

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

class DeviceImageLoader final : public core::ImageLoader {
 public:
  explicit DeviceImageLoader(platform::device::NetworkImageLoader& loader) : loader_(loader) {}
  platform::async::Task<QImage> load(const QUrl& url, int width) override { return loader_.load(url, width); }
  void evict(const QUrl& url) override { loader_.evict(url); }
  platform::async::Task<QSize> size(const QUrl& url, int) override { return loader_.size(url); }

 private:
  platform::device::NetworkImageLoader& loader_;
};

}  // namespace dorv::test
