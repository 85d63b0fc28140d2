/*
 * Shows a route's photos full screen, one at a time, with the holds drawn over them, zoom and pan,
 * and buttons that vanish while the user holds to peek. openOn() pushes the viewer as a page, and
 * close() pops it with the index of the current photo, which reaches the opener through onClosed.
 * The photo index, the peek flag and the shared photo look decide what is visible; a change to one
 * of them ends in applyState(), which feeds the photo widget and sets and places the buttons.
 * Aspect ratios are fetched by coroutines, kept by URL, and lead to applyState() when they arrive.
 */
#include "features/routes/presentation/widgets/route_fullscreen_photo_viewer.h"

#include "core/widgets/adaptive.h"

#include "core/localization/app_localizations_x.h"
#include "core/localization/language_change.h"
#include "core/photo_look/photo_look_notifier.h"
#include "core/photo_look/photo_look_panel.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/theme_change.h"
#include "core/widgets/interaction.h"
#include "core/widgets/network_images.h"
#include "features/routes/presentation/widgets/fs_overlay_button.h"
#include "features/routes/presentation/widgets/route_photo_with_overlay.h"
#include "l10n/app_localizations_delegate.h"
#include "platform/router/navigator.h"
#include "platform/router/router.h"
#include "platform/ui/ui_settings.h"
#include "platform/ui/zoom_pan_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace dorv::routes {
namespace {

constexpr int kEdge = 12;     // buttons from the left and right edges
constexpr int kTop = 8;       // below the top inset
constexpr int kBottom = 12;   // above the bottom inset
constexpr int kBarSide = 16;  // the bottom bar from either side
constexpr int kGap = 12;      // between the bottom bar's parts
constexpr int kTopGap = 8;    // between the view button and the look button
constexpr int kLookButtonSize = 36;

QString viewIcon(core::PhotoView view) {
  switch (view) {
    case core::PhotoView::route:
      return QStringLiteral("visibility");
    case core::PhotoView::dim25:
      return QStringLiteral("brightness_7");
    case core::PhotoView::dim50:
      return QStringLiteral("brightness_6");
    case core::PhotoView::dim75:
      return QStringLiteral("brightness_3");
    case core::PhotoView::plain:
      return QStringLiteral("visibility_off");
  }
  // Reached only by a value outside the enumerators, as each listed case returns.
  return QStringLiteral("visibility");
}

// Percent to fraction: 25 becomes 0.25.
double dimOf(core::PhotoView view) { return core::PhotoViewX::dimPercent(view) / 100.0; }

// The photo counter: white semi-bold text on a black pill at 55 %.
class PhotoCounter final : public QLabel {
 public:
  explicit PhotoCounter(QWidget* parent) : QLabel(parent) {
    setObjectName(QStringLiteral("fsPhotoCounter"));
    setAlignment(Qt::AlignCenter);
    setContentsMargins(12, 0, 12, 0);
    QFont f = font();
    f.setPixelSize(14);
    f.setWeight(QFont::DemiBold);
    setFont(f);
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, Qt::white);
    setPalette(pal);
    setFixedHeight(36);
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    {
      QPainter p(this);
      p.setRenderHint(QPainter::Antialiasing);
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(0, 0, 0, 140));
      p.drawRoundedRect(QRectF(rect()), 12, 12);
    }
    QLabel::paintEvent(event);
  }
};

}  // namespace

