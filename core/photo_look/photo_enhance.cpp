/*
 * Lays a processed copy of a photo over the photo view. PhotoEnhance watches the look and creates,
 * updates or deletes the overlay; the overlay turns source and look into a cache key, takes a
 * cached picture or loads and adjusts one on a worker, and then repaints. A generation number,
 * raised at each start, makes results of older runs drop out, and a lifetime token stops a run
 * whose widget is gone. Painting reuses a pixmap already fitted to the view.
 */
#include "core/photo_look/photo_enhance.h"

#include "core/photo_look/photo_adjust.h"
#include "core/photo_look/photo_look_notifier.h"
#include "platform/async/worker.h"

#include <QPainter>

namespace dorv::core {

namespace async = platform::async;

PhotoEnhanceCache& PhotoEnhanceCache::instance() {
  static PhotoEnhanceCache cache;
  return cache;
}

std::optional<QImage> PhotoEnhanceCache::find(const Key& key) const {
  for (const auto& [k, image] : entries_) {
    if (k == key) return image;
  }
  return std::nullopt;
}

// A known key gets its new image but keeps its place in the queue, so it is evicted no later than
// before.
void PhotoEnhanceCache::insert(const Key& key, QImage image) {
  for (auto& entry : entries_) {
    if (entry.first == key) {
      entry.second = std::move(image);
      return;
    }
  }
  entries_.append({key, std::move(image)});
  while (entries_.size() > kCapacity) entries_.removeFirst();
}

void drawFitted(QPainter& painter, const QRect& box, const QImage& image, PhotoFit fit) {
  if (image.isNull() || box.isEmpty()) return;
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  if (fit == PhotoFit::fill) {
    painter.drawImage(box, image);
    return;
  }
  // A 400 x 300 picture in a 200 x 200 box becomes about 267 x 200 at x = -33 with cover, and 200
  // x 150 at y = 25 with contain.
  const QSizeF size =
      QSizeF(image.size())
          .scaled(box.size(), fit == PhotoFit::cover ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
  const QRectF target(box.x() + (box.width() - size.width()) / 2, box.y() + (box.height() - size.height()) / 2,
                      size.width(), size.height());
  painter.save();
  // With cover the target reaches past the box, so it is clipped; save() and restore() give the
  // caller its own clip back.
  painter.setClipRect(box);
  painter.drawImage(target, image);
  painter.restore();
}

namespace detail {

SharpImage::SharpImage(PhotoImageSource source, PhotoFit fit, QWidget* parent)
    : QWidget(parent), source_(std::move(source)), fit_(fit) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setObjectName(QStringLiteral("photoEnhanceOverlay"));
}

void SharpImage::setValues(int sharpness, int shadows, int brightness, int saturation) {
  PhotoEnhanceCache::Key key{source_.identity, sharpness, shadows, brightness, saturation};
  if (key_ == key) return;
  key_ = key;
  // While hidden only the key is stored; showEvent() starts the work later.
  if (isVisible()) process();
}

void SharpImage::setSource(PhotoImageSource source) {
  source_ = std::move(source);
  if (!key_) return;
  key_->identity = source_.identity;
  // Forgetting the last start makes the next show process again, even if the new source has the
  // same identity.
  started_.reset();
  if (isVisible()) process();
}

void SharpImage::showEvent(QShowEvent*) {
  // Showing the widget again with an unchanged key repeats no work.
  if (key_ && started_ != key_) process();
}

void SharpImage::process() {
  if (!key_) return;
  started_ = key_;
  if (auto hit = PhotoEnhanceCache::instance().find(*key_)) {
    ++generation_;  // an earlier processing still running must not replace the hit
    shown_ = *hit;
    update();
    emit shownChanged();
    return;
  }
  // The old picture belongs to another key, so it is cleared and the plain photo shows until the
  // new one is ready.
  shown_ = QImage();
  update();
  async::detach(run(*key_, ++generation_));
}

async::Task<void> SharpImage::run(PhotoEnhanceCache::Key key, std::uint64_t generation) {
  // The image may go while the photo loads or the worker adjusts it.
  const async::AliveToken alive = lifetime_.token();
  if (!source_.load) co_return;
  QImage image;
  try {
    async::Task<QImage> loading = source_.load();
    image = co_await loading;
  } catch (...) {
    co_return;  // the photo view underneath shows the failure
  }
  // The token is tested first because generation_ is a member and can't be read once the widget is
  // gone.
  if (!alive || generation_ != generation) co_return;
  // Sharpening and the tone curve only within the size limits; the saturation matrix always.
  const bool adjust = (key.sharpness != 0 || key.shadows != 0 || key.brightness != 0) && image.width() >= kMinSide &&
                      image.height() >= kMinSide && image.width() <= kMaxSide && image.height() <= kMaxSide;
  // Saturation 10 gives 1.1; a 3000 x 2000 picture, over the side limit, then gets this factor but
  // no sharpening or tone curve.
  const double factor = 1 + key.saturation / 100.0;
  if (!adjust && factor == 1) co_return;
  if (image.isNull()) co_return;
  ++processCount_;
  const double amount = key.sharpness / 100.0, shadows = key.shadows / 100.0, brightness = key.brightness / 100.0;
  // The work captures values only and touches no member, so it can finish on the worker after the
  // widget is deleted.
  auto work = [image = std::move(image), adjust, amount, shadows, brightness, factor] {
    QImage out;
    if (adjust) {
      const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
      if (rgba.isNull()) return QImage();
      const int w = rgba.width(), h = rgba.height();
      QByteArray pixels;
      pixels.reserve(qsizetype(w) * h * 4);
      // Copied row by row because adjustPixels() expects rows without padding between them.
      for (int y = 0; y < h; ++y) pixels.append(reinterpret_cast<const char*>(rgba.constScanLine(y)), qsizetype(w) * 4);
      const QByteArray adjusted = adjustPixels(pixels, w, h, amount, shadows, brightness);
      out = QImage(w, h, QImage::Format_RGBA8888);
      for (int y = 0; y < h; ++y) memcpy(out.scanLine(y), adjusted.constData() + qsizetype(y) * w * 4, size_t(w) * 4);
    } else {
      out = image;
    }
    out = out.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    applySaturationMatrix(out, factor);
    return out;
  };
  QImage result;
  try {
    async::Task<QImage> processing = async::runOnWorker(std::move(work));
    result = co_await processing;
  } catch (...) {
    co_return;
  }
  // The key may have changed while the worker ran; such a result is neither shown nor cached.
  if (!alive || generation_ != generation || result.isNull()) co_return;
  PhotoEnhanceCache::instance().insert(key, result);
  shown_ = result;
  update();
  emit shownChanged();
}

void SharpImage::paintEvent(QPaintEvent*) {
  if (shown_.isNull()) return;
  QPainter painter(this);
  const qreal dpr = devicePixelRatioF();
  const QSize pixels = (QSizeF(size()) * dpr).toSize();
  // A view far larger than the picture (zoomed in) draws it scaled instead of keeping a pixmap
  // of many megapixels.
  constexpr qint64 kMaxFittedPixels = 16'000'000;
  // A view of 5000 x 4000 device pixels has 20 million and takes this path.
  if (qint64(pixels.width()) * pixels.height() > kMaxFittedPixels) {
    drawFitted(painter, rect(), shown_, fit_);
    return;
  }
  // The fitted pixmap is rebuilt only when the picture or the view's device pixel size, and so
  // also its scale, changes that product; otherwise a repaint just copies it.
  if (fitted_.isNull() || fittedOf_ != shown_.cacheKey() || fittedSize_ != pixels) {
    fitted_ = QPixmap(pixels.expandedTo(QSize(1, 1)));
    // Lets drawFitted() work in the widget's logical coordinates: a 300 x 200 view at ratio 2 has
    // a 600 x 400 pixmap.
    fitted_.setDevicePixelRatio(dpr);
    fitted_.fill(Qt::transparent);
    QPainter fit(&fitted_);
    drawFitted(fit, rect(), shown_, fit_);
    fit.end();
    fittedOf_ = shown_.cacheKey();
    fittedSize_ = pixels;
    ++fitCount_;
  }
  painter.drawPixmap(0, 0, fitted_);
}

}  // namespace detail

PhotoEnhance::PhotoEnhance(QWidget* photoView, PhotoImageSource source, PhotoFit fit, QWidget* parent)
    : ConsumerWidget(parent), photo_(photoView), source_(std::move(source)), fit_(fit) {
  // Parenting hands the photo view to this widget, and an overlay created later as a child stacks
  // above it.
  if (photo_) photo_->setParent(this);
}

void PhotoEnhance::setSource(PhotoImageSource source) {
  source_ = std::move(source);
  if (overlay_) overlay_->setSource(source_);
}

void PhotoEnhance::resizeEvent(QResizeEvent*) {
  if (photo_) photo_->setGeometry(rect());
  if (overlay_) overlay_->setGeometry(rect());
}

void PhotoEnhance::refresh(platform::state::WidgetRef& ref) {
  const PhotoLook look = ref.watch(photoLookProvider);
  saturation_ = 1 + look.saturation / 100.0;
  const bool changesPicture = look.sharpness != 0 || look.shadows != 0 || look.brightness != 0 || saturation_ != 1;
  if (changesPicture) {
    if (!overlay_) {
      overlay_ = new detail::SharpImage(source_, fit_, this);
      overlay_->setGeometry(rect());
      // Shown before it has a key, so showEvent() does nothing yet and setValues() below starts
      // the work if the overlay is visible.
      overlay_->show();
    }
    overlay_->setValues(look.sharpness, look.shadows, look.brightness, look.saturation);
  } else if (overlay_) {
    // Deleting ends the overlay's lifetime token, so a run still in progress stops at its next
    // check.
    delete overlay_;
    overlay_ = nullptr;
  }
}

}  // namespace dorv::core
