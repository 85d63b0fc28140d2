/*
 * Draws a tile map in a widget, with marker widgets and an attribution button on top. Mouse,
 * wheel, pinch and animation steps become panBy or zoomAround; these and moveTo end in setCamera,
 * which stores the new view, lays out the overlay, schedules a repaint and reports the change.
 * Painting takes tiles from the cache and asks requestTile for those it lacks; a finished load
 * only schedules another paint, which looks in the cache again. State carries what must last
 * between events: tile bookkeeping, animations and the phase of the current press.
 */
#include "features/map/presentation/dorv_map.h"

#include <QCache>
#include <QGestureEvent>
#include <QHash>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPinchGesture>
#include <QPushButton>
#include <QSet>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

#include "core/widgets/retire_widget.h"
#include "core/theme/app_colors.h"
#include "core/theme/theme_change.h"
#include "core/utils/web_links.h"
#include "core/widgets/interaction.h"
#include "core/widgets/material_icon.h"
#include "features/map/data/map_settings.h"
#include "features/map/data/tile_images.h"
#include "platform/async/scheduler.h"
#include "platform/async/task.h"
#include "platform/device/url_launcher.h"
#include "platform/state/provider_container.h"
#include "platform/state/provider_scope.h"
#include "platform/ui/animated.h"
#include "platform/ui/animation_driver.h"
#include "platform/ui/blur.h"

namespace dorv::map {

namespace {

constexpr int kFadeMs = 100;
// Pixels the pointer may stray before a press turns into a drag, or a held double click into a
// zoom drag.
constexpr double kTapSlop = 8;
constexpr double kDoubleTapDragPerZoom = 100;
constexpr int kFlingMs = 650;
constexpr int kAttributionHeight = 24;
// A tile that failed at 5000 ms is not asked for again before 35000, and then only when a paint
// needs it.
constexpr int kFailedRetryMs = 30000;

// Paints the rounded pin glyph with its soft shadow; the tip is at the bottom centre.
class PinGlyph final : public QWidget {
 public:
  PinGlyph(QColor color, int size, QWidget* parent = nullptr) : QWidget(parent), color_(color), size_(size) {
    setFixedSize(size, size);
    // The glyph is only a picture; clicks go to the tap detector around it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath glyph;
    const QFont font = core::materialIconFont(size_);
    const QFontMetricsF metrics(font);
    // The icon font draws this name as a single glyph, so the advance of the whole text is the
    // icon's width.
    const QString name = QStringLiteral("location_on");
    const double w = metrics.horizontalAdvance(name);
    // The baseline centres the font's line box on the square: with size 40, ascent 44 and height
    // 48 it lies at 44 - 4 = 40.
    glyph.addText(QPointF((size_ - w) / 2, metrics.ascent() - (metrics.height() - size_) / 2), font, name);
    platform::ui::paintShadow(p, glyph, platform::ui::Shadow{QColor(0, 0, 0, 97), QPointF(0, 0), 6, 0});
    p.fillPath(glyph, color_);
  }

 private:
  QColor color_;
  int size_;
};

}  // namespace

// The pin is made without a parent; setMarkers makes it a child of the map.
MapMarker dorvPin(LatLng position, PinOptions options) {
  auto* glyph = new PinGlyph(options.color, options.size);
  auto* pin = new core::KeyTapDetector(glyph, options.onTap);
  pin->setRingRadius(12);
  pin->setFixedSize(options.size, options.size);
  pin->setObjectName(QStringLiteral("dorvPin"));
  pin->setAccessibleName(options.label);
  // A pin without an action takes neither focus nor mouse, so the map beneath it can still be
  // dragged and tapped through it.
  if (!options.onTap) {
    pin->setFocusPolicy(Qt::NoFocus);
    pin->setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  return MapMarker{position, pin};
}

// Turns light tiles dark by inverting brightness while roughly keeping the hue. The weights of
// each channel add up to -1, so greys simply invert: white becomes black and 200 becomes 55. Pure
// red becomes 255, 146, 146, still reddish.
QImage darkTile(const QImage& tile) {
  // This format stores each pixel as one QRgb, which the cast of the scan line below depends on.
  // The caller's image stays untouched, since scanLine detaches the copy.
  QImage out = tile.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < out.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < out.width(); ++x) {
      const QRgb c = line[x];
      const double r = qRed(c), g = qGreen(c), b = qBlue(c);
      const auto channel = [](double v) { return int(std::clamp(v, 0.0, 255.0) + 0.5); };
      line[x] = qRgba(channel(0.574 * r - 1.43 * g - 0.144 * b + 255), channel(-0.426 * r - 0.43 * g - 0.144 * b + 255),
                      channel(-0.426 * r - 1.43 * g + 0.856 * b + 255), qAlpha(c));
    }
  }
  return out;
}