RouteFullscreenPhotoViewer::RouteFullscreenPhotoViewer(QStringList imageUrls, QList<RoutePoint> points,
                                                       int initialIndex, QWidget* parent)
    : ConsumerWidget(parent),
      imageUrls_(std::move(imageUrls)),
      points_(std::move(points)),
      photoIdx_(std::clamp(initialIndex, 0, std::max(0, int(imageUrls_.size()) - 1))) {
  setObjectName(QStringLiteral("routeFullscreenPhotoViewer"));
  // Qt then no longer clears the background, which obliges paintEvent() to fill the whole widget.
  setAttribute(Qt::WA_OpaquePaintEvent);

  zoom_ = new platform::ui::ZoomPanView(this);
  zoom_->setObjectName(QStringLiteral("fsZoomView"));
  zoom_->setScaleLimits(kMinScale, kMaxScale);
  zoom_->setBoundaryMargin(kBoundaryMargin);
  photo_ = new RoutePhotoWithOverlay;
  peekDetector_ = new core::HoldToPeekDetector(photo_, zoom_);
  peekDetector_->setObjectName(QStringLiteral("fsPeekDetector"));
  peekDetector_->setOnTap([this] { toggleOverlay(); });
  peekDetector_->setOnPeekChanged([this](bool peek) { setPeek(peek); });
  peekDetector_->setKeyboard(false);
  // The filter sees the detector's events before the detector does; eventFilter() uses this to
  // pass presses on to the zoom view.
  peekDetector_->installEventFilter(this);
  auto* fill = new QVBoxLayout(zoom_);
  fill->setContentsMargins(0, 0, 0, 0);
  fill->addWidget(peekDetector_);
  // The photo is told the zoom transform and applies it to its content; the buttons, being
  // children of the viewer and not of the zoom view, keep their size and place.
  connect(zoom_, &platform::ui::ZoomPanView::transformChanged, this,
          [this](const QTransform& t) { photo_->setContentTransform(t); });

  back_ = new detail::FsOverlayBtn(
      QStringLiteral("arrow_back"), [this] { close(); }, {}, this);
  back_->setObjectName(QStringLiteral("fsBackButton"));
  overlayButton_ = new detail::FsOverlayBtn(
      viewIcon(core::PhotoView::route), [this] { toggleOverlay(); }, {}, this);
  overlayButton_->setObjectName(QStringLiteral("fsOverlayButton"));
  lookButton_ = new core::PhotoLookButton(kLookButtonSize, true, true, this);

  bottomBar_ = new QWidget(this);
  bottomBar_->setObjectName(QStringLiteral("fsBottomBar"));
  auto* row = new QHBoxLayout(bottomBar_);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(kGap);
  // Made without a tap action, because whether there is a neighbour depends on the current photo;
  // applyState() sets both actions.
  previous_ = new detail::FsOverlayBtn(QStringLiteral("chevron_left"), {}, {}, bottomBar_);
  previous_->setObjectName(QStringLiteral("fsPreviousPhoto"));
  counter_ = new PhotoCounter(bottomBar_);
  next_ = new detail::FsOverlayBtn(QStringLiteral("chevron_right"), {}, {}, bottomBar_);
  next_->setObjectName(QStringLiteral("fsNextPhoto"));
  row->addWidget(previous_);
  row->addWidget(counter_);
  row->addWidget(next_);

  core::onLanguageChange(this, [this] {
    overlayButton_->setTooltipText(core::l10nOf(this).routeOverlayFade());
    back_->setAccessibleName(core::l10nOf(this).commonBack());
  });
  core::onThemeChange(this, [this] {
    applyState();
    update();
  });
  ensureAspectRatio(imageUrls_.value(photoIdx_));
}

// Ends the tokens held by running ratio lookups, so that they return after their next wait without
// touching the destroyed viewer.
RouteFullscreenPhotoViewer::~RouteFullscreenPhotoViewer() { lifetime_.end(); }

RouteFullscreenPhotoViewer* RouteFullscreenPhotoViewer::open(QWidget* context, QStringList imageUrls,
                                                             QList<RoutePoint> points, int initialIndex,
                                                             std::function<void(std::optional<int>)> onClosed) {
  platform::router::Router* router = platform::router::Router::of(context);
  if (!router) return nullptr;
  return openOn(router->rootNavigator(), std::move(imageUrls), std::move(points), initialIndex, std::move(onClosed));
}

// Returns null without a navigator or without photos; no page is pushed then and onClosed is never
// called.
RouteFullscreenPhotoViewer* RouteFullscreenPhotoViewer::openOn(platform::router::Navigator* navigator,
                                                               QStringList imageUrls, QList<RoutePoint> points,
                                                               int initialIndex,
                                                               std::function<void(std::optional<int>)> onClosed) {
  if (!navigator || imageUrls.isEmpty()) return nullptr;
  auto* viewer = new RouteFullscreenPhotoViewer(std::move(imageUrls), std::move(points), initialIndex);
  viewer->navigator_ = navigator;
  navigator->pushPage(viewer, core::dorvPageTransition(platform::ui::UiSettings::instance().reduceAnimations()),
                      [onClosed = std::move(onClosed)](const std::any& result) {
                        // The pointer form of any_cast yields null instead of throwing when the
                        // page closes with no result or another type. It matches an int exactly,
                        // so close() has to pop with one.
                        if (!onClosed) return;
                        if (const int* index = std::any_cast<int>(&result))
                          onClosed(*index);
                        else
                          onClosed(std::nullopt);
                      });
  core::WebFrame::coverRailWhileShown(viewer);
  return viewer;
}

