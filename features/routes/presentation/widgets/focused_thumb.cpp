/*
 * Shows a photo in a fixed square and, once its ratio is known, enlarges and shifts it so that the
 * holds come into view, with their marks on top. The constructor and setImageUrl() call resolve()
 * for the ratio and then rebuild() for the picture; a ratio that arrives later goes into the
 * shared table and triggers rebuild() again. generation_ ties a running lookup to the address it
 * was started for. The marks are a separate widget over the image view and get the same rectangle,
 * so both stay aligned.
 */
#include "features/routes/presentation/widgets/focused_thumb.h"

#include "core/widgets/network_images.h"
#include "features/routes/domain/hold_focus.h"
#include "features/routes/presentation/editor/hold_overlay_painters.h"

#include <QPainter>

#include <cmath>

namespace dorv::routes {

// The hold marks over the photo's rectangle.
class FocusedThumb::Marks final : public QWidget {
 public:
  explicit Marks(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }
  void set(std::optional<editor::HoldOverlayPainter> painter, QRectF rect) {
    // shouldRepaint() is reached with a new painter only when the old one exists too, since a
    // difference in presence ends the test earlier. The comparison has to come before the move
    // below.
    const bool changed =
        painter.has_value() != painter_.has_value() || rect != rect_ || (painter && painter->shouldRepaint(*painter_));
    painter_ = std::move(painter);
    rect_ = rect;
    if (changed) update();
  }
  bool shown() const { return painter_.has_value(); }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (!painter_) return;
    QPainter p(this);
    // The painter works in the photo's own coordinates. When zoomed, the rectangle can start left
    // of or above the square, and the widget clips what lies outside.
    p.translate(rect_.topLeft());
    painter_->paint(p, rect_.size());
  }

 private:
  std::optional<editor::HoldOverlayPainter> painter_;
  QRectF rect_;
};

FocusedThumb::FocusedThumb(std::optional<QString> imageUrl, QList<RoutePoint> points, double size, int cacheWidth,
                           std::function<QWidget*()> placeholder, QWidget* parent)
    : QWidget(parent),
      imageUrl_(std::move(imageUrl)),
      points_(std::move(points)),
      size_(size),
      cacheWidth_(cacheWidth),
      placeholder_(std::move(placeholder)),
      marks_(new Marks(this)) {
  setObjectName(QStringLiteral("focusedThumb"));
  const int side = int(std::lround(size_));
  setFixedSize(side, side);
  // resolve() goes first so that a ratio already in the table zooms the very first picture.
  resolve();
  rebuild();
}

FocusedThumb::~FocusedThumb() {
  unlisten();
  // Ending the lifetime turns the tokens held by running lookups false, so they stop before
  // touching members.
  lifetime_.end();
}

QHash<QString, double>& FocusedThumb::aspects() {
  static QHash<QString, double> shared;
  return shared;
}

bool FocusedThumb::focusNeeded(const QList<RoutePoint>& points) { return holdFocusRect(points, 0).has_value(); }

bool FocusedThumb::showsMarks() const { return marks_->shown(); }

QSize FocusedThumb::sizeHint() const { return QSize(int(std::lround(size_)), int(std::lround(size_))); }

void FocusedThumb::setImageUrl(std::optional<QString> imageUrl) {
  if (imageUrl == imageUrl_) return;
  imageUrl_ = std::move(imageUrl);
  // The running lookup is retired before a new one starts; otherwise its late answer would be
  // taken for the new photo's ratio.
  unlisten();
  resolve();
  rebuild();
}

void FocusedThumb::setPoints(QList<RoutePoint> points) {
  points_ = std::move(points);
  rebuild();
}

void FocusedThumb::unlisten() {
  // A resolution still running finishes on its own and is ignored.
  if (listening_) ++generation_;
  listening_ = false;
}

void FocusedThumb::resolve() {
  const QString url = imageUrl_.value_or(QString());
  aspect_ = url.isEmpty() || !aspects().contains(url) ? std::nullopt : std::optional<double>(aspects().value(url));
  // No lookup starts without a photo, with a ratio already known, or when no holds ask for a zoom.
  if (url.isEmpty() || aspect_ || !focusNeeded(points_)) return;
  listening_ = true;
  platform::async::detach(resolveAspect(url, ++generation_));
}

platform::async::Task<void> FocusedThumb::resolveAspect(QString url, quint64 generation) {
  // The widget may be destroyed during either wait, so the token is tested after both before a
  // member is used.
  const platform::async::AliveToken alive = lifetime_.token();
  core::ImageLoader* loader = co_await loader_.resolve(this, alive);
  if (!alive) co_return;
  // From the file's header; a loader that has to decode for it does so at the unzoomed
  // thumbnail's width, so that this decode is shared.
  const std::optional<double> r =
      co_await core::imageAspectRatio(*loader, core::cachedImageProvider(url).url, cacheWidth_);
  // No ratio: the thumbnail stays unzoomed; the next thumbnail of this photo tries again.
  if (!alive || generation != generation_) co_return;
  // The lookup is over, so a later unlisten() has nothing to retire.
  listening_ = false;
  // A missing, non-finite or non-positive ratio is kept out of the table, where it would reach the
  // other thumbnails of this photo.
  if (!r || !std::isfinite(*r) || *r <= 0) co_return;
  aspects().insert(url, *r);
  aspect_ = *r;
  rebuild();
}

void FocusedThumb::rebuild() {
  const QString url = imageUrl_.value_or(QString());
  const QSizeF square(width(), height());
  const std::optional<QRectF> focus = holdFocusRect(points_, 0);
  // Zooming needs an address, a focus rectangle and a ratio. Lacking one, the photo fills the
  // square, cropped by the cover fit, and is decoded at cacheWidth_.
  const bool zoom = !url.isEmpty() && focus && aspect_;
  int decode = cacheWidth_;
  QRectF rect(QPointF(0, 0), square);
  if (zoom) {
    const QRectF fitted = fitFocusToBox(*focus, *aspect_, 1);
    rect = focusedImageRect(square, fitted, *aspect_);
    decode = focusedDecodeWidth(cacheWidth_, fitted.width());
  }
  // A new image view when the photo or its decode width changes; a move or resize keeps it.
  if (!image_ || image_->property("thumbUrl").toString() != url || decode != decodeWidth_) {
    delete image_;
    image_ = new core::DorvNetworkImage(QString(), this);
    image_->setProperty("thumbUrl", url);
    image_->setFit(core::ImageFit::cover);
    image_->setMemoryWidth(decode);
    if (placeholder_)
      if (QWidget* placeholder = placeholder_()) image_->setPlaceholder(placeholder);
    // The address goes in last, when fit, decode width and placeholder are already set.
    image_->setUrl(url);
    image_->show();
  }
  image_->setGeometry(rect.toAlignedRect());
  zoomed_ = zoom;
  decodeWidth_ = decode;
  photoRect_ = rect;
  // Only the holds of the photo shown: marks of another photo would sit on the wrong spots.
  const QList<RoutePoint> shown = holdsOfPhoto(points_, 0);
  std::optional<editor::HoldOverlayPainter> painter;
  if (!url.isEmpty() && focus && !shown.isEmpty())
    painter = editor::HoldOverlayPainter{shown, size_ / 56 * kMarkRadiusAt56, 1.1, 1.2, 0.18, 0.45};
  marks_->setGeometry(0, 0, width(), height());
  marks_->set(std::move(painter), rect);
  // An image view made above is a newer sibling and would otherwise cover the marks.
  marks_->raise();
}

}  // namespace dorv::routes