struct DorvMap::State {
  TileImages* tiles = nullptr;
  QHash<QString, qint64> arrivedAt;  // URL -> driver time of arrival, for the fade
  // URLs asked for and not answered yet; repaints during a load would otherwise ask for the same
  // tile again.
  QSet<QString> pending;
  QHash<QString, qint64> failedAt;    // URL -> monotonic ms of the failure
  QCache<QString, QImage> dark{160};  // dark copies, by URL
  platform::ui::Animation* fade = nullptr;
  platform::ui::Animation* fling = nullptr;
  platform::ui::Animation* zoomAnimation = nullptr;
  QPointF flingVelocity;  // px per ms
  // The part of the fling's curve already applied, so that each frame pans only by the difference.
  double flingDone = 0;
  double zoomFrom = 0, zoomTo = 0;
  QPointF zoomAnchor;
  // A second press held after a double click zooms as it is dragged up or down.
  bool doubleTapHeld = false;
  bool doubleTapMoved = false;
  QPointF doubleTapPos;
  // The zoom when the second press began; the drag is measured from it, so moving back to the
  // start restores it.
  double doubleTapZoom = 0;
  bool pressed = false;
  bool dragging = false;
  QPointF pressPos, lastPos;
  qint64 lastMoveMs = 0;
  QPointF velocity;
  QPushButton* info = nullptr;
  platform::ui::AnimatedOpacity* popup = nullptr;
};

DorvMap::DorvMap(Options options, QWidget* parent)
    : QWidget(parent),
      center_{std::clamp(options.center.lat, -kMaxLatitude, kMaxLatitude), wrapLongitude(options.center.lng)},
      zoom_(clampZoom(options.zoom)),
      interactive_(options.interactive),
      state_(std::make_unique<State>()) {
  setObjectName(QStringLiteral("dorvMap"));
  // Promises Qt that each paint covers the whole widget; paintEvent keeps this by filling the
  // background first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  state_->fade = new platform::ui::Animation(this);
  // The animated value is ignored: the animation only keeps repaints coming while paintEvent works
  // out each tile's opacity from its arrival time.
  connect(state_->fade, &platform::ui::Animation::valueChanged, this, [this] { update(); });

  state_->fling = new platform::ui::Animation(this);
  connect(state_->fling, &platform::ui::Animation::valueChanged, this, [this](double t) {
    // The distance still to go follows the deceleration curve of the animation.
    const double total = kFlingMs / 3.0;
    // OutCubic starts with slope 3, so a third of the duration makes the glide begin at the
    // release speed. At 0.6 px per ms it covers 0.6 * 650 / 3 = 130 px in all.
    const double step = (t - state_->flingDone) * total;
    state_->flingDone = t;
    panBy(-state_->flingVelocity * step, true);
  });
  state_->zoomAnimation = new platform::ui::Animation(this);
  connect(state_->zoomAnimation, &platform::ui::Animation::valueChanged, this, [this](double t) {
    zoomAround(state_->zoomAnchor, state_->zoomFrom + (state_->zoomTo - state_->zoomFrom) * t, true);
  });

  if (interactive_) grabGesture(Qt::PinchGesture);

  // Attribution: an information button that fades a credit in and out.
  state_->info = new QPushButton(this);
  state_->info->setObjectName(QStringLiteral("mapAttributionButton"));
  state_->info->setFixedSize(kAttributionHeight, kAttributionHeight);
  state_->info->setFont(core::materialIconFont(16));
  state_->info->setText(QStringLiteral("info"));
  state_->info->setCursor(Qt::PointingHandCursor);
  state_->info->setAccessibleName(QStringLiteral("© OpenStreetMap contributors"));
  auto* credit = new QPushButton;
  credit->setObjectName(QStringLiteral("mapAttributionLink"));
  credit->setText(QStringLiteral("© OpenStreetMap contributors"));
  credit->setCursor(Qt::PointingHandCursor);
  QFont creditFont = credit->font();
  creditFont.setUnderline(true);
  creditFont.setPixelSize(12);
  credit->setFont(creditFont);
  connect(credit, &QPushButton::clicked, this,
          [this] { platform::async::detach(core::openWebLink(this, mapCopyrightPage().toString())); });
  state_->popup = new platform::ui::AnimatedOpacity(credit, 0.0, this);
  state_->popup->hide();
  connect(state_->info, &QPushButton::clicked, this, [this] {
    // Asks for the opacity being faded to, not the current one, so a click in the middle of a fade
    // reverses it.
    const bool open = state_->popup->targetOpacity() < 0.5;
    if (open) state_->popup->show();
    state_->popup->raise();
    state_->popup->setOpacity(open ? 1.0 : 0.0, 200);
    layoutOverlay();
  });
  const auto applyLook = [this, credit] {
    const bool dark = core::AppColorsX::isDark(this);
    const core::AppColors colors = core::AppColorsX::col(this);
    const QString fg = colors.text.name(QColor::HexRgb);
    const QString bg = colors.card.name(QColor::HexArgb);
    state_->info->setStyleSheet(
        QStringLiteral("QPushButton{border:none;border-radius:12px;color:%1;background:%2;}").arg(fg, bg));
    credit->setStyleSheet(
        QStringLiteral("QPushButton{color:%1;background:%2;border:none;border-radius:6px;padding:3px 8px;}")
            .arg(fg, bg));
    state_->dark.clear();
    Q_UNUSED(dark);
    update();
  };
  // The hook covers later theme changes only by being called, so the look is also applied once by
  // hand below.
  core::onThemeChange(this, applyLook);
  applyLook();
}

