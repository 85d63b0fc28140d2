/*
 * Stacks two layers in one box: a photo view that loads and enhances the picture, and a
 * transparent overlay that paints the dimming and the holds. Both take their place from
 * photoRect() and the content transform, so a change of inputs, size or transform has to move the
 * photo and invalidate the overlay together. The photo view is rebuilt only for a new address;
 * other inputs just move, recolour or repaint what is there. When its pixmap is stale, the overlay
 * asks the owner's painter methods what to draw.
 */
#include "features/routes/presentation/widgets/route_photo_with_overlay.h"

#include "core/photo_look/photo_enhance.h"
#include "core/widgets/material_icon.h"
#include "core/widgets/progress_indicator.h"
#include "features/routes/domain/hold_focus.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QVBoxLayout>

#include <cmath>

namespace dorv::routes {
namespace {

// The loading placeholder: the placeholder colour with a centred progress indicator.
class PhotoPlaceholder final : public QWidget {
 public:
  explicit PhotoPlaceholder(QColor colour) : colour_(colour) {
    setObjectName(QStringLiteral("routePhotoPlaceholder"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(
        new core::CircularProgressIndicator(28, 3, QColor::fromRgba(RoutePhotoWithOverlay::kProgressAccent)), 0,
        Qt::AlignCenter);
  }
  void setColour(QColor colour) {
    colour_ = colour;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), colour_); }

 private:
  QColor colour_;
};

// The broken-image icon of a photo that failed to load.
class BrokenPhoto final : public QWidget {
 public:
  explicit BrokenPhoto(QColor colour) {
    setObjectName(QStringLiteral("routePhotoBroken"));
    auto* layout = new QVBoxLayout(this);
    icon_ = new core::MaterialIcon(QStringLiteral("broken_image"), RoutePhotoWithOverlay::kBrokenIconSize, colour);
    layout->addWidget(icon_, 0, Qt::AlignCenter);
  }
  void setColour(QColor colour) { icon_->setColor(colour); }

 private:
  core::MaterialIcon* icon_;
};

// Turns away NaN and infinity as well as zero and below, so a ratio that passes can be divided by.
bool usableRatio(double r) { return std::isfinite(r) && r > 0; }

}  // namespace

// The dimming and the holds, over the photo's widgets; never takes a touch. Drawn into a pixmap
// of its device size, drawn again only when the inputs, the content transform or the size change.
class RoutePhotoWithOverlay::Overlay final : public QWidget {
 public:
  explicit Overlay(RoutePhotoWithOverlay* owner) : QWidget(owner), owner_(owner) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setObjectName(QStringLiteral("routePhotoOverlay"));
  }
  // The overlay reads the owner's inputs and transform directly and keeps no copy to compare with,
  // so the owner has to call this whenever they change.
  void invalidate() {
    valid_ = false;
    update();
  }
  int renders() const { return renders_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    const qreal dpr = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * dpr).toSize();
    if (pixels.isEmpty()) return;
    // A 300 x 200 box at a device ratio of 1.5 gets a 450 x 300 pixmap; a move to a screen with
    // another ratio makes it stale even while valid_ is set.
    if (!valid_ || layer_.size() != pixels || layer_.devicePixelRatio() != dpr) {
      layer_ = QPixmap(pixels);
      layer_.setDevicePixelRatio(dpr);
      layer_.fill(Qt::transparent);
      QPainter p(&layer_);
      render(p);
      valid_ = true;
      ++renders_;
    }
    QPainter(this).drawPixmap(QPointF(0, 0), layer_);
  }

 private:
  void render(QPainter& p) const {
    const Inputs& in = owner_->inputs_;
    const QRectF box(QPointF(0, 0), QSizeF(owner_->size()));
    const QRectF photo = owner_->photoRect();
    p.setRenderHint(QPainter::Antialiasing);
    // Set before the transform and so in widget coordinates: it keeps the dimming and the holds
    // off the part of a covering photo that lies outside the box.
    p.setClipRect(owner_->transform_.mapRect(box));
    p.setTransform(owner_->transform_);
    QPainterPath rounded;
    rounded.addRoundedRect(photo, in.borderRadius, in.borderRadius);
    if (in.borderRadius > 0) {
      // The photo's widgets are square: its corners are covered in the box's colour.
      QPainterPath corners;
      corners.addRect(photo);
      p.fillPath(corners.subtracted(rounded), in.backgroundColor);
    }
    // The rounded clip may apply only after the corners are filled, since it cuts away exactly the
    // area they cover.
    p.setClipPath(rounded, Qt::IntersectClip);
    p.translate(photo.topLeft());
    // At most one of the two dimmings is drawn, and before the holds, so that it does not darken
    // them. A dim of 0.4 over the whole photo is black with alpha 102.
    if (const auto dim = owner_->focusDimPainter())
      dim->paint(p, photo.size());
    else if (owner_->dimsWholePhoto())
      p.fillRect(QRectF(QPointF(0, 0), photo.size()), QColor(0, 0, 0, int(std::lround(in.dim * 255))));
    if (const auto holds = owner_->holdPainter()) holds->paint(p, photo.size());
  }

  RoutePhotoWithOverlay* owner_;
  QPixmap layer_;
  bool valid_ = false;
  int renders_ = 0;
};