// Pops only while this page is on top. A second tap during closing, or a page lying over the
// viewer, would otherwise remove somebody else's page.
void RouteFullscreenPhotoViewer::close() {
  if (navigator_ && navigator_->topPage() == this) navigator_->pop(std::any(photoIdx_));
}

// 4/3 stands in for a ratio not known yet and for one that is zero, negative, infinite or not a
// number, none of which could lay out a photo.
double RouteFullscreenPhotoViewer::aspectRatioFor(const QString& url) const {
  const double r = aspectRatios_.value(url, 0);
  return std::isfinite(r) && r > 0 ? r : 4.0 / 3;
}

// Called at each applyState(), so it must be cheap to repeat: a known ratio or a lookup under way
// ends it at once. The URL is marked as pending before the task starts, so that a task finishing
// without a wait finds its mark to remove.
void RouteFullscreenPhotoViewer::ensureAspectRatio(const QString& url) {
  if (url.isEmpty() || aspectRatios_.contains(url) || pendingRatios_.contains(url)) return;
  pendingRatios_.insert(url);
  platform::async::detach(resolveAspectRatio(url));
}

// The URL is taken by value since the caller's string may be gone once the coroutine has waited.
// After each wait the token is checked before a member is touched.
platform::async::Task<void> RouteFullscreenPhotoViewer::resolveAspectRatio(QString url) {
  const platform::async::AliveToken alive = lifetime_.token();
  core::ImageLoader* loader = co_await loader_.resolve(this, alive);
  if (!alive) co_return;
  // From the file's header; the ratio stays 4/3 when it fails, and the next refresh tries again.
  const std::optional<double> ratio = co_await core::imageAspectRatio(*loader, core::cachedImageProvider(url).url);
  if (!alive) co_return;
  pendingRatios_.remove(url);
  // A failed lookup must not call applyState() from here: the mark is already removed, so that
  // call would start the next lookup at once and a failing URL would be asked for without end.
  if (ratio) {
    aspectRatios_.insert(url, *ratio);
    applyState();
  }
}

// An index out of range or equal to the current one is ignored. Peek is cleared so that the new
// photo comes with its buttons, and the zoom is reset because it belonged to the previous photo.
void RouteFullscreenPhotoViewer::setPhoto(int index) {
  if (index < 0 || index >= imageUrls_.size() || index == photoIdx_) return;
  peek_ = false;
  photoIdx_ = index;
  zoom_->reset();
  applyState();
  ensureAspectRatio(imageUrls_.value(index));
}

// Changes nothing in the viewer itself. It moves the shared look on, and the watch in refresh()
// brings the new look back through applyState().
void RouteFullscreenPhotoViewer::toggleOverlay() {
  if (platform::state::ProviderContainer* container = widgetRef().container())
    container->notifier(core::photoLookProvider).next();
}

void RouteFullscreenPhotoViewer::setPeek(bool peek) {
  if (peek == peek_) return;
  peek_ = peek;
  applyState();
}

// The watch is here for the subscription; applyState() reads the look itself because it also runs
// outside a refresh, after a peek or a photo change.
void RouteFullscreenPhotoViewer::refresh(platform::state::WidgetRef& ref) {
  ref.watch(core::photoLookProvider);
  applyState();
}