// Ends the tokens handed to running tile loads, which then return without touching this widget.
DorvMap::~DorvMap() { lifetime_.end(); }

bool DorvMap::event(QEvent* event) {
  if (event->type() == QEvent::Gesture && interactive_) {
    auto* gestures = static_cast<QGestureEvent*>(event);
    if (auto* pinch = static_cast<QPinchGesture*>(gestures->gesture(Qt::PinchGesture))) {
      // The gesture reports screen coordinates, while zoomAround expects a point in the widget.
      const QPointF at = mapFromGlobal(pinch->centerPoint().toPoint());
      const QPointF move = pinch->centerPoint() - pinch->lastCenterPoint();
      if (!move.isNull()) panBy(move, true);
      // scaleFactor is the change since the last event, so fingers spread to twice the distance
      // add log2(2) = 1 level. The test keeps zero out of the logarithm.
      if (pinch->scaleFactor() > 0) zoomAround(at, zoom_ + std::log2(pinch->scaleFactor()), true);
      return true;
    }
  }
  return QWidget::event(event);
}

int DorvMap::pendingTiles() const { return int(state_->pending.size()); }

void DorvMap::setTileImages(TileImages* tiles) {
  state_->tiles = tiles;
  update();
}

// Looks for the tiles in order: those set by setTileImages, those of the provider scope around the
// widget, then the shared ones. The lookup is repeated on each call, so it follows the widget's
// current place in the tree.
TileImages& DorvMap::tileImages() const {
  if (state_->tiles) return *state_->tiles;
  if (platform::state::ProviderContainer* c = platform::state::ProviderScope::containerOf(this))
    return *c->read(tileImagesProvider);
  return TileImages::shared();
}

// Stops both animations first, or their next frame would carry the camera away from the place just
// set.
void DorvMap::moveTo(LatLng center, double zoom) {
  state_->fling->stop();
  state_->zoomAnimation->stop();
  setCamera(center, zoom, false);
}

void DorvMap::setCamera(LatLng center, double zoom, bool byGesture) {
  const LatLng c{std::clamp(center.lat, -kMaxLatitude, kMaxLatitude), wrapLongitude(center.lng)};
  const double z = clampZoom(zoom);
  // Compared after clamping, so a request beyond a limit that is already reached neither repaints
  // nor calls back.
  if (c == center_ && z == zoom_) return;
  center_ = c;
  zoom_ = z;
  layoutOverlay();
  update();
  if (onCamera_) onCamera_(center_, zoom_, byGesture);
}

