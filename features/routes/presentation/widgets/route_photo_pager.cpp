/*
 * Shows a route's photos as horizontal pages and fits its own height to the photo shown. index_ is
 * the state that swipes, setIndex and the fullscreen viewer's answer all change; each of them then
 * reapplies the look, retargets the height and reports through onIndex_. applyLook pushes look,
 * holds, ratios and peek state into the built pages and the controls, so whatever changes one of
 * these has to call it. Photo ratios arrive later from coroutines, which refresh look and height
 * if the pager still lives.
 */
#include "features/routes/presentation/widgets/route_photo_pager.h"

#include "core/photo_look/photo_look_notifier.h"
#include "core/photo_look/photo_look_panel.h"
#include "core/theme/app_colors.h"
#include "core/theme/theme_change.h"
#include "core/widgets/interaction.h"
#include "core/widgets/network_images.h"
#include "core/widgets/page_peek_hint.h"
#include "features/routes/domain/hold_focus.h"
#include "features/routes/presentation/widgets/route_page_kit.h"
#include "features/routes/presentation/routes_style.h"
#include "features/routes/presentation/widgets/route_fullscreen_photo_viewer.h"
#include "features/routes/presentation/widgets/route_photo_with_overlay.h"
#include "platform/state/provider_container.h"
#include "platform/ui/animation_driver.h"
#include "platform/ui/page_view.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

