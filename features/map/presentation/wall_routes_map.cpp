/*
 * Plots a wall's routes over its map photo and lets the user filter, peek under and open them.
 * WallRoutesMap first reads the photo's proportions, then builds a WallMapStack inside a box of
 * that shape; each refresh pushes the routes that pass the filters into the stack. The stack keeps
 * the photo in a zoomable view and the markers as child widgets of that view, so every zoom,
 * resize or glide step has to place them again. Positions are held in unzoomed layout pixels and
 * turned into view pixels only when a marker is moved. Embedded, a tap opens the same map in a
 * full-screen page.
 */
#include "features/map/presentation/wall_routes_map.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "core/router/locations.h"
#include "core/widgets/await_completion.h"
#include "core/widgets/retire_widget.h"
#include "core/grade/grade_scale_provider.h"
#include "core/localization/app_localizations_x.h"
#include "core/localization/language_change.h"
#include "core/router/app_router.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/theme_change.h"
#include "core/utils/route_tag_utils.h"
#include "core/widgets/dorv_card.h"
#include "core/widgets/dorv_note.h"
#include "core/widgets/interaction.h"
#include "core/widgets/material_icon.h"
#include "core/widgets/network_images.h"
#include "core/widgets/progress_indicator.h"
#include "core/widgets/text_styles.h"
#include "features/routes/presentation/providers/route_providers.h"
#include "features/ascents/presentation/providers/ascent_provider.h"
#include "l10n/app_localizations.h"
#include "platform/async/completer.h"
#include "platform/async/scheduler.h"
#include "platform/router/navigator.h"
#include "platform/router/router.h"
#include "platform/state/provider_container.h"
#include "platform/ui/animation_driver.h"
#include "platform/ui/blur.h"
#include "platform/ui/flow_layout.h"
#include "platform/ui/ui_settings.h"
#include "platform/ui/zoom_pan_view.h"

namespace dorv::map {

namespace {

// Marker diameter in screen pixels. Markers are not scaled with the photo, so spread() divides
// this by the zoom to get their size in layout pixels.
constexpr double kMarker = 20;
constexpr double kHighlightScale = 1.35;
constexpr double kMaxPhotoZoom = 6;
constexpr int kPeekHoldMs = 250;
constexpr double kPeekSlop = 12;
constexpr int kCorner = 12;

// One route's marker: a grade-coloured circle with a white border, a soft shadow and the grade.
class RouteMarker final : public core::KeyTapDetector {
 public:
  // Built without a parent; rebuildMarkers() attaches it to the view. A highlighted marker is 20 *
  // 1.35 = 27 across, so its widget is 35 square and its focus ring has radius 15.5.
  RouteMarker(const WallMapStack::Plotted& route, bool highlighted, std::function<void()> onTap)
      : KeyTapDetector(nullptr, std::move(onTap)), grade_(route.grade.trimmed()), highlighted_(highlighted) {
    setObjectName(QStringLiteral("routeMarker_") + route.id);
    const int side = int(std::lround(kMarker * (highlighted ? kHighlightScale : 1)));
    setFixedSize(side + 8, side + 8);  // room for the shadow and the glow
    setRingRadius(side / 2.0 + 2);
    setAccessibleName(route.name + QLatin1Char(' ') + core::gradeLabel(this, grade_));
  }