QPointF DorvMap::toView(LatLng position) const {
  const QPointF c = project(center_, zoom_);
  QPointF p = project(position, zoom_);
  // The marker is drawn on the copy of the world nearest to the centre (across the antimeridian).
  const double world = worldSize(zoom_);
  if (p.x() - c.x() > world / 2) p.rx() -= world;
  if (c.x() - p.x() > world / 2) p.rx() += world;
  return p - c + QPointF(width() / 2.0, height() / 2.0);
}

LatLng DorvMap::toLatLng(QPointF viewPoint) const {
  const QPointF c = project(center_, zoom_);
  return unproject(c + viewPoint - QPointF(width() / 2.0, height() / 2.0), zoom_);
}

void DorvMap::panBy(QPointF viewDelta, bool byGesture) {
  // The content follows the pointer, so the centre moves the opposite way: a drag of 30 px to the
  // right takes the centre 30 px west.
  const QPointF c = project(center_, zoom_) - viewDelta;
  setCamera(unproject(c, zoom_), zoom_, byGesture);
}

void DorvMap::zoomAround(QPointF viewPoint, double newZoom, bool byGesture) {
  const double z = clampZoom(newZoom);
  // Must be read before setCamera, while the old centre and zoom still tell which place lies under
  // the point.
  const LatLng anchor = toLatLng(viewPoint);
  // Keep the point under the pointer where it is.
  const QPointF anchorPixel = project(anchor, z);
  // The point's offset from the middle of the view stays the same in pixels at the new zoom, which
  // gives the new centre.
  const QPointF centrePixel = anchorPixel - (viewPoint - QPointF(width() / 2.0, height() / 2.0));
  setCamera(unproject(centrePixel, z), z, byGesture);
}

// The map takes over the new widgets and retires the previous ones, so a new list must not reuse a
// widget from the last.
void DorvMap::setMarkers(QList<MapMarker> markers) {
  for (const MapMarker& m : markers_) core::retireWidget(m.widget);
  markers_ = std::move(markers);
  for (const MapMarker& m : markers_) {
    if (!m.widget) continue;
    m.widget->setParent(this);
    m.widget->show();
  }
  layoutOverlay();
}

void DorvMap::setBottomInset(int inset) {
  // A negative inset counts as 0. The inset lifts only the attribution button and its credit;
  // camera and markers stay.
  inset = std::max(0, inset);
  if (inset == bottomInset_) return;
  bottomInset_ = inset;
  layoutOverlay();
}

void DorvMap::layoutOverlay() {
  for (const MapMarker& m : markers_) {
    if (!m.widget) continue;
    const QPointF at = toView(m.position);
    const QSize s = m.widget->size();
    // The marker's bottom centre lands on its position: a 40 x 40 pin for the point 200, 150 is
    // moved to 180, 110.
    m.widget->move(int(std::lround(at.x() - s.width() / 2.0)), int(std::lround(at.y() - s.height())));
  }
  const int bottom = height() - bottomInset_;
  state_->info->move(width() - kAttributionHeight - 6, bottom - kAttributionHeight - 6);
  state_->info->raise();
  state_->popup->adjustSize();
  const QSize p = state_->popup->sizeHint();
  // The button's top edge is 30 px above the bottom and the credit ends 34 px above it, which
  // leaves a gap of 4 px.
  state_->popup->setGeometry(width() - p.width() - 6, bottom - kAttributionHeight - 10 - p.height(), p.width(),
                             p.height());
  state_->popup->raise();
}

void DorvMap::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Positions are measured from the middle of the view, so a new size shifts the markers even
  // though the camera is unchanged.
  layoutOverlay();
}