// Sets everything from the current state instead of adjusting what changed, so callers need only
// update their member and call it. Without a container the default look applies.
void RouteFullscreenPhotoViewer::applyState() {
  const platform::state::ProviderContainer* container = widgetRef().container();
  const core::PhotoLook look = container ? widgetRef().read(core::photoLookProvider) : core::PhotoLook{};
  if (shownHoldsOf_ != photoIdx_) {
    // One list object per shown photo, so the overlay repaints only when the photo changes.
    shownHolds_ = holdsOfPhoto(points_, photoIdx_);
    shownHoldsOf_ = photoIdx_;
  }
  const core::AppColors colors = core::AppColorsX::col(this);
  const QString url = imageUrls_.value(photoIdx_);
  RoutePhotoWithOverlay::Inputs in;
  in.focusMode = look.focus;
  in.imageUrl = url;
  in.holds = shownHolds_;
  in.aspectRatio = aspectRatioFor(url);
  in.fit = core::ImageFit::contain;
  in.borderRadius = kCornerRadius;
  // Peeking overrides the look without changing it: with dim50 the overlay is on and the dim 0.5,
  // while held it is off and 0, and on release the look returns.
  in.showOverlay = look.view != core::PhotoView::plain && !peek_;
  in.dim = peek_ ? 0 : dimOf(look.view);
  in.backgroundColor = colors.background;
  in.placeholderColor = colors.background;
  in.errorColor = colors.textSecondary;
  photo_->setInputs(in);
  // A failed size resolution is tried again on the next refresh.
  ensureAspectRatio(url);

  overlayButton_->setIcon(viewIcon(look.view));
  overlayButton_->setVisible(!peek_ && !shownHolds_.isEmpty());
  back_->setVisible(!peek_);
  lookButton_->setVisible(!peek_);
  const int count = int(imageUrls_.size());
  bottomBar_->setVisible(!peek_ && count >= 2);
  // An empty action marks the end of the list. On the first of three photos the counter reads
  // "1/3" and only the next button has an action.
  previous_->setOnTap(photoIdx_ > 0 ? std::function<void()>([this] { setPhoto(photoIdx_ - 1); }) : nullptr);
  next_->setOnTap(photoIdx_ < count - 1 ? std::function<void()>([this] { setPhoto(photoIdx_ + 1); }) : nullptr);
  counter_->setText(QStringLiteral("%1/%2").arg(photoIdx_ + 1).arg(count));
  // The counter's text has just changed and with it the width the bar asks for, as from "9/10" to
  // "10/10", so the bar is centred again.
  placeButtons();
}

void RouteFullscreenPhotoViewer::placeButtons() {
  back_->move(kEdge, kTop);
  // Works from the right edge inwards. In a viewer 400 wide the look button stands at 352, and the
  // view button ends at 344, 8 before it.
  int right = width() - kEdge;
  lookButton_->move(right - kLookButtonSize, kTop);
  right -= kLookButtonSize + kTopGap;
  overlayButton_->move(right - detail::FsOverlayBtn::kSize, kTop);
  // The bar takes the size it asks for, up to the width less 16 on either side and a height of 36.
  const QSize bar = bottomBar_->sizeHint().boundedTo(QSize(std::max(0, width() - 2 * kBarSide), 36));
  bottomBar_->setGeometry((width() - bar.width()) / 2, height() - kBottom - bar.height(), bar.width(), bar.height());
  // The zoom view is a sibling that fills the whole viewer, so the buttons have to be kept above
  // it to be seen and tapped.
  for (QWidget* w : {static_cast<QWidget*>(back_), static_cast<QWidget*>(overlayButton_),
                     static_cast<QWidget*>(lookButton_), bottomBar_})
    w->raise();
}

void RouteFullscreenPhotoViewer::resizeEvent(QResizeEvent*) {
  zoom_->setGeometry(rect());
  zoom_->setContentSize(QSizeF(size()));
  // Read only after the new geometry and content size are set, since either may alter the
  // transform.
  photo_->setContentTransform(zoom_->transform());
  placeButtons();
}

void RouteFullscreenPhotoViewer::paintEvent(QPaintEvent*) {
  QPainter(this).fillRect(rect(), core::AppColorsX::col(this).background);
}

bool RouteFullscreenPhotoViewer::eventFilter(QObject* watched, QEvent* event) {
  // The peek detector takes the press and release of a tap or a hold; the zoom view behind it
  // must see them too to pan (moves reach it as the detector lets them pass).
  if (watched == peekDetector_ &&
      (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease)) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    // Positions are relative to the receiving widget, so the event is copied with its position
    // mapped; mapTo() needs the zoom view to be an ancestor of the detector, as the constructor's
    // layout makes it. The send is synchronous, so a copy on the stack is enough.
    QMouseEvent copy(mouse->type(), peekDetector_->mapTo(zoom_, mouse->position()), mouse->scenePosition(),
                     mouse->globalPosition(), mouse->button(), mouse->buttons(), mouse->modifiers(),
                     mouse->pointingDevice());
    QCoreApplication::sendEvent(zoom_, &copy);
  }
  // The forwarded event is not consumed on that account: the detector still gets the original and
  // can tell a tap from a hold.
  return ConsumerWidget::eventFilter(watched, event);
}

}  // namespace dorv::routes