 public:
  // The fade is applied in paintEvent() through the painter, so each step of the stack's fade only
  // needs a repaint.
  void setOpacity(double opacity) {
    opacity_ = opacity;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setOpacity(opacity_);
    p.setRenderHint(QPainter::Antialiasing);
    // The circle is recomputed from the constants and centred, since the widget is 8 larger than
    // the circle and its width cannot serve as the diameter.
    const double d = kMarker * (highlighted_ ? kHighlightScale : 1);
    const QRectF circle(QPointF(width() / 2.0 - d / 2, height() / 2.0 - d / 2), QSizeF(d, d));
    QPainterPath path;
    path.addEllipse(circle);
    // The glow goes down first, then the dark shadow, then the circle, so the later layers cover
    // the inner part of the earlier ones.
    if (highlighted_)
      platform::ui::paintShadow(p, path, platform::ui::Shadow{QColor(255, 255, 255, 230), QPointF(), 4, 2.5});
    platform::ui::paintShadow(p, path, platform::ui::Shadow{QColor(0, 0, 0, 90), QPointF(0, 1), 3, 0});
    p.setPen(QPen(Qt::white, highlighted_ ? 2.2 : 1.5));
    p.setBrush(walls::gradeMarkerColor(grade_));
    p.drawEllipse(circle);
    // The grade in white, shrunk until it fits inside the circle with 2 of side inset.
    const QString label = core::gradeLabel(this, grade_);
    QFont f = font();
    double size = 8.5 * (highlighted_ ? kHighlightScale : 1);
    f.setWeight(QFont::ExtraBold);
    const double room = d - 4;
    // Steps down by 0.5 but measures at whole pixels: a plain marker tries 9 (from 8.5), 8, 8, 7
    // and so on against a room of 16. A label that never fits keeps the last size tried, 5 px for
    // a plain marker, and may overrun the inset.
    for (; size > 4; size -= 0.5) {
      f.setPixelSize(std::max(1, int(std::lround(size))));
      if (QFontMetricsF(f).horizontalAdvance(label) <= room) break;
    }
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(circle, Qt::AlignCenter, label);
  }

