// The picture of the photo editor: the zoom and the sharper detail drawn at a deep zoom, the photo
// look applied to the shown photo, and the painting of photo, holds and marks (the rest of
// PhotoRouteEditor is in photo_route_editor.cpp).
#include "features/routes/presentation/editor/photo_route_editor.h"

#include "core/io/image_io.h"
#include "core/io/shown_width_decode.h"
#include "core/photo_look/photo_adjust.h"
#include "core/photo_look/photo_look_notifier.h"
#include "core/widgets/network_images.h"
#include "features/routes/domain/overlapping_holds.h"
#include "features/routes/presentation/editor/hold_overlay_painters.h"
#include "platform/async/worker.h"
#include "platform/ui/blur.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace dorv::routes::editor {

namespace {

// A picture at the size it is drawn, through the photo look: sharpness, shadows and brightness,
// then the saturation matrix.
QImage lookedImage(QImage scaled, int saturation, int sharpness, int shadows, int brightness) {
  QImage image = scaled.convertToFormat(QImage::Format_RGBA8888);
  if (sharpness != 0 || shadows != 0 || brightness != 0) {
    const int w = image.width(), h = image.height();
    QByteArray pixels;
    pixels.reserve(qsizetype(w) * h * 4);
    for (int y = 0; y < h; ++y) pixels.append(reinterpret_cast<const char*>(image.constScanLine(y)), qsizetype(w) * 4);
    const QByteArray adjusted =
        core::adjustPixels(pixels, w, h, sharpness / 100.0, shadows / 100.0, brightness / 100.0);
    for (int y = 0; y < h; ++y) memcpy(image.scanLine(y), adjusted.constData() + qsizetype(y) * w * 4, size_t(w) * 4);
  }
  image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  core::applySaturationMatrix(image, 1 + saturation / 100.0);
  return image;
}

// The holds of a focused editor's own marks: the dim around them and their grown rings.
constexpr double kFocusRadius = 8;
constexpr double kFocusGrow = 1.35;

}  // namespace

// --- zoom -------------------------------------------------------------------------------------

void PhotoRouteEditor::stepZoom() {
  const double s = std::clamp(editor::nextZoomStep(scale()), editor::kMinScale, editor::kMaxScale);
  canvas_->setTransform(s, QPointF());
}

void PhotoRouteEditor::resetZoom() { canvas_->reset(); }

void PhotoRouteEditor::zoomIntoTap(QPointF view) {
  if (!QRectF(canvas_->rect()).contains(view)) return;
  const editor::ZoomTransform t =
      editor::zoomIntoTap(scale(), canvas_->translation(), view, editor::nextZoomStep(scale()));
  canvas_->setTransform(t.scale, t.translation);
}

std::optional<PhotoRouteEditor::DetailKey> PhotoRouteEditor::wantedDetail() const {
  const QSizeF size = laidOut();
  if (photo_.isNull() || size.isEmpty() || scale() <= editor::kZoomedAbove) return std::nullopt;
  const double dpr = canvas_->devicePixelRatioF();
  // Worth it only where the screen shows more pixels than the laid-out pixmap holds.
  if (size.width() * scale() * dpr <= size.width() * dpr * 1.01 || photo_.width() <= size.width() * dpr)
    return std::nullopt;
  bool invertible = false;
  const QTransform back = canvas_->transform().inverted(&invertible);
  if (!invertible) return std::nullopt;
  const QRectF shown = back.mapRect(QRectF(canvas_->rect())) & QRectF(QPointF(0, 0), size);
  if (shown.isEmpty()) return std::nullopt;
  const double fx = photo_.width() / size.width(), fy = photo_.height() / size.height();
  const QRect source =
      QRectF(shown.x() * fx, shown.y() * fy, shown.width() * fx, shown.height() * fy).toAlignedRect() & photo_.rect();
  if (source.isEmpty()) return std::nullopt;
  // Never more pixels than the photo has there, nor than the screen shows.
  const QSize pixels = QSizeF(std::min<double>(source.width(), shown.width() * scale() * dpr),
                              std::min<double>(source.height(), shown.height() * scale() * dpr))
                           .toSize()
                           .expandedTo(QSize(1, 1));
  const QRectF content(source.x() / fx, source.y() / fy, source.width() / fx, source.height() / fy);
  const QSize lookPixels = (size * dpr).toSize();
  return DetailKey{
      source, pixels, content,
      LookKey{lookPixels, look_.saturation, look_.sharpness, look_.shadows, look_.brightness, loadGeneration_}};
}

void PhotoRouteEditor::scheduleDetail() {
  // Unzoomed there is nothing to make and no timer is kept.
  if (scale() <= editor::kZoomedAbove) {
    detailTimer_.cancel();
    return;
  }
  // While the view moves, the detail waits for it to settle; the laid-out pixmap shows meanwhile.
  platform::async::Scheduler& scheduler = platform::async::defaultScheduler();
  const platform::async::AliveToken alive = lifetime_.token();
  detailTimer_ = platform::async::ScopedTimer(scheduler, scheduler.after(kDetailDelay, [this, alive] {
    if (!alive) return;
    const std::optional<DetailKey> wanted = wantedDetail();
    if (!wanted || wanted == detailKey_ || wanted == detailWanted_) return;
    detailWanted_ = wanted;
    platform::async::detach(makeDetail(*wanted));
  }));
}