int RoutePhotoWithOverlay::overlayRenders() const { return overlay_->renders(); }

// The overlay has to exist before buildPhoto() runs, because that raises it above the new photo.
RoutePhotoWithOverlay::RoutePhotoWithOverlay(Inputs inputs, QWidget* parent)
    : QWidget(parent), inputs_(std::move(inputs)), overlay_(new Overlay(this)) {
  setObjectName(QStringLiteral("routePhotoWithOverlay"));
  buildPhoto();
}

void RoutePhotoWithOverlay::setInputs(Inputs inputs) {
  const bool newPhoto = inputs.imageUrl != inputs_.imageUrl;
  const bool recolour = inputs.placeholderColor != inputs_.placeholderColor || inputs.errorColor != inputs_.errorColor;
  inputs_ = std::move(inputs);
  if (newPhoto)
    buildPhoto();
  else if (recolour)
    recolourPlaceholders();
  placePhoto();
  update();
  overlay_->invalidate();
}

void RoutePhotoWithOverlay::setContentTransform(const QTransform& transform) {
  if (transform == transform_) return;
  transform_ = transform;
  placePhoto();
  update();
  overlay_->invalidate();
}

QRectF RoutePhotoWithOverlay::imageRect(QSizeF box, core::ImageFit fit, double aspectRatio) {
  const double r = usableRatio(aspectRatio) ? aspectRatio : 4.0 / 3;
  const double W = box.width(), H = box.height();
  // A 300 x 200 box has the aspect 1.5, so a 4:3 photo is the narrower one: covering, it is 300
  // wide and 225 high and starts at y = -12.5; contained, it is 200 high and about 266.7 wide and
  // starts near x = 16.7. A box without height skips the division and treats the photo as the
  // wider one.
  const bool narrower = H > 0 && r < W / H;
  QSizeF size;
  if (fit == core::ImageFit::cover)
    size = narrower ? QSizeF(W, W / r) : QSizeF(r * H, H);
  else
    size = narrower ? QSizeF(r * H, H) : QSizeF(W, W / r);
  return QRectF(QPointF((W - size.width()) / 2, (H - size.height()) / 2), size);
}

QRectF RoutePhotoWithOverlay::photoRect() const {
  const QSizeF box(size());
  const double r = usableRatio(inputs_.aspectRatio) ? inputs_.aspectRatio : 4.0 / 3;
  // The height check protects the division for the box's aspect; a box without height falls
  // through to the plain placement.
  if (inputs_.focusRect && box.height() > 0)
    return focusedImageRect(box, fitFocusToBox(*inputs_.focusRect, r, box.width() / box.height()), r);
  return imageRect(box, inputs_.fit, r);
}

std::optional<editor::FocusDimPainter> RoutePhotoWithOverlay::focusDimPainter() const {
  // The negated comparison also turns away a NaN dim. Focus dimming needs visible holds to leave
  // clear; without them this yields nothing and dimsWholePhoto() takes over.
  if (!(inputs_.dim > 0) || !inputs_.focusMode || !inputs_.showOverlay || inputs_.holds.isEmpty()) return std::nullopt;
  return editor::FocusDimPainter{inputs_.holds, inputs_.dim, kMarkerRadius, kFocusGrow};
}