 private:
  QString grade_;
  bool highlighted_;
  double opacity_ = 1;
};

// The minimum height of 32 is twice the 16 px corner radius set in chipStyle, which gives a chip
// of that height fully round ends.
QPushButton* chip(const QString& objectName, QWidget* parent) {
  auto* b = new QPushButton(parent);
  b->setObjectName(objectName);
  b->setCursor(Qt::PointingHandCursor);
  b->setMinimumHeight(32);
  return b;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The photo and its markers.

WallMapStack::WallMapStack(QString wallId, QString photoUrl, bool interactive, std::optional<QString> highlightRouteId,
                           std::function<void()> open, QWidget* parent)
    : QWidget(parent),
      wallId_(std::move(wallId)),
      photoUrl_(std::move(photoUrl)),
      interactive_(interactive),
      highlight_(std::move(highlightRouteId)),
      open_(std::move(open)),
      decode_(this, {.shownWidth = [this] { return shownWidth(); },
                     .load = [this](int width) { return loader_.get(this).load(QUrl(photoUrl_), width); },
                     // The grey box stays when the photo does not load.
                     .decoded = [this](QImage image) { setPhoto(std::move(image)); }}) {
  setObjectName(QStringLiteral("wallMapStack"));
  view_ = new platform::ui::ZoomPanView(this);
  view_->setObjectName(QStringLiteral("wallMapPhoto"));
  // When not interactive both limits are 1, so the embedded photo stays at its layout size and
  // onTransform() has no zoom to follow.
  view_->setScaleLimits(1, interactive_ ? kMaxPhotoZoom : 1);
  view_->setPanEnabled(interactive_);
  view_->setZoomEnabled(interactive_);
  view_->setContentPainter([this](QPainter& p) { paintContent(p); });
  // The view covers the whole stack and receives the presses on the photo, so hold and tap are
  // recognised by filtering its events rather than in the stack's own handlers.
  view_->installEventFilter(this);
  if (open_) view_->setCursor(Qt::PointingHandCursor);
  glide_ = new platform::ui::Animation(this);
  // One glide step changes both the marker widgets and the leader lines, and the lines are painted
  // by the view, hence the repaint after the move.
  connect(glide_, &platform::ui::Animation::valueChanged, this, [this] {
    placeMarkers();
    view_->update();
  });
  connect(view_, &platform::ui::ZoomPanView::transformChanged, this, [this] { onTransform(); });
  // The marker layer fades out while the photo is held and back in after; faded out, it takes no
  // pointer events.
  fade_ = new platform::ui::Animation(this);
  // The cast holds because rebuildMarkers() is the only place that fills markers_, and it stores
  // only RouteMarker objects. The view is repainted too, as the leader lines fade with the same
  // opacity.
  connect(fade_, &platform::ui::Animation::valueChanged, this, [this](double opacity) {
    for (QWidget* m : markers_)
      if (m) static_cast<RouteMarker*>(m)->setOpacity(opacity);
    view_->update();
  });
  // Hiding waits until the fade has ended, otherwise the markers would vanish at once. The current
  // peeking_ decides, so a fade back in ends with them visible.
  connect(fade_, &platform::ui::Animation::finished, this, [this] {
    for (QWidget* m : markers_)
      if (m) m->setVisible(!peeking_);
  });
}

// During a fade the animation's value counts; at rest the answer follows from peeking_ alone, so
// no separate opacity has to be kept in step.
double WallMapStack::markerOpacity() const { return fade_->isRunning() ? fade_->value() : (peeking_ ? 0.0 : 1.0); }

void WallMapStack::setPhoto(QImage photo) {
  photo_ = std::move(photo);
  view_->update();
}

void WallMapStack::decodeLater() {
  if (!photoUrl_.isEmpty()) decode_.later();
}

// Returns 0 until the widget has really been given a size, because a fresh QWidget reports a
// default width that has nothing to do with the layout. Afterwards a stack 400 wide at zoom 3 asks
// for 1200 before the conversion to device pixels; a zoom below 1 counts as 1.
int WallMapStack::shownWidth() const {
  if (!testAttribute(Qt::WA_Resized) || width() <= 0) return 0;
  return core::deviceWidthOf(this, width() * std::max(1.0, zoom_));
}

// The order matters: routes_ is replaced first because the markers and the spread are both derived
// from it, and placeMarkers() runs last because it needs the new markers and the new positions
// together.
void WallMapStack::setRoutes(QList<Plotted> routes) {
  QStringList before;
  for (const Plotted& r : routes_) before.append(r.id);
  const qsizetype previousCount = routes_.size();
  routes_ = std::move(routes);
  // A changed number of markers ends a running peek, so the new set is shown rather than built
  // hidden.
  if (routes_.size() != previousCount) setPeek(false);
  rebuildMarkers();
  sync(false);
  placeMarkers();
  view_->update();
}

void WallMapStack::rebuildMarkers() {
  for (QWidget* m : markers_) core::retireWidget(m);
  markers_.clear();
  // Paint order: every route but the highlighted one, then the highlighted one on top.
  QList<int> order;
  // Two passes give the stacking order: with routes A, B, C and B highlighted, order is 0, 2, 1,
  // and raising each marker in turn leaves B on top.
  for (int i = 0; i < routes_.size(); ++i)
    if (!highlight_ || routes_[i].id != *highlight_) order.append(i);
  for (int i = 0; i < routes_.size(); ++i)
    if (highlight_ && routes_[i].id == *highlight_) order.append(i);
  // markers_ is indexed like routes_, not by paint order, since placeMarkers() pairs marker i with
  // position i.
  markers_.resize(routes_.size());
  for (int i : order) {
    // The tap handler keeps its own copies of the ids, so it does not depend on routes_, which
    // setRoutes() replaces.
    const QString routeId = routes_[i].id;
    const QString wallId = wallId_;
    auto* marker = new RouteMarker(routes_[i], highlight_ && routeId == *highlight_, [this, wallId, routeId] {
      if (platform::router::Router* router = platform::router::Router::of(this))
        router->push(core::routeLocation({wallId, routeId}));
    });
    marker->setParent(view_);
    // A rebuild can fall in the middle of a fade or a peek, so a new marker takes over the current
    // opacity, pointer and visibility state instead of starting fully shown.
    marker->setOpacity(markerOpacity());
    marker->setAttribute(Qt::WA_TransparentForMouseEvents, peeking_);
    marker->setVisible(!peeking_);
    marker->raise();
    markers_[i] = marker;
  }
}

// True positions in layout pixels: a spot of (0.25, 0.5) on a 400 x 300 stack gives (100, 150).
// They depend on the widget's size, so a resize makes earlier spreads stale.
QList<QPointF> WallMapStack::spots() const {
  QList<QPointF> out;
  for (const Plotted& r : routes_) out.append(QPointF(r.spot.x() * width(), r.spot.y() * height()));
  return out;
}

// At zoom 2 a 20 px marker covers only 10 layout pixels, so markers need less pushing apart and
// sit closer to their true spots.
QList<QPointF> WallMapStack::spread(double scale) const {
  return walls::spreadMarkers(spots(), QSizeF(size()), kMarker / scale);
}

// Recomputes the spread for the current spreadScale_ and jumps to it without a glide. With the
// same ids in the same order it returns early, which lets a glide survive a refresh that changes
// nothing; a resize passes force because the ids stay equal while the layout pixels change.
void WallMapStack::sync(bool force) {
  QStringList ids;
  for (const Plotted& r : routes_) ids.append(r.id);
  if (!force && ids == syncedIds_ && to_.size() == routes_.size()) return;
  syncedIds_ = ids;
  to_ = spread(spreadScale_);
  from_ = to_;
  glide_->stop();
}

bool WallMapStack::isGliding() const { return glide_->isRunning(); }

// With no glide running the progress is taken as 1, the end of the glide, so callers need not know
// whether the markers are moving.
QList<QPointF> WallMapStack::currentPositions() const {
  return walls::glidePositions(from_, to_, glide_->isRunning() ? glide_->value() : 1.0);
}

void WallMapStack::onTransform() {
  zoom_ = walls::transformZoom(view_->transform());
  // A respread is not done for each small zoom step; spreadScale_ remembers the zoom the current
  // spread was made for and is compared with the new one.
  if (walls::needsRespread(zoom_, spreadScale_)) {
    // Must be read before to_ is replaced: if a glide is still running, the new one then starts
    // from where the markers are shown now, without a jump.
    from_ = currentPositions();
    spreadScale_ = zoom_;
    to_ = spread(zoom_);
    glide_->start(0, 1, walls::MarkerMotion{}.glideMs, QEasingCurve::Linear);
  }
  // Needed even without a respread, as panning and zooming move the photo under markers that are
  // separate widgets. The decode is asked for again because the shown width grows with the zoom.
  placeMarkers();
  decodeLater();
}

void WallMapStack::placeMarkers() {
  const QList<QPointF> at = currentPositions();
  // Bounded by the shorter list, because markers_ and the positions are refilled in separate
  // steps.
  for (int i = 0; i < markers_.size() && i < at.size(); ++i) {
    QWidget* m = markers_[i];
    if (!m) continue;
    // Layout position to view position, then half the widget's size is taken off so that the
    // marker's centre, not its corner, lands on the spot.
    const QPointF v = view_->toView(at[i]);
    m->move(int(std::lround(v.x() - m->width() / 2.0)), int(std::lround(v.y() - m->height() / 2.0)));
  }
}

void WallMapStack::paintContent(QPainter& p) {
  const QRectF box(QPointF(0, 0), QSizeF(size()));
  if (photo_.isNull())
    p.fillRect(box, QColor(0xE5, 0xE7, 0xEB));
  else
    p.drawImage(box, photo_);
  // Read after the photo is drawn, so the opacity affects only the leader lines and the photo
  // stays solid during a peek.
  const double layer = markerOpacity();
  if (layer <= 0) return;
  p.setOpacity(layer);
  // Leader lines from the true spot to a marker pushed far enough away to need one.
  const double z = zoom_ > 0 ? zoom_ : 1;
  const QList<QPointF> at = currentPositions();
  const QList<QPointF> truth = spots();
  p.setRenderHint(QPainter::Antialiasing);
  for (int i = 0; i < at.size() && i < truth.size(); ++i) {
    if (!walls::drawsLeader(truth[i], at[i], z)) continue;
    // Widths are divided by the zoom to look constant on screen: at zoom 2 the 2.8 line is drawn
    // 1.4 wide in layout pixels. The wider dark line goes first and leaves a thin edge around the
    // white one, readable on light and dark photos.
    p.setPen(QPen(QColor(0, 0, 0, 153), 2.8 / z, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(truth[i], at[i]);
    p.setPen(QPen(QColor(255, 255, 255, 242), 1.4 / z, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(truth[i], at[i]);
  }
}

void WallMapStack::setPeek(bool peek) {
  if (peeking_ == peek) return;
  // Taken before peeking_ changes, since at rest markerOpacity() is derived from it. Releasing
  // halfway through a fade thus turns back from the opacity reached, for example 0.4, instead of
  // jumping to 0.
  const double from = markerOpacity();
  peeking_ = peek;
  if (peek) {
    // Pointers pass through the fading markers to the photo.
    for (QWidget* m : markers_)
      if (m) m->setAttribute(Qt::WA_TransparentForMouseEvents, true);
  } else {
    // The markers must be made visible before the fade in begins, because a completed fade out has
    // hidden them.
    for (QWidget* m : markers_)
      if (m) {
        m->setAttribute(Qt::WA_TransparentForMouseEvents, false);
        m->setVisible(true);
      }
  }
  // With reduced animations the duration is 0, but the fade is still started, as its finished
  // handler is what hides the markers.
  fade_->start(from, peek ? 0.0 : 1.0, platform::ui::UiSettings::instance().reduceAnimations() ? 0 : kPeekFadeMs);
  view_->update();
}

void WallMapStack::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  view_->setGeometry(rect());
  QPainterPath clip;
  clip.addRoundedRect(QRectF(rect()), kCorner, kCorner);
  // The mask clips the view and its markers too, which painting rounded corners in the stack alone
  // would not do.
  setMask(QRegion(clip.toFillPolygon().toPolygon()));
  view_->setContentSize(QSizeF(size()));
  // Layout pixels change with the size, so the spread is forced anew. A resize event with an
  // unchanged size skips this and leaves a running peek or glide alone.
  if (QSizeF(size()) != syncedSize_) {
    syncedSize_ = QSizeF(size());
    setPeek(false);
    syncedIds_.clear();
    sync(true);
  }
  placeMarkers();
  decodeLater();
}

// Hold to peek: a press held 250 ms within 12 px hides the markers until release; a shorter
// press that stays within 12 px is a tap. The view still pans and zooms underneath.
bool WallMapStack::eventFilter(QObject* watched, QEvent* event) {
  // From here on the result is false, so the view still gets every press, move and release and
  // handles panning and zooming itself.
  if (watched != view_) return QWidget::eventFilter(watched, event);
  auto& scheduler = platform::async::defaultScheduler();
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* e = static_cast<QMouseEvent*>(event);
      if (e->button() != Qt::LeftButton) break;
      pressed_ = true;
      pressMoved_ = false;
      pressPos_ = e->position();
      scheduler.cancel(holdTimer_);
      // The token guards against the timer firing after the stack is gone; the two flags are
      // checked again because the press may have ended or moved since.
      holdTimer_ = scheduler.after(std::chrono::milliseconds(kPeekHoldMs), [this, alive = lifetime_.token()] {
        if (alive && pressed_ && !pressMoved_) setPeek(true);
      });
      break;
    }
    case QEvent::MouseMove: {
      auto* e = static_cast<QMouseEvent*>(event);
      // The distance is measured from the press point, not from the last move. Once past 12 px the
      // press stays marked as moved even if the pointer returns, so it can become neither a peek
      // nor a tap.
      if (pressed_ && QLineF(e->position(), pressPos_).length() > kPeekSlop) {
        pressMoved_ = true;
        scheduler.cancel(holdTimer_);
      }
      break;
    }
    case QEvent::MouseButtonRelease: {
      if (!pressed_) break;
      pressed_ = false;
      scheduler.cancel(holdTimer_);
      // Peek is tested first: letting go after a hold only brings the markers back and must not
      // also open the viewer.
      if (peeking_)
        setPeek(false);
      else if (!pressMoved_ && open_)
        open_();
      break;
    }
    default:
      break;
  }
  return false;
}

// ---------------------------------------------------------------------------------------------
// The map with its panel.

WallRoutesMap::WallRoutesMap(walls::WallEntity wall, std::optional<QString> highlightRouteId, bool fullscreen,
                             bool showTitle, QWidget* parent)
    : ConsumerWidget(parent),
      wall_(std::move(wall)),
      highlight_(std::move(highlightRouteId)),
      fullscreen_(fullscreen),
      showTitle_(showTitle) {
  setObjectName(QStringLiteral("wallRoutesMap"));
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(10);
  if (showTitle_) {
    title_ = new QLabel(this);
    title_->setTextFormat(Qt::PlainText);
    title_->setObjectName(QStringLiteral("wallMapTitle"));
    column_->addWidget(title_);
  }
  // The title text and the chip labels are plain strings set once, so a language change has to set
  // the one again and rebuild the other.
  core::onLanguageChange(this, [this] {
    if (title_) title_->setText(core::l10nOf(this).wallMap());
    rebuildPanel();
  });
  core::onThemeChange(this, [this] {
    if (title_) {
      const core::TextStyle style = core::sectionTitleStyle(this);
      title_->setFont(style.font());
      title_->setStyleSheet(QStringLiteral("color:%1;").arg(style.colour.name()));
    }
    rebuildPanel();
  });
  // Embedded, the map keeps its natural height and the rest of the room stays below it.
  if (!fullscreen_) column_->addStretch(1);
  rebuildMap();
  // The photo's shape is read once, at first use, from its header (the photo itself is decoded at
  // the width it is shown at); a photo that cannot be read is laid out square.
  platform::async::detach(
      [](WallRoutesMap* self, platform::async::AliveToken alive, QString url) -> platform::async::Task<void> {
        // The lambda captures nothing and takes its state as parameters, which are copied into the
        // coroutine frame; captures would die with the temporary lambda at the first suspension.
        // The token is checked after each co_await, before self is touched again.
        core::ImageLoader* loader = co_await self->loader_.resolve(self, alive);
        if (!alive) co_return;
        const std::optional<double> ratio = co_await core::imageAspectRatio(*loader, QUrl(url));
        if (!alive) co_return;
        // A photo whose shape could not be read leaves the URL empty, so the stack never starts a
        // decode and keeps its grey box, with the markers still placed on a square.
        self->photoUrl_ = ratio ? url : QString();
        self->ratio_ = ratio.value_or(1.0);
        self->rebuildMap();
      }(this, lifetime_.token(), wall_.mapImageUrl.value_or(QString()).trimmed()));
}

// Ends the lifetime before the members are destroyed, so a photo read still under way sees a dead
// token and returns without using the widget.
WallRoutesMap::~WallRoutesMap() { lifetime_.end(); }

void WallRoutesMap::refresh(platform::state::WidgetRef& ref) {
  // Both providers are watched, so a change of the routes or of the user's stats runs this again.
  // Until a value is there, an empty list stands in and the map shows no markers or no progress.
  const auto routes = ref.watch(routes::wallRoutesProvider(wall_.id));
  const auto stats = ref.watch(ascents::userRouteStatsProvider);
  const QList<routes::ClimbingRoute>* routeList = routes.valueOrNull();
  hasRoutes_ = routeList != nullptr;
  positioned_ = routeList ? positionedRoutes(*routeList) : QList<routes::ClimbingRoute>();
  const QList<routes::RouteStat>* statList = stats.valueOrNull();
  records_ = recordsOfWall(statList ? *statList : QList<routes::RouteStat>(), wall_.id);
  rebuildPanel();
  if (stack_) {
    QList<WallMapStack::Plotted> plotted;
    for (const routes::ClimbingRoute& r : positioned_) {
      const auto record = records_.constFind(r.id);
      // A route without a record is passed as null. Dereferencing mapX and mapY below relies on
      // positionedRoutes() having kept only routes that have both.
      if (!markerDrawn(r, filters_, highlight_, record == records_.constEnd() ? nullptr : &*record)) continue;
      plotted.append({r.id, r.name, r.grade, QPointF(*r.mapX, *r.mapY)});
    }
    stack_->setRoutes(plotted);
  }
}

// Rebuilds the whole panel from filters_ and positioned_, which hold all of its state, so no chip
// has to be updated in place. With no positioned route there is no panel. The count covers all
// positioned routes, not just those passing the filters.
void WallRoutesMap::rebuildPanel() {
  core::retireWidget(panel_);
  panel_ = nullptr;
  if (positioned_.isEmpty()) return;
  const l10n::AppLocalizations& t = core::l10nOf(this);
  const core::AppColors colors = core::AppColorsX::col(this);
  panel_ = new QWidget(this);
  panel_->setObjectName(QStringLiteral("wallMapPanel"));
  auto* col = new QVBoxLayout(panel_);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(8);
  auto* count = new QLabel(t.wallMapRoutesCount(positioned_.size()), panel_);
  count->setTextFormat(Qt::PlainText);
  count->setObjectName(QStringLiteral("wallMapCount"));
  QFont small = count->font();
  small.setPixelSize(12);
  count->setFont(small);
  core::followTextColour(count, &core::AppColors::textMuted);
  col->addWidget(count);

  // Colours are baked into the style sheet when the chip is made, which is why a theme change
  // rebuilds the panel. A chosen chip gets a coloured border and text on a 12 percent tint; strike
  // marks an excluded tag.
  const auto chipStyle = [&](bool chosen, QColor colour, bool strike) {
    return QStringLiteral(
               "QPushButton{border:1px solid %1;border-radius:16px;padding:4px 12px;color:%2;background:%3;"
               "font-weight:%4;text-decoration:%5;}")
        .arg(chosen ? colour.name() : colors.border.name(), chosen ? colour.name() : colors.textMuted.name(),
             chosen ? core::withOpacity(colour, 0.12).name(QColor::HexArgb) : QStringLiteral("transparent"),
             chosen ? QStringLiteral("700") : QStringLiteral("500"),
             strike ? QStringLiteral("line-through") : QStringLiteral("none"));
  };
  auto* statusRow = new QWidget(panel_);
  auto* statusFlow = new platform::ui::FlowLayout(statusRow, 8, 6);
  statusFlow->setContentsMargins(0, 0, 0, 0);
  const std::pair<MapStatus, QString> statuses[] = {
      {MapStatus::notTried, t.wallFilterNeverTried()},
      {MapStatus::inProgress, t.wallFilterInProgress()},
      {MapStatus::notSent, t.wallFilterNotSent()},
      {MapStatus::sent, t.wallFilterSent()},
  };
  int index = 0;
  for (const auto& [status, label] : statuses) {
    QPushButton* b = chip(QStringLiteral("wallMapStatus_%1").arg(index++), statusRow);
    b->setText(label);
    const bool chosen = filters_.status == status;
    b->setStyleSheet(chipStyle(chosen, colors.accent, false));
    // The click changes filters_ and requests a refresh instead of calling rebuildPanel() here,
    // which would retire the very chip that is sending the signal.
    connect(b, &QPushButton::clicked, this, [this, s = status] {
      filters_.toggleStatus(s);
      scheduleRefresh();
    });
    statusFlow->addWidget(b);
  }
  col->addWidget(statusRow);

  const QStringList tags = mapTags(positioned_);
  if (!tags.isEmpty()) {
    auto* tagRow = new QWidget(panel_);
    auto* tagFlow = new platform::ui::FlowLayout(tagRow, 8, 6);
    tagFlow->setContentsMargins(0, 0, 0, 0);
    int i = 0;
    for (const QString& tag : tags) {
      QPushButton* b = chip(QStringLiteral("wallMapTag_%1").arg(i++), tagRow);
      // A neutral tag looks unchosen, an excluded one is red and struck through, and the remaining
      // state uses the accent colour.
      const TagChipState state = filters_.stateOf(tag);
      const QColor colour = state == TagChipState::excluded ? QColor::fromRgba(core::kErrorRed) : colors.accent;
      if (core::RouteTagUtils::isGeneratorTag(tag)) {
        // The sparkle stands for the generator tag; its word shows only while it filters.
        b->setToolTip(t.routeGeneratorTag());
        b->setAccessibleName(t.routeGeneratorTag());
        b->setText(state == TagChipState::neutral ? QStringLiteral("✨") : QStringLiteral("✨ ") + t.routeGeneratorTag());
      } else {
        b->setText(core::RouteTagUtils::localizedLabel(t, tag));
      }
      b->setStyleSheet(chipStyle(state != TagChipState::neutral, colour, state == TagChipState::excluded));
      connect(b, &QPushButton::clicked, this, [this, tag] {
        filters_.cycleTag(tag);
        scheduleRefresh();
      });
      tagFlow->addWidget(b);
    }
    col->addWidget(tagRow);
  }
  // Goes directly below the title, or at the top without one. The map box is always inserted
  // further down, so replacing the panel keeps the order.
  column_->insertWidget(showTitle_ ? 1 : 0, panel_);
}

// Runs twice in the usual course: at construction with no ratio, giving the loading box, and again
// once the ratio is known, giving the stack. stack_ is cleared with its box because it is a child
// of it, and refresh() tests it before use.
void WallRoutesMap::rebuildMap() {
  core::retireWidget(mapBox_);
  mapBox_ = nullptr;
  stack_ = nullptr;
  // The box keeps the photo's shape (4:3 while it is read), as wide as the view allows.
  class RatioBox final : public QWidget {
   public:
    RatioBox(double ratio, bool centred, QWidget* parent)
        : QWidget(parent), ratio_(std::clamp(ratio, 0.4, 3.0)), centred_(centred) {
      QSizePolicy policy(QSizePolicy::Expanding, centred ? QSizePolicy::Expanding : QSizePolicy::Preferred);
      // Embedded, the height follows the width: 300 wide at ratio 1.5 asks for 200. Full screen,
      // the box takes all the room and centres the content in it.
      policy.setHeightForWidth(!centred);
      setSizePolicy(policy);
    }
    bool hasHeightForWidth() const override { return !centred_; }
    int heightForWidth(int w) const override { return int(std::lround(w / ratio_)); }
    QSize sizeHint() const override { return QSize(320, int(std::lround(320 / ratio_))); }
    void setContent(QWidget* content) {
      content_ = content;
      content_->setParent(this);
      layoutContent();
    }

   protected:
    void resizeEvent(QResizeEvent*) override { layoutContent(); }

   private:
    // Fits the content by width first, then by height if too tall. In a 300 x 300 box, ratio 1.5
    // gives 300 x 200 with 50 above; ratio 0.5 would need 600, so it becomes 150 x 300 with 75 at
    // the left.
    void layoutContent() {
      if (!content_) return;
      double w = width(), h = w / ratio_;
      if (h > height()) {
        h = height();
        w = h * ratio_;
      }
      content_->setGeometry(QRect(int((width() - w) / 2), int((height() - h) / 2), int(w), int(h)));
    }
    double ratio_;
    bool centred_;
    QWidget* content_ = nullptr;
  };
  auto* box = new RatioBox(ratio_.value_or(4.0 / 3.0), fullscreen_, this);
  box->setObjectName(QStringLiteral("wallMapBox"));
  if (!ratio_) {
    auto* waiting = new QWidget;
    waiting->setObjectName(QStringLiteral("wallMapLoading"));
    waiting->setAutoFillBackground(true);
    core::fillBackground(waiting, core::withOpacity(core::AppColorsX::col(this).accent, 0.08));
    auto* l = new QVBoxLayout(waiting);
    l->addWidget(new core::CircularProgressIndicator(22, 2.5), 0, Qt::AlignCenter);
    box->setContent(waiting);
  } else {
    std::function<void()> open;
    // Full screen, open stays empty, so a tap on the photo does nothing and cannot stack a second
    // viewer.
    if (!fullscreen_) open = [this] { openViewer(); };
    stack_ = new WallMapStack(wall_.id, photoUrl_, fullscreen_, highlight_, open);
    box->setContent(stack_);
  }
  mapBox_ = box;
  // Embedded, the column ends with the stretch added in the constructor, so count() - 1 puts the
  // box just above it. Full screen there is no stretch, and the box goes last with factor 1 to
  // fill the page.
  column_->insertWidget(fullscreen_ ? column_->count() : column_->count() - 1, box, fullscreen_ ? 1 : 0);
  // A new stack starts without routes; only a refresh gives it any.
  if (stack_) scheduleRefresh();
}

void WallRoutesMap::openViewer() { platform::async::detach(showWallMapViewer(this, wall_, highlight_)); }

platform::async::Task<void> showWallMapViewer(QWidget* context, walls::WallEntity wall,
                                              std::optional<QString> highlightRouteId) {
  platform::router::Router* router = platform::router::Router::of(context);
  // Without a router or root navigator the task completes at once and nothing is shown.
  if (!router || !router->rootNavigator()) co_return;
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("wallMapViewer"));
  page->setAutoFillBackground(true);
  auto* root = new QVBoxLayout(page);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
  auto* bar = new core::FrostedAppBar(QString(), page);
  bar->setObjectName(QStringLiteral("wallMapViewerBar"));
  core::onLanguageChange(bar, [bar] { bar->setTitle(core::l10nOf(bar).wallMap()); });
  core::onThemeChange(page, [page] { core::fillBackground(page, core::AppColorsX::col(page).background); });
  root->addWidget(bar);
  auto* inset = new QVBoxLayout;
  inset->setContentsMargins(12, 12, 12, 12);
  // The inner map is built full screen and without its own title, as the bar already shows it.
  inset->addWidget(new WallRoutesMap(std::move(wall), std::move(highlightRouteId), true, false, page), 1);
  root->addLayout(inset, 1);
  platform::async::Task<void> waiting = core::pushPageUntilPopped(router->rootNavigator(), page);
  // Suspends until the page is popped, which is what completes the task. context is not used after
  // the push, so the viewer does not need the calling widget to stay alive.
  co_await waiting;
}

}  // namespace dorv::map