void DorvMap::requestTile(int z, int x, int y) {
  const QUrl url = tileUrl(z, x, y);
  const QString key = url.toString();
  if (state_->pending.contains(key)) return;
  const qint64 now = platform::async::defaultScheduler().monotonic().count();
  // The update after a failed load leads straight back here; without this pause an offline map
  // would ask for the same tile in an endless loop.
  if (const auto failed = state_->failedAt.constFind(key);
      failed != state_->failedAt.constEnd() && now - *failed < kFailedRetryMs)
    return;
  state_->pending.insert(key);
  // The lambda captures nothing and takes all it needs as parameters: these are copied into the
  // coroutine's frame, while captures would vanish with the temporary lambda at the first
  // suspension.
  platform::async::detach([](DorvMap* self, platform::async::AliveToken alive, TileImages* tiles, QUrl url,
                             QString key) -> platform::async::Task<void> {
    bool ok = true;
    try {
      platform::async::Task<QImage> loading = tiles->load(url);
      co_await loading;
    } catch (...) {
      ok = false;  // offline or a missing tile: the grey background stays
    }
    // The widget may have been destroyed during the load, so self must not be used before this
    // test.
    if (!alive) co_return;
    self->state_->pending.remove(key);
    if (ok) {
      // Stamped with the animation driver's clock, the one paintEvent reads, whereas failures use
      // the scheduler's clock, which the retry test above reads.
      self->state_->arrivedAt.insert(key, platform::ui::AnimationDriver::instance().now());
      self->state_->fade->start(0, 1, kFadeMs, QEasingCurve::Linear);
    } else {
      self->state_->failedAt.insert(key, platform::async::defaultScheduler().monotonic().count());
    }
    self->update();
  }(this, lifetime_.token(), &tileImages(), url, key));
}

void DorvMap::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QColor::fromRgba(kBackground));
  const int tz = tileZoomFor(zoom_);
  // Tiles exist only at whole levels, so they are stretched to the camera's zoom: at 12.3, level
  // 12 is drawn at 2^0.3, about 1.23, and a tile covers some 315 px.
  const double scale = std::exp2(zoom_ - tz);
  const QPointF centre = project(center_, tz);
  // Measured in pixels of the tile level, hence the division of the view's half size by the scale.
  const QPointF topLeft = centre - QPointF(width() / 2.0, height() / 2.0) / scale;
  const double tileOnScreen = kTileSize * scale;
  // floor rather than truncation: a left edge at -100 must begin with column -1, not 0.
  const qint64 firstX = qint64(std::floor(topLeft.x() / kTileSize));
  const qint64 firstY = qint64(std::floor(topLeft.y() / kTileSize));
  const qint64 lastX = qint64(std::floor((topLeft.x() + width() / scale) / kTileSize));
  const qint64 lastY = qint64(std::floor((topLeft.y() + height() / scale) / kTileSize));
  const qint64 rows = qint64(1) << tz;
  const bool dark = core::AppColorsX::isDark(this);
  const bool animate = platform::ui::AnimationDriver::instance().animationsEnabled();
  const qint64 now = platform::ui::AnimationDriver::instance().now();
  p.setRenderHint(QPainter::SmoothPixmapTransform, scale != 1.0);
  int drawn = 0;
  TileImages& tiles = tileImages();
  // Rows stop at the world's edges, while columns run on and wrap, so the world repeats sideways
  // but not upwards or downwards.
  for (qint64 ty = std::max<qint64>(0, firstY); ty <= std::min(rows - 1, lastY); ++ty) {
    for (qint64 tx = firstX; tx <= lastX; ++tx) {
      const int wrapped = wrapTileX(tx, tz);
      const QUrl url = tileUrl(tz, wrapped, int(ty));
      const QString key = url.toString();
      std::optional<QImage> image = tiles.cached(url);
      if (!image) {
        requestTile(tz, wrapped, int(ty));
        continue;
      }
      // Uses the unwrapped column, so a repeated tile lands at its own place on the screen.
      const QRectF target((tx * kTileSize - topLeft.x()) * scale, (ty * kTileSize - topLeft.y()) * scale, tileOnScreen,
                          tileOnScreen);
      const QImage* shown = &*image;
      if (dark) {
        if (!state_->dark.contains(key)) state_->dark.insert(key, new QImage(darkTile(*image)));
        // The cache owns the copy and may drop it at a later insert, so the pointer serves only
        // for this tile's drawing.
        shown = state_->dark.object(key);
      }
      double opacity = 1;
      if (animate) {
        const auto arrived = state_->arrivedAt.constFind(key);
        // A tile without an arrival time is drawn opaque at once. The entry goes when its fade is
        // over: 40 ms after arrival the opacity is 0.4, from 100 ms on it is 1.
        if (arrived != state_->arrivedAt.constEnd()) {
          opacity = std::clamp(double(now - *arrived) / kFadeMs, 0.0, 1.0);
          if (opacity >= 1) state_->arrivedAt.erase(arrived);
        }
      }
      p.setOpacity(opacity);
      p.drawImage(target, *shown);
      ++drawn;
    }
  }
  tilesDrawn_ = drawn;
}