bool RoutePhotoWithOverlay::dimsWholePhoto() const { return inputs_.dim > 0 && !focusDimPainter(); }

std::optional<editor::ReadOnlyHoldOverlayPainter> RoutePhotoWithOverlay::holdPainter() const {
  if (!inputs_.showOverlay || inputs_.holds.isEmpty()) return std::nullopt;
  // Together with the check above this is the condition of focusDimPainter(), so the enlarged,
  // glowing markers appear exactly when the focus dimming does, with the same radius and growth.
  const bool focus = inputs_.focusMode && inputs_.dim > 0;
  editor::ReadOnlyHoldOverlayPainter painter;
  painter.grow = focus ? kFocusGrow : 1;
  painter.glow = focus;
  painter.points = inputs_.holds;
  painter.radius = kMarkerRadius;
  painter.strokeWidth = 2;
  painter.shadowBlur = 3;
  painter.shadowOpacity = 0.22;
  painter.fillOpacity = 0.45;
  return painter;
}

void RoutePhotoWithOverlay::buildPhoto() {
  // Deleting the view clears photo_ by itself, as it is a QPointer; image_ is reset too, so
  // imageView() returns null when the new address is empty.
  delete photo_;
  image_ = nullptr;
  const QString url = inputs_.imageUrl;
  if (url.trimmed().isEmpty()) {
    // No address: nothing to load, the photo shows as broken.
    photo_ = new BrokenPhoto(inputs_.errorColor);
    photo_->setParent(this);
    photo_->show();
    // A child added later stacks above its siblings, so the overlay has to be lifted again after a
    // rebuild.
    overlay_->raise();
    placePhoto();
    return;
  }
  const QColor placeholder = inputs_.placeholderColor, error = inputs_.errorColor;
  // Decoded at the width the photo is shown at (the box, or the zoomed rectangle in the viewer),
  // once laid out; the photo look processes the same picture.
  image_ = new core::DorvCachedImage(
      url, [placeholder] { return new PhotoPlaceholder(placeholder); }, [error] { return new BrokenPhoto(error); },
      core::kDecodeAtBoxWidth);
  const QUrl address = core::cachedImageProvider(url).url;
  // Until the decode width is known the key ends in "@layout" and there is no loader; the callback
  // below then sets a key ending in, say, "@800" together with a loader for that width.
  auto* enhance = new core::PhotoEnhance(
      image_, core::PhotoImageSource{address.toString() + QStringLiteral("@layout"), {}}, core::PhotoFit::cover, this);
  const QPointer<core::PhotoEnhance> guard(enhance);
  image_->setOnDecodeWidth([guard, address](int width) {
    if (!guard) return;
    const core::CachedImageSource source{address, width};
    // Laid out by now: the loader of the session it is shown in.
    guard->setSource({address.toString() + QLatin1Char('@') + QString::number(width),
                      [source, loader = core::imageLoaderOf(guard)] { return source.load(*loader); }});
  });
  photo_ = enhance;
  photo_->show();
  overlay_->raise();
  placePhoto();
}

void RoutePhotoWithOverlay::recolourPlaceholders() {
  // By type, not through the meta-object: these small views declare no Q_OBJECT of their own.
  for (QWidget* w : findChildren<QWidget*>()) {
    if (auto* p = dynamic_cast<PhotoPlaceholder*>(w)) p->setColour(inputs_.placeholderColor);
    if (auto* b = dynamic_cast<BrokenPhoto*>(w)) b->setColour(inputs_.errorColor);
  }
}

void RoutePhotoWithOverlay::placePhoto() {
  // Rounded outwards to whole pixels, so no gap opens at the edges: a photo from y = -12.5 to
  // 212.5 is laid out from -13 to 213.
  if (photo_) photo_->setGeometry(transform_.mapRect(photoRect()).toAlignedRect());
}

void RoutePhotoWithOverlay::resizeEvent(QResizeEvent*) {
  overlay_->setGeometry(rect());
  overlay_->invalidate();
  placePhoto();
}

void RoutePhotoWithOverlay::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setClipRect(rect());
  // The background goes through the same transform as the photo, so the bars beside a contained
  // photo zoom and pan with it.
  p.fillRect(transform_.mapRect(QRectF(rect())), inputs_.backgroundColor);
}

}  // namespace dorv::routes