platform::async::Task<void> PhotoRouteEditor::makeDetail(DetailKey key) {
  const platform::async::AliveToken alive = lifetime_.token();
  ++detailBuilds_;
  auto work = [photo = photo_, key] {
    return lookedImage(photo.copy(key.source).scaled(key.pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation),
                       key.look.saturation, key.look.sharpness, key.look.shadows, key.look.brightness);
  };
  QImage made;
  try {
    platform::async::Task<QImage> making = platform::async::runOnWorker(std::move(work));
    made = co_await making;
  } catch (...) {
    co_return;  // the laid-out pixmap stays
  }
  if (!alive || detailWanted_ != key) co_return;
  detail_ = std::move(made);
  detailKey_ = key;
  canvas_->update();
}

void PhotoRouteEditor::onTransformChanged() {
  scheduleDetail();
  decodeLater();
  const bool zoomed = scale() > editor::kZoomedAbove;
  popScope_->setCanPop(!zoomed);
  if (zoomed == zoomed_) return;
  zoomed_ = zoomed;
  rebuildButtons();
}

// --- painting ---------------------------------------------------------------------------------

bool PhotoRouteEditor::photoLookShown() const {
  return lookStarted_ && lookedKey_ == lookStarted_ && pixmapKey_ == lookedKey_ && !photoPixmap_.isNull();
}

void PhotoRouteEditor::applyPhotoLook() {
  if (photo_.isNull()) return;
  const QSize pixels = (laidOut() * canvas_->devicePixelRatioF()).toSize();
  if (pixels.isEmpty()) return;
  const LookKey key{pixels, look_.saturation, look_.sharpness, look_.shadows, look_.brightness, loadGeneration_};
  if (lookStarted_ == key) return;
  lookStarted_ = key;
  platform::async::detach(processPhotoLook(key));
}

platform::async::Task<void> PhotoRouteEditor::processPhotoLook(LookKey key) {
  const platform::async::AliveToken alive = lifetime_.token();
  ++lookProcessings_;
  // The look works on the photo at the size it is drawn: sharpening a large photo that is then
  // scaled down would be lost in the scaling and cost more. The saturation matrix goes into the
  // same picture, so a repaint only draws a pixmap.
  auto work = [photo = photo_, key] {
    return lookedImage(photo.scaled(key.pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), key.saturation,
                       key.sharpness, key.shadows, key.brightness);
  };
  QImage looked;
  try {
    platform::async::Task<QImage> making = platform::async::runOnWorker(std::move(work));
    looked = co_await making;
  } catch (...) {
    co_return;  // the plain photo stays
  }
  // A later look, size or photo asked for another picture meanwhile: this one is not shown.
  if (!alive || lookStarted_ != key) co_return;
  looked_ = std::move(looked);
  lookedKey_ = key;
  canvas_->update();
  if (magnifier_->isVisible()) magnifier_->update();
}

bool PhotoRouteEditor::holdLayerCurrent() const {
  const std::optional<int> dragged = session_.draggedIndex();
  const std::shared_ptr<const QSet<int>> overlaps = overlapsOn_ ? overlaps_ : std::shared_ptr<const QSet<int>>();
  if (!holdLayerKey_ || holdLayerKey_->dragged != dragged || holdLayerKey_->overlaps != overlaps ||
      holdLayerKey_->scale != scale() || holdLayerKey_->size != laidOut())
    return false;
  const QList<RoutePoint> holds = session_.displayPoints();
  const QList<RoutePoint>& drawn = holdLayerKey_->holds;
  if (sameList(drawn, holds)) return true;
  // While a hold is dragged the layer leaves it out: only the others count.
  if (!dragged || drawn.size() != holds.size()) return false;
  for (qsizetype i = 0; i < holds.size(); ++i) {
    if (i == *dragged) continue;
    const RoutePoint &a = drawn[i], &b = holds[i];
    if (a.x != b.x || a.y != b.y || a.type != b.type || a.size != b.size || a.photoIndex != b.photoIndex ||
        a.outline != b.outline)
      return false;
  }
  return true;
}