void DorvMap::mousePressEvent(QMouseEvent* event) {
  if (!interactive_ || event->button() != Qt::LeftButton) return event->ignore();
  // A press catches a gliding map and holds it where it is.
  state_->fling->stop();
  state_->pressed = true;
  state_->dragging = false;
  state_->pressPos = state_->lastPos = event->position();
  state_->lastMoveMs = platform::ui::AnimationDriver::instance().now();
  state_->velocity = {};
  if (state_->popup->targetOpacity() > 0.5) {
    state_->popup->setOpacity(0.0, 200);
  }
}

void DorvMap::mouseMoveEvent(QMouseEvent* event) {
  // Tested before pressed, which the double click has cleared.
  if (interactive_ && state_->doubleTapHeld) {
    const double dy = event->position().y() - state_->doubleTapPos.y();
    if (!state_->doubleTapMoved && std::abs(dy) < kTapSlop) return;
    state_->doubleTapMoved = true;
    state_->zoomAnimation->stop();
    // Dragging down zooms in, up zooms out: one zoom level per 100 px, around the tapped point.
    zoomAround(state_->doubleTapPos, state_->doubleTapZoom + dy / kDoubleTapDragPerZoom, true);
    return;
  }
  if (!interactive_ || !state_->pressed) return event->ignore();
  const QPointF pos = event->position();
  // Applies only until the drag begins; afterwards, coming back near the press point still pans.
  // lastPos stays at the press until then, so the first pan also covers the distance held back.
  if (!state_->dragging && QLineF(pos, state_->pressPos).length() < kTapSlop) return;
  state_->dragging = true;
  const qint64 now = platform::ui::AnimationDriver::instance().now();
  // Two moves within the same millisecond would otherwise divide by zero.
  const qint64 dt = std::max<qint64>(1, now - state_->lastMoveMs);
  state_->velocity = (pos - state_->lastPos) / double(dt);
  state_->lastMoveMs = now;
  panBy(pos - state_->lastPos, true);
  state_->lastPos = pos;
}

void DorvMap::mouseReleaseEvent(QMouseEvent* event) {
  if (interactive_ && state_->doubleTapHeld) {
    state_->doubleTapHeld = false;
    // The drag has already set the zoom, so no further level is added.
    if (state_->doubleTapMoved) return;
    // A plain double click: one zoom level in, animated.
    state_->zoomAnchor = state_->doubleTapPos;
    state_->zoomFrom = zoom_;
    // Goes to a whole level: 12.4 leads to 13 and 12.6 to 14, while 18 stays at 18.
    state_->zoomTo = clampZoom(std::round(zoom_) + 1);
    state_->zoomAnimation->start(0, 1, 250, QEasingCurve::OutCubic);
    return;
  }
  if (!interactive_ || !state_->pressed) return event->ignore();
  state_->pressed = false;
  if (!state_->dragging) {
    // Reported at the release, and only if the pointer never left the tap range.
    if (onTap_) onTap_(toLatLng(event->position()));
    return;
  }
  // A drag that was still moving when released flings on.
  const double speed = std::hypot(state_->velocity.x(), state_->velocity.y());
  // In pixels per millisecond; a slower release leaves the map where it was dropped.
  if (speed > 0.3) {
    state_->flingVelocity = -state_->velocity;
    state_->flingDone = 0;
    state_->fling->start(0, 1, kFlingMs, QEasingCurve::OutCubic);
  }
}

void DorvMap::mouseDoubleClickEvent(QMouseEvent* event) {
  if (!interactive_ || event->button() != Qt::LeftButton) return event->ignore();
  // The zoom waits for the release: a drag before it zooms with the pointer instead.
  state_->pressed = false;
  state_->doubleTapHeld = true;
  state_->doubleTapMoved = false;
  state_->doubleTapPos = event->position();
  state_->doubleTapZoom = zoom_;
}

void DorvMap::wheelEvent(QWheelEvent* event) {
  if (!interactive_) return event->ignore();
  // A usual wheel notch is 120 units and gives half a zoom level; finer devices send smaller
  // deltas and zoom by fractions of that.
  const double steps = event->angleDelta().y() / 120.0;
  if (steps == 0) return;
  zoomAround(event->position(), zoom_ + steps * 0.5, true);
}

}  // namespace dorv::map