namespace dorv::routes {

namespace {

constexpr int kViewButtonSize = 38;
constexpr int kLookButtonSize = 38;
constexpr int kLeft = 12, kTop = 10, kGap = 8;
constexpr int kCounterRight = 12, kCounterBottom = 10;

// Turns a percentage into a fraction: 40 becomes 0.4.
double dimOf(core::PhotoView view) { return core::PhotoViewX::dimPercent(view) / 100.0; }

}  // namespace

RoutePhotoPager::RoutePhotoPager(QStringList imageUrls, QList<RoutePoint> points, Options options, QWidget* parent)
    : ConsumerWidget(parent), urls_(std::move(imageUrls)), points_(std::move(points)), options_(std::move(options)) {
  setObjectName(QStringLiteral("routePhotoPager"));
  controller_ = new platform::ui::PageController(this);
  view_ = new platform::ui::PageView(Qt::Horizontal);
  view_->setObjectName(QStringLiteral("routePhotoPages"));
  view_->setBuilder([this](int i) { return buildPage(i); });
  controller_->attach(view_);
  hint_ = new core::PagePeekHint(controller_, view_, this);
  connect(view_, &platform::ui::PageView::currentPageChanged, this, [this](int page) {
    // setIndex and openFullscreen store index_ before they move the view, so when the view reports
    // that same page this test stops a second onIndex_ call.
    if (page == index_) return;
    index_ = page;
    setPeek(false);
    applyLook();
    updateHeight(true);
    if (onIndex_) onIndex_(page);
  });

  viewButton_ = new pages::OverlayIconButton(
      pages::photoViewIcon(0), kViewButtonSize, 22,
      [this] {
        // The tap only advances the shared look; the result comes back through refresh, which
        // watches the same provider.
        if (platform::state::ProviderContainer* c = widgetRef().container())
          c->notifier(core::photoLookProvider).next();
      },
      this);
  viewButton_->setObjectName(QStringLiteral("photoViewCycle"));
  lookButton_ = new core::PhotoLookButton(kLookButtonSize, true, true, this);
  lookButton_->setObjectName(QStringLiteral("photoLookButton"));
  counter_ = new QLabel(this);
  counter_->setTextFormat(Qt::PlainText);
  counter_->setObjectName(QStringLiteral("photoCounter"));
  counter_->setAlignment(Qt::AlignCenter);
  counter_->setContentsMargins(8, 3, 8, 3);
  QFont f = counter_->font();
  f.setPixelSize(12);
  f.setBold(true);
  counter_->setFont(f);
  counter_->setStyleSheet(QStringLiteral("QLabel { color: white; background: rgba(0,0,0,115); border-radius: 10px; }"));

  heightAnimation_ = new platform::ui::Animation(this);
  connect(heightAnimation_, &platform::ui::Animation::valueChanged, this, [this](double h) {
    // height_ follows every animation step, so a new target set midway starts from the height on
    // screen.
    height_ = h;
    setFixedHeight(int(std::lround(h)));
  });
  core::onThemeChange(this, [this] { applyLook(); });
  setPhotos(urls_, points_);
}

// Makes the tokens held by running ratio lookups and by an open viewer's callback false, so
// neither touches the destroyed pager.
RoutePhotoPager::~RoutePhotoPager() { lifetime_.end(); }

void RoutePhotoPager::setPhotos(QStringList imageUrls, QList<RoutePoint> points) {
  // The page count is compared as well because the constructor passes urls_ itself: the lists are
  // then equal although the view has not been given its count yet.
  const bool samePhotos = imageUrls == urls_ && view_->pageCount() == urls_.size();
  urls_ = std::move(imageUrls);
  points_ = std::move(points);
  for (const QString& url : urls_) ensureRatio(url);
  const int count = int(urls_.size());
  view_->setUserScrollable(count >= 2);
  hint_->setPageCount(count);
  if (!samePhotos) view_->setPageCount(count);
  // A shorter list can leave index_ past the end: with page 4 shown and 3 photos left, it becomes
  // 2.
  if (count > 0 && index_ >= count) {
    index_ = count - 1;
    view_->jumpToPage(index_);
  }
  if (count == 0) index_ = 0;
  setVisible(count > 0);
  applyLook();
  updateHeight(false);
}

void RoutePhotoPager::setCornerWidget(QWidget* widget) {
  corner_ = widget;
  // Qt hides a widget when it gets a new parent; applyLook below shows it again unless a peek is
  // running.
  if (corner_) corner_->setParent(this);
  placeOverlays();
  applyLook();
}

// The empty case is answered first because std::clamp is undefined when its upper bound, here -1,
// lies below the lower one.
int RoutePhotoPager::index() const { return urls_.isEmpty() ? 0 : std::clamp(index_, 0, int(urls_.size()) - 1); }

void RoutePhotoPager::setIndex(int index, bool animate) {
  if (urls_.isEmpty()) return;
  // Out-of-range requests go to the nearest photo: with 4 photos, 9 becomes 3 and -1 becomes 0.
  index = std::clamp(index, 0, int(urls_.size()) - 1);
  if (index == index_) return;
  index_ = index;
  if (animate)
    controller_->animateToPage(index, 220, QEasingCurve::OutCubic);
  else
    controller_->jumpToPage(index);
  setPeek(false);
  applyLook();
  updateHeight(true);
  if (onIndex_) onIndex_(index);
}

void RoutePhotoPager::setPeek(bool peek) {
  // Page changes call setPeek(false) whether or not a peek is running; this test keeps onPeek_ to
  // real changes.
  if (peek == peek_) return;
  peek_ = peek;
  applyLook();
  if (onPeek_) onPeek_(peek);
}

double RoutePhotoPager::ratioFor(const QString& url) const {
  // An unknown url reads as 0, which fails the test just as a negative, infinite or NaN ratio
  // does, so callers can divide by the result.
  const double r = ratios_.value(url, 0);
  return std::isfinite(r) && r > 0 ? r : 4.0 / 3;
}

QList<RoutePoint> RoutePhotoPager::holdsOf(int photo) const { return holdsOfPhoto(points_, photo); }

double RoutePhotoPager::shownAspect() const {
  if (urls_.isEmpty()) return 4.0 / 3;
  const int i = index();
  const double ratio = ratioFor(urls_[i]);
  // With a focus rectangle the strip is shaped for that part of the photo and not for the whole of
  // it.
  const std::optional<QRectF> focus = holdFocusRect(points_, i);
  return focus ? focusBoxAspect(*focus, ratio) : ratio;
}

double RoutePhotoPager::targetHeight() const {
  const double w = width() > 0 ? width() : (parentWidget() ? parentWidget()->width() : 390);
  const double aspect = shownAspect();
  // A height function replaces the limits altogether. Without one, a width of 390 at 4/3 gives
  // 292.5, then clamped; minHeight must not exceed maxHeight.
  if (options_.height) return options_.height(w, aspect);
  return std::clamp(w / aspect, options_.minHeight, options_.maxHeight);
}

void RoutePhotoPager::updateHeight(bool animate) {
  if (urls_.isEmpty()) return;
  const double target = targetHeight();
  // During an animation height_ lags behind, so the new target is compared with the animation's
  // own; otherwise repeated calls for the same height would keep restarting it.
  if (heightAnimation_->isRunning()) {
    if (std::abs(target - heightAnimation_->target()) < 0.5) return;
  } else if (std::abs(target - height_) < 0.5) {
    return;
  }
  // Without an earlier height there is nothing to animate from. The animation is stopped first so
  // that no later step overwrites the height set here.
  if (!animate || height_ <= 0) {
    heightAnimation_->stop();
    height_ = target;
    setFixedHeight(int(std::lround(target)));
    return;
  }
  heightAnimation_->start(height_, target, kHeightMs, QEasingCurve::OutCubic);
}

// The page is a detector with the photo inside, the structure applyLook searches for. applyLook
// finds pages through view_->pageWidget, which cannot return this one before the builder has
// handed it over, hence the queued call. With the pager as its context, that call is dropped if
// the pager is destroyed first.
QWidget* RoutePhotoPager::buildPage(int i) {
  auto* photo = new RoutePhotoWithOverlay;
  photo->setObjectName(QStringLiteral("routePhoto%1").arg(i));
  auto* detector = new core::HoldToPeekDetector(photo);
  detector->setObjectName(QStringLiteral("routePhotoPeek%1").arg(i));
  detector->setOnTap([this, i] { openFullscreen(i); });
  detector->setOnPeekChanged([this](bool peek) { setPeek(peek); });
  detector->setKeyboard(true);
  // Filled in by applyLook, which knows the look and the colours.
  QMetaObject::invokeMethod(
      this, [this] { applyLook(); }, Qt::QueuedConnection);
  return detector;
}

void RoutePhotoPager::openFullscreen(int i) {
  const platform::async::AliveToken alive = lifetime_.token();
  RouteFullscreenPhotoViewer::open(this, urls_, points_, i, [this, alive](std::optional<int> result) {
    // The viewer can outlast the pager, so the token is tested before any member is read.
    if (!alive || !result || urls_.isEmpty()) return;
    // The photo list may have become shorter while the viewer was open: an answer of 4 with 3
    // photos left leads to page 2.
    const int target = std::clamp(*result, 0, int(urls_.size()) - 1);
    if (target == index_) return;
    index_ = target;
    controller_->jumpToPage(target);
    applyLook();
    updateHeight(true);
    if (onIndex_) onIndex_(target);
  });
}

void RoutePhotoPager::ensureRatio(const QString& url) {
  // Runs for every url on each refresh, so known ratios and lookups under way are skipped; a url
  // listed twice is looked up once.
  if (url.isEmpty() || ratios_.contains(url) || pending_.contains(url)) return;
  pending_.insert(url);
  platform::async::detach(resolveRatio(url));
}

platform::async::Task<void> RoutePhotoPager::resolveRatio(QString url) {
  // Taken before the first wait and tested after each one, because the pager can be destroyed
  // during either. url is a parameter by value so that it lives as long as the coroutine.
  const platform::async::AliveToken alive = lifetime_.token();
  core::ImageLoader* loader = co_await loader_.resolve(this, alive);
  if (!alive) co_return;
  // From the file's header, without decoding the photo; 4/3 until a later build resolves it.
  const std::optional<double> ratio = co_await core::imageAspectRatio(*loader, core::cachedImageProvider(url).url);
  if (!alive) co_return;
  // Removed also when no ratio was found, which lets the next refresh or setPhotos try again.
  pending_.remove(url);
  if (ratio) {
    ratios_.insert(url, *ratio);
    applyLook();
    updateHeight(true);
  }
}

void RoutePhotoPager::refresh(platform::state::WidgetRef& ref) {
  // The watch belongs here, where a change of look leads back to refresh; applyLook also runs from
  // other places and only reads the value.
  if (ref.container()) ref.watch(core::photoLookProvider);
  for (const QString& url : urls_) ensureRatio(url);
  applyLook();
}

void RoutePhotoPager::applyLook() {
  const platform::state::ProviderContainer* container = widgetRef().container();
  const core::PhotoLook look = container ? widgetRef().read(core::photoLookProvider) : core::PhotoLook{};
  const core::AppColors colors = core::AppColorsX::col(this);
  QColor placeholder = QColor::fromRgba(kRouteAccent);
  placeholder.setAlphaF(kPlaceholderAlpha);
  for (int i = 0; i < urls_.size(); ++i) {
    auto* detector = qobject_cast<core::HoldToPeekDetector*>(view_->pageWidget(i));
    // Pages that are not built yet are skipped; buildPage queues another applyLook for them.
    if (!detector) continue;
    auto* photo = detector->findChild<RoutePhotoWithOverlay*>();
    if (!photo) continue;
    RoutePhotoWithOverlay::Inputs in;
    in.focusMode = look.focus;
    in.imageUrl = urls_[i];
    in.holds = holdsOf(i);
    in.aspectRatio = ratioFor(urls_[i]);
    in.fit = core::ImageFit::cover;
    in.focusRect = holdFocusRect(points_, i);
    in.borderRadius = 0;
    // A peek bares the photo: no holds, no dimming and, further down, no buttons, corner widget or
    // counter. The plain view also drops the holds but keeps the dim value of its view.
    in.showOverlay = !peek_ && look.view != core::PhotoView::plain;
    in.dim = peek_ ? 0 : dimOf(look.view);
    in.backgroundColor = colors.card;
    in.placeholderColor = placeholder;
    in.errorColor = QColor::fromRgba(kRouteAccent);
    const auto& current = photo->inputs();
    if (current.imageUrl != in.imageUrl || current.holds.size() != in.holds.size() ||
        current.focusMode != in.focusMode || current.aspectRatio != in.aspectRatio ||
        current.showOverlay != in.showOverlay || current.dim != in.dim ||
        current.backgroundColor != in.backgroundColor || current.focusRect != in.focusRect ||
        current.placeholderColor != in.placeholderColor)
      photo->setInputs(in);
  }
  const bool any = !urls_.isEmpty();
  viewButton_->setIcon(pages::photoViewIcon(int(look.view)));
  viewButton_->setVisible(any && !peek_);
  lookButton_->setVisible(any && !peek_);
  if (corner_) corner_->setVisible(!peek_);
  const int count = int(urls_.size());
  counter_->setVisible(options_.showCounter && count >= 2 && !peek_);
  counter_->setText(QStringLiteral("%1/%2").arg(index() + 1).arg(count));
  // Comes after the counter's text is set, because its width and so its right-aligned place depend
  // on it.
  placeOverlays();
}

void RoutePhotoPager::placeOverlays() {
  hint_->setGeometry(rect());
  viewButton_->move(kLeft, kTop);
  // Sits beside the first button: 12 + 38 + 8 puts it at x = 58.
  lookButton_->move(kLeft + kViewButtonSize + kGap, kTop);
  if (corner_) {
    // Sized before it is moved, since its left edge is counted back from the right: in a pager 390
    // wide, a widget of 100 starts at 278.
    corner_->adjustSize();
    corner_->move(width() - kLeft - corner_->width(), kTop);
    corner_->raise();
  }
  counter_->adjustSize();
  counter_->move(width() - kCounterRight - counter_->width(), height() - kCounterBottom - counter_->height());
  // hint_ covers the whole pager, so the controls are raised to stay above it.
  viewButton_->raise();
  lookButton_->raise();
  counter_->raise();
}

// Until a height has been worked out, the hint is 390 by 260.
QSize RoutePhotoPager::sizeHint() const { return {390, int(std::lround(height_ > 0 ? height_ : 260))}; }

void RoutePhotoPager::resizeEvent(QResizeEvent* event) {
  ConsumerWidget::resizeEvent(event);
  // A new width gives a new height first: set inside this event while the pager is hidden, that
  // height brings no event of its own, and the mask below must already have it.
  if (event->oldSize().width() != event->size().width()) updateHeight(false);
  // The strip's rounded corners: the pages are masked to them.
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()), options_.radius, options_.radius);
  hint_->setMask(QRegion(path.toFillPolygon().toPolygon()));
  placeOverlays();
}

void RoutePhotoPager::paintEvent(QPaintEvent*) {}

}  // namespace dorv::routes