const QPixmap& PhotoRouteEditor::holdLayerPixmap(const QPainter& painter) const {
  if (!holdLayerCurrent()) {
    holdLayerKey_ = HoldLayerKey{session_.displayPoints(), session_.draggedIndex(),
                                 overlapsOn_ ? overlaps_ : std::shared_ptr<const QSet<int>>(), scale(), laidOut()};
    ++recordings_;
  }
  const qreal dpr = canvas_->devicePixelRatioF();
  const LayerPixmapKey key{recordings_, painter.transform(), (QSizeF(canvas_->size()) * dpr).toSize(), dpr};
  if (key == layerPixmapKey_ && !layerPixmap_.isNull()) return layerPixmap_;
  layerPixmap_ = QPixmap(key.pixels.expandedTo(QSize(1, 1)));
  layerPixmap_.setDevicePixelRatio(dpr);
  layerPixmap_.fill(Qt::transparent);
  {
    QPainter layer(&layerPixmap_);
    layer.setRenderHints(painter.renderHints());
    layer.setTransform(key.transform);
    // Every hold but the dragged one, which paintContent draws over the layer on each frame.
    detail::HoldPainter holds{holdLayerKey_->holds, canvas_, holdLayerKey_->dragged, holdLayerKey_->overlaps};
    holds.skip = holdLayerKey_->dragged;
    holds.paint(layer, holdLayerKey_->size);
  }
  ++layerRenders_;
  layerPixmapKey_ = key;
  return layerPixmap_;
}

void PhotoRouteEditor::paintContent(QPainter& p) const {
  const QSizeF size = laidOut();
  if (size.isEmpty()) return;
  const QRectF box(QPointF(0, 0), size);
  p.save();
  // On the canvas the photo's box has rounded corners of a fixed screen size whatever the zoom
  // (the magnifier clips to its own circle).
  if (p.device() == canvas_) {
    const QTransform t = p.transform();
    p.resetTransform();
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(canvas_->rect()), kCornerRadius, kCornerRadius);
    p.setClipPath(rounded);
    p.setTransform(t);
  }
  // The photo, drawn from a pixmap of the laid-out size: smooth scaling happens once per size. The
  // looked photo takes the plain one's place once a worker has made it for this size; while the
  // look changes, the previous looked photo stays.
  if (!photo_.isNull()) {
    const QSize pixels = (size * canvas_->devicePixelRatioF()).toSize();
    const bool lookReady = lookedKey_ && lookedKey_->pixels == pixels && lookedKey_->photo == loadGeneration_;
    const std::optional<LookKey> wanted = lookReady ? lookedKey_ : std::nullopt;
    if (photoPixmap_.isNull() || photoPixmap_.size() != pixels || pixmapKey_ != wanted) {
      photoPixmap_ = QPixmap::fromImage(
          lookReady ? looked_ : photo_.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
      photoPixmap_.setDevicePixelRatio(canvas_->devicePixelRatioF());
      pixmapKey_ = wanted;
    }
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawPixmap(box, photoPixmap_, QRectF(QPointF(0, 0), photoPixmap_.size()));
    // Zoomed in, the pixmap of the laid-out size has too few pixels for the screen: the part in
    // view, made at the zoom's resolution from the decoded photo (and through the same look), is
    // drawn over it once a worker has made it.
    const LookKey lookNow{pixels, look_.saturation, look_.sharpness, look_.shadows, look_.brightness, loadGeneration_};
    if (detailKey_ && !detail_.isNull() && detailKey_->look == lookNow && scale() > editor::kZoomedAbove) {
      p.drawImage(detailKey_->content, detail_);
      ++detailDraws_;
    }
  } else {
    p.fillRect(box, QColor(0, 0, 0, int(255 * 0.12)));
  }
  const QList<RoutePoint> shown = session_.displayPoints();
  if (dim_ > 0) {
    if (focus_ && !shown.isEmpty())
      FocusDimPainter{shown, dim_, kFocusRadius, kFocusGrow}.paint(p, size);
    else
      p.fillRect(box, QColor(0, 0, 0, int(std::round(255 * dim_))));
  }
  if (overlayVisible_) {
    if (const QList<holddetect::ScannedHold>* scans = scan()) detail::ScanPainter{*scans, canvas_}.paint(p, size);
  }
  detail::StrokePainter{stroke_, canvas_}.paint(p, size);
  if (overlayVisible_) {
    const std::optional<int> dragged = session_.draggedIndex();
    const std::shared_ptr<const QSet<int>> overlaps = overlapsOn_ ? overlaps_ : std::shared_ptr<const QSet<int>>();
    if (p.device() == canvas_) {
      // A pixmap of the layer: a lasso stroke, a drag or a button's repaint blits it instead of
      // drawing every hold again; the dragged hold goes over it.
      const QPixmap& layer = holdLayerPixmap(p);
      const QTransform t = p.transform();
      p.resetTransform();
      p.drawPixmap(QPointF(0, 0), layer);
      p.setTransform(t);
      if (dragged) {
        detail::HoldPainter grabbed{shown, canvas_, dragged, overlaps};
        grabbed.only = dragged;
        grabbed.paint(p, size);
      }
    } else {
      // The magnifier: the holds within its circle (the painter's clip) alone.
      detail::HoldPainter{shown, canvas_, dragged, overlaps}.paint(p, size);
    }
  }
  p.restore();
}
}  // namespace dorv::routes::editor
