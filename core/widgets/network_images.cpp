/*
 * Loads photos by URL and paints them in several widgets, through a loader that the nearest
 * provider container supplies. In the image views a load is a detached coroutine: it resolves the
 * loader, which may wait for the start-up hold and for a provider scope, then awaits the picture
 * and stores it for paintEvent. After a wait it goes on only if the view is alive and the load's
 * generation number, or the avatar's URL, is still current. Views decoding at their box's width
 * let resizes post one check per event-loop turn.
 */
#include "core/widgets/network_images.h"

#include "core/io/download.h"
#include "core/router/locations.h"
#include "core/theme/app_theme.h"
#include "core/widgets/badges.h"
#include "core/widgets/interaction.h"
#include "core/widgets/support_tier.h"
#include "core/widgets/user_lookup.h"
#include "platform/device/network_image_loader.h"
#include "platform/async/completer.h"
#include "platform/router/router.h"
#include "platform/state/provider_container.h"
#include "platform/state/provider_scope.h"
#include "platform/ui/icon.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace dorv::core {

namespace ui = platform::ui;
namespace async = platform::async;

// ---- loader ------------------------------------------------------------------------------------

namespace {

// Forwards to the shared device loader and holds no state of its own.
class DeviceImageLoader final : public ImageLoader {
 public:
  async::Task<QImage> load(const QUrl& url, int decodeWidth) override {
    return platform::device::NetworkImageLoader::shared().load(url, decodeWidth);
  }
  void evict(const QUrl& url) override {
    // The interface promises that evict never throws, and onFailed calls it with no handler of its
    // own, so errors stop here.
    try {
      platform::device::NetworkImageLoader::shared().evict(url);
    } catch (...) {
    }
  }
  async::Task<QSize> size(const QUrl& url, int) override {
    return platform::device::NetworkImageLoader::shared().size(url);
  }
};

std::shared_ptr<ImageLoader> deviceImageLoader() {
  // A static local runs this block once, on first use, so the credentials are set before a caller
  // gets the loader.
  static const auto device = [] {
    // Files the backend's rules guard load for the signed-in user who may read them.
    platform::device::NetworkImageLoader::shared().setCredentials(&backendDownloadHeaders);
    return std::make_shared<DeviceImageLoader>();
  }();
  return device;
}

}  // namespace

const platform::state::Provider<std::shared_ptr<ImageLoader>> imageLoaderProvider([](platform::state::Ref&) {
  return deviceImageLoader();
});

std::shared_ptr<ImageLoader> imageLoaderOf(const QWidget* context) {
  return imageLoaderIn(platform::state::ProviderScope::containerOf(context));
}

std::shared_ptr<ImageLoader> imageLoaderIn(platform::state::ProviderContainer* container) {
  return container ? container->read(imageLoaderProvider) : deviceImageLoader();
}

namespace {

// One hold for the whole process: `released` is completed once per hold, and `waiting` counts the
// resolve calls suspended on it.
struct ImageLoadHold {
  bool held = false;
  int waiting = 0;
  async::Completer<void> released;
};

ImageLoadHold& imageLoadHold() {
  static ImageLoadHold hold;
  return hold;
}

}  // namespace

void holdViewImageLoads() {
  ImageLoadHold& hold = imageLoadHold();
  // A second hold while one is active changes nothing: a new completer here would leave the loads
  // waiting on the old one suspended.
  if (hold.held) return;
  hold.held = true;
  hold.released = async::Completer<void>();
}

void releaseViewImageLoads() {
  ImageLoadHold& hold = imageLoadHold();
  if (!hold.held) return;
  hold.held = false;
  // Taken out first: a load resumed here may hold again.
  async::Completer<void> released = std::exchange(hold.released, async::Completer<void>());
  released.complete();
}

int heldViewImageLoads() { return imageLoadHold().waiting; }

// Waits in up to two stages, for the hold and then for a scope. The token must be of the view's
// own lifetime: this object is a member of the view and may be gone after either wait.
async::Task<ImageLoader*> ViewImageLoader::resolve(const QWidget* view, async::AliveToken alive) {
  if (ImageLoadHold& hold = imageLoadHold(); hold.held) {
    ++hold.waiting;
    async::Task<void> released = hold.released.future();
    co_await released;
    // Counted down before the alive check, so a view destroyed while waiting still leaves the
    // count right; `hold` is static and outlives the view.
    --hold.waiting;
    if (!alive) co_return nullptr;
  }
  if (!loader_ && !platform::state::ProviderScope::containerOf(view)) {
    // Not under a scope yet: its layout puts it there within this turn.
    async::Completer<void> nextTurn;
    // Posted to the application, not the view: a view destroyed within this turn would take the
    // call with it, and the coroutine would never resume.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [nextTurn]() mutable { nextTurn.complete(); }, Qt::QueuedConnection);
    co_await nextTurn.future();
    if (!alive) co_return nullptr;
  }
  // The pointer is owned through `loader_`, so callers may use it only while the view lives.
  co_return &get(view);
}

ImageLoader& ViewImageLoader::get(const QWidget* view) {
  if (!loader_) loader_ = imageLoaderOf(view);
  return *loader_;
}

// A failed load passes its exception on; a null image gives 0 x 0, which imageAspectRatio turns
// into no ratio.
async::Task<QSize> ImageLoader::size(const QUrl& url, int decodeWidthHint) {
  const QImage image = co_await load(url, decodeWidthHint);
  co_return image.size();
}

async::Task<std::optional<double>> imageAspectRatio(ImageLoader& loader, QUrl url, int decodeWidthHint) {
  QSize size;
  try {
    size = co_await loader.size(url, decodeWidthHint);
  } catch (...) {
    co_return std::nullopt;
  }
  // Keeps the division from a zero height. A 400 x 300 picture gives 1.333.
  if (size.width() <= 0 || size.height() <= 0) co_return std::nullopt;
  co_return double(size.width()) / size.height();
}

int deviceWidthOf(const QWidget* box, double logicalWidth) {
  // A widget that was never given a size has Qt's default one, not a box's.
  if (logicalWidth < 0 && !box->testAttribute(Qt::WA_Resized)) return 0;
  const double width = logicalWidth >= 0 ? logicalWidth : double(box->width());
  if (width <= 0) return 0;
  // Rounds up so that the decode is not narrower than the box: 101 px at a pixel ratio of 1.5 is
  // 151.5 and gives 152. The small subtraction keeps a product that floating-point error puts a
  // hair above a whole number from gaining a pixel.
  return int(std::ceil(width * box->devicePixelRatioF() - 1e-6));
}

// The first function posted runs; others posted before it has run are dropped, so callers pass the
// same work each time. `context` should be the object holding this NextTurn: Qt drops the queued
// call with its context, which keeps the captured `this` valid.
void NextTurn::post(QObject* context, std::function<void()> fn) {
  if (posted_) return;
  posted_ = true;
  QMetaObject::invokeMethod(
      context,
      [this, fn = std::move(fn)] {
        // Cleared first, so that `fn` can post again for the next turn.
        posted_ = false;
        fn();
      },
      Qt::QueuedConnection);
}

// A decoded width of 0 means none was asked for yet. The last line is box > 1.25 x decoded in
// whole numbers: with 400 decoded, a box of 500 gives 2000 > 2000 and stays, while 501 gives 2004
// > 2000 and loads.
bool needsWiderDecode(int decodedWidth, int boxWidth) {
  if (boxWidth <= 0) return false;
  if (decodedWidth <= 0) return true;
  return boxWidth * 4 > decodedWidth * 5;
}

CachedImageSource cachedImageProvider(const QString& url) { return {QUrl(url.trimmed()), 0}; }
CachedImageSource avatarImageProvider(const QString& url) { return {QUrl(url.trimmed()), 192}; }

// Scales the picture in its own shape and centres it on the box. A 400 x 200 picture in a 100 x
// 100 box becomes 200 x 100 by cover, hanging over by 50 on the left and right, and 100 x 50 by
// contain, with 25 free above and below.
void paintImageFitted(QPainter& p, const QRectF& box, const QImage& image, ImageFit fit) {
  if (image.isNull() || box.isEmpty()) return;
  const QSizeF size =
      QSizeF(image.size())
          .scaled(box.size(), fit == ImageFit::cover ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
  const QRectF target(box.center() - QPointF(size.width() / 2, size.height() / 2), size);
  p.save();
  // Intersected with the clip already set, so a caller's circle or rounded corners still hold
  // while the overhang of cover is cut off.
  p.setClipRect(box, Qt::IntersectClip);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.drawImage(target, image);
  p.restore();
}

// ---- DorvNetworkImage --------------------------------------------------------------------------

namespace {
// A box in the blue 0xFF1E88E5 at 7 % with a 36 px mountain icon in the same blue.
class DefaultPlaceholder final : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const QColor blue = QColor::fromRgba(0xFF1E88E5);
    p.fillRect(rect(), withOpacity(blue, 0.07));
    ui::Icon(QStringLiteral("terrain"), 36, blue).paint(p, QRectF(rect()));
  }
};
}  // namespace

DorvNetworkImage::DorvNetworkImage(const QString& url, QWidget* parent) : DorvNetworkImage(url, 0, parent) {}

DorvNetworkImage::DorvNetworkImage(const QString& url, int decodeWidth, QWidget* parent)
    : QWidget(parent), url_(url), memoryWidth_(decodeWidth) {
  // Made before start(), which shows it while the first load runs.
  defaultPlaceholder_ = new DefaultPlaceholder(this);
  defaultPlaceholder_->setObjectName(QStringLiteral("defaultPlaceholder"));
  start();
}

// Coroutines still suspended then find their token dead and return before they touch a member.
DorvNetworkImage::~DorvNetworkImage() { lifetime_.end(); }

void DorvNetworkImage::setUrl(const QString& url) {
  if (url == url_) return;
  url_ = url;
  // The retried flag stays: a second failure on a new url shows the error view at once.
  start();
}

// Takes ownership: the earlier placeholder is deleted and the new one becomes a child. Null brings
// back the default one.
void DorvNetworkImage::setPlaceholder(QWidget* placeholder) {
  delete placeholder_;
  placeholder_ = placeholder;
  if (placeholder_) placeholder_->setParent(this);
  // A failed view without an error view passes null here, and showChild falls back to the
  // placeholder.
  showChild(state_ == State::failed ? errorView_ : nullptr);
}

void DorvNetworkImage::setErrorView(QWidget* errorView) {
  delete errorView_;
  errorView_ = errorView;
  if (errorView_) errorView_->setParent(this);
  // A failed view starts over instead of just swapping widgets. `retried_` stays set, so another
  // failure shows the new view without a second retry.
  if (state_ == State::failed || url_.trimmed().isEmpty()) {
    start();
    return;
  }
  // A photo that came from the memory cache is loaded already: the new view must not stay over it.
  showChild(nullptr);
}

bool DorvNetworkImage::showsPlaceholder() const {
  const QWidget* p = placeholder_ ? placeholder_ : defaultPlaceholder_;
  return p->isVisibleTo(this);
}

bool DorvNetworkImage::showsErrorView() const { return errorView_ && errorView_->isVisibleTo(this); }

void DorvNetworkImage::showChild(QWidget* which) {
  // `which` null: the placeholder while loading; nothing once loaded.
  QWidget* placeholder = placeholder_ ? placeholder_ : defaultPlaceholder_;
  // The choice rests on `state_`, so callers set the state before they call.
  QWidget* shown = which ? which : (state_ == State::loaded ? nullptr : placeholder);
  for (QWidget* w : {static_cast<QWidget*>(placeholder_), defaultPlaceholder_, errorView_}) {
    if (!w) continue;
    w->setGeometry(rect());
    w->setVisible(w == shown);
  }
  update();
}

// The new generation makes loads still running stale, and their results are dropped. The image
// goes too, so a view that starts over shows its placeholder, not the former photo.
void DorvNetworkImage::start() {
  ++generation_;
  image_ = QImage();
  const QString trimmed = url_.trimmed();
  // An empty address fails at once, without a load and without using up the retry.
  if (trimmed.isEmpty()) {
    state_ = State::failed;
    showChild(errorView_ ? errorView_ : (placeholder_ ? placeholder_ : defaultPlaceholder_));
    return;
  }
  state_ = State::loading;
  showChild(nullptr);
  fullResolution_ = false;
  if (memoryWidth_ == kDecodeAtBoxWidth) {
    // At the box's width, once the box has one and its layout has settled.
    requestedWidth_ = 0;
    // If the box has no width by then, loadAtBox does nothing, and the resize that brings one
    // posts again.
    boxLoad_.post(this, [this] { loadAtBox(); });
    return;
  }
  requestedWidth_ = memoryWidth_;
  async::detach(run(QUrl(trimmed), requestedWidth_, generation_));
}

void DorvNetworkImage::loadAtBox() {
  const QString trimmed = url_.trimmed();
  // Tested again because the address or the state may have changed between the post and this turn.
  if (trimmed.isEmpty() || state_ == State::failed || fullResolution_) return;
  const int box = deviceWidthOf(this);
  if (!needsWiderDecode(requestedWidth_, box)) return;
  // A photo shown stays until the wider one is decoded.
  requestedWidth_ = box;
  // The raised generation also retires a narrower load still running, so it cannot replace the
  // wider picture later.
  async::detach(run(QUrl(trimmed), box, ++generation_));
}

// Carries one load from loader to screen. The arguments are copies, since the view's address or
// width may change while the coroutine is suspended.
async::Task<void> DorvNetworkImage::run(QUrl url, int width, quint64 generation) {
  const platform::async::AliveToken alive = lifetime_.token();
  ImageLoader* loader = co_await loader_.resolve(this, alive);
  // `alive` is tested first: with the view gone, `generation_` must not be read.
  if (!alive || generation != generation_) co_return;
  QImage image;
  bool ok = true;
  try {
    image = co_await loader->load(url, width);
  } catch (...) {
    ok = false;
  }
  if (!alive || generation != generation_) co_return;
  if (ok && !image.isNull()) {
    image_ = image;
    // Asked for 800 and given 600, the picture has no more to offer, so a growing box does not
    // load it again.
    fullResolution_ = width > 0 && image.width() < width;
    state_ = State::loaded;
    showChild(nullptr);
    co_return;
  }
  // A wider load of a photo on screen that fails keeps the one shown.
  if (state_ == State::loaded && !image_.isNull()) co_return;
  onFailed();
}

// Reached when a load brings no picture and none is on screen. The first failure evicts the file
// and starts over; the next one ends in the failed state.
void DorvNetworkImage::onFailed() {
  if (!retried_ && !url_.trimmed().isEmpty()) {
    // One eviction and one fresh download; the placeholder stays on screen meanwhile.
    retried_ = true;
    // run has resolved the loader by now, so get returns it without a search.
    loader_.get(this).evict(QUrl(url_.trimmed()));
    ++retry_;
    start();
    return;
  }
  state_ = State::failed;
  showChild(errorView_ ? errorView_ : (placeholder_ ? placeholder_ : defaultPlaceholder_));
}

void DorvNetworkImage::resizeEvent(QResizeEvent*) {
  for (QWidget* w : {static_cast<QWidget*>(placeholder_), defaultPlaceholder_, errorView_})
    if (w) w->setGeometry(rect());
  // Only a view that follows its box can need another decode, and not when it has failed or
  // already has the picture's full width.
  if (memoryWidth_ != kDecodeAtBoxWidth || url_.trimmed().isEmpty() || state_ == State::failed || fullResolution_)
    return;
  if (needsWiderDecode(requestedWidth_, deviceWidthOf(this))) boxLoad_.post(this, [this] { loadAtBox(); });
}

void DorvNetworkImage::paintEvent(QPaintEvent*) {
  if (state_ != State::loaded) return;
  QPainter p(this);
  paintImageFitted(p, QRectF(rect()), image_, fit_);
}

// ---- DorvCachedImage ---------------------------------------------------------------------------

DorvCachedImage::DorvCachedImage(const QString& url, std::function<QWidget*()> placeholder,
                                 std::function<QWidget*()> error, int memoryWidth, QWidget* parent)
    : QWidget(parent),
      url_(QUrl(url.trimmed())),
      boxWidth_(memoryWidth == kDecodeAtBoxWidth),
      error_(std::move(error)) {
  // The builder may be empty or return null; the view then stays blank while it loads.
  if (placeholder) {
    child_ = placeholder();
    if (child_) child_->setParent(this);
  }
  // A view that follows its box has no width yet; its resize events start the load.
  if (!boxWidth_) startLoad(memoryWidth);
}

DorvCachedImage::~DorvCachedImage() { lifetime_.end(); }

// The width is recorded as the load starts, not when it ends, so resizes meanwhile compare with
// the width on its way and do not ask for it twice.
void DorvCachedImage::startLoad(int width) {
  decodeWidth_ = width;
  started_ = true;
  if (onDecodeWidth_) onDecodeWidth_(width);
  async::detach(run({url_, width}, ++generation_));
}

async::Task<void> DorvCachedImage::run(CachedImageSource source, quint64 generation) {
  const platform::async::AliveToken alive = lifetime_.token();
  ImageLoader* loader = co_await loader_.resolve(this, alive);
  if (!alive || generation != generation_) co_return;
  QImage image;
  // An exception leaves the image null, so below a null image stands for both kinds of failure.
  try {
    image = co_await source.load(*loader);
  } catch (...) {
  }
  if (!alive || generation != generation_) co_return;
  // A wider load of a photo on screen that fails keeps the one shown.
  if (image.isNull() && !image_.isNull()) co_return;
  fullResolution_ = source.decodeWidth > 0 && !image.isNull() && image.width() < source.decodeWidth;
  // The load has an outcome to show now, so the placeholder goes, or the error view of an earlier
  // failure.
  delete child_;
  child_ = nullptr;
  if (image.isNull()) {
    if (error_) {
      child_ = error_();
      if (child_) {
        child_->setParent(this);
        child_->setGeometry(rect());
        // A child added to a parent already on screen stays hidden until it is shown.
        child_->show();
      }
    }
  } else {
    image_ = image;
  }
  update();
}

void DorvCachedImage::resizeEvent(QResizeEvent*) {
  if (child_) child_->setGeometry(rect());
  if (!boxWidth_ || fullResolution_) return;
  if (needsWiderDecode(started_ ? decodeWidth_ : 0, deviceWidthOf(this))) boxLoad_.post(this, [this] { loadAtBox(); });
}

void DorvCachedImage::loadAtBox() {
  const int box = deviceWidthOf(this);
  if (!fullResolution_ && needsWiderDecode(started_ ? decodeWidth_ : 0, box)) startLoad(box);
}

void DorvCachedImage::paintEvent(QPaintEvent*) {
  QPainter p(this);
  paintImageFitted(p, QRectF(rect()), image_, ImageFit::cover);
}

// ---- AdaptiveAspectRatioImage ------------------------------------------------------------------

AdaptiveAspectRatioImage::AdaptiveAspectRatioImage(CachedImageSource source, double cornerRadius, QWidget* parent)
    : QWidget(parent), radius_(cornerRadius) {
  QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  setSource(std::move(source));
}

AdaptiveAspectRatioImage::~AdaptiveAspectRatioImage() { lifetime_.end(); }

void AdaptiveAspectRatioImage::setSource(CachedImageSource source) {
  // The generation test lets the constructor's first call through even when its source equals the
  // default `source_`.
  if (generation_ > 0 && source == source_) return;
  source_ = std::move(source);
  ratio_.reset();
  image_ = QImage();
  failed_ = false;
  loadedWidth_ = 0;
  ++generation_;
  async::detach(resolve(source_, generation_));
  updateGeometry();
  update();
}

// First half of the load: it learns the ratio, so that layouts can give the box its height before
// the photo is decoded, then hands over to loadPhoto.
async::Task<void> AdaptiveAspectRatioImage::resolve(CachedImageSource source, quint64 generation) {
  const platform::async::AliveToken alive = lifetime_.token();
  ImageLoader* loader = co_await loader_.resolve(this, alive);
  if (!alive || generation != generation_) co_return;
  // The shape from the file's header; the photo itself at the box's width once laid out.
  const std::optional<double> ratio = co_await imageAspectRatio(*loader, source.url, source.decodeWidth);
  if (!alive || generation != generation_ || ratio_) co_return;
  // A ratio is set on failure too: it ends the waiting arc, and 1.0 gives the broken-image icon a
  // square box.
  ratio_ = ratio.value_or(1.0);
  failed_ = !ratio;
  updateGeometry();
  update();
  loadPhoto();
}

void AdaptiveAspectRatioImage::loadPhoto() {
  if (!ratio_ || failed_) return;
  const int width = source_.decodeWidth > 0 ? source_.decodeWidth : deviceWidthOf(this);
  // A source with its own width loads once. Otherwise a box grown from 400 to 480 device pixels
  // keeps its photo (1920 > 2000 is false), and one grown to 600 loads again (2400 > 2000).
  if (width <= 0 || (loadedWidth_ > 0 && (source_.decodeWidth > 0 || !needsWiderDecode(loadedWidth_, width)))) return;
  loadedWidth_ = width;
  async::detach(loadAt(width, generation_));
}

async::Task<void> AdaptiveAspectRatioImage::loadAt(int width, quint64 generation) {
  const platform::async::AliveToken alive = lifetime_.token();
  QImage image;
  try {
    // get is enough here: a ratio exists only after resolve has found the loader.
    image = co_await loader_.get(this).load(source_.url, width);
  } catch (...) {
  }
  if (!alive || generation != generation_) co_return;
  if (image.isNull()) {
    // A wider load that fails leaves the photo shown; only without one does the box turn to the
    // broken-image icon.
    if (!image_.isNull()) co_return;
    failed_ = true;
  } else {
    image_ = image;
  }
  update();
}

void AdaptiveAspectRatioImage::resizeEvent(QResizeEvent*) {
  boxLoad_.post(this, [this] { loadPhoto(); });
}

int AdaptiveAspectRatioImage::heightForWidth(int width) const {
  const double r = ratio_ && *ratio_ > 0 ? clampRatio(*ratio_) : 1.0;
  return int(std::lround(width / r));
}

QSize AdaptiveAspectRatioImage::sizeHint() const { return {320, heightForWidth(320)}; }

void AdaptiveAspectRatioImage::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath clip;
  clip.addRoundedRect(QRectF(rect()), radius_, radius_);
  p.setClipPath(clip);
  const QColor shade(0, 0, 0, 31);
  if (!ratio_) {
    p.fillRect(rect(), shade);
    p.setPen(QPen(QColor::fromRgba(kBrandBlue), 2));
    // Qt counts arc angles in sixteenths of a degree: this one starts at the top and runs three
    // quarters round clockwise.
    p.drawArc(QRectF(width() / 2.0 - 10, height() / 2.0 - 10, 20, 20), 90 * 16, -270 * 16);
    return;
  }
  // The tests follow the load: no ratio, photo on its way, failed, photo there. `ratio_` can be
  // read below because the first test returned without one.
  if (!failed_ && image_.isNull()) {
    p.fillRect(rect(), shade);
    return;
  }
  if (failed_ || *ratio_ <= 0) {
    p.fillRect(rect(), shade);
    ui::Icon(QStringLiteral("broken_image"), 28, QColor(0, 0, 0, 120)).paint(p, QRectF(rect()));
    return;
  }
  paintImageFitted(p, QRectF(rect()), image_, ImageFit::cover);
}

// ---- ClickableUserAvatar -----------------------------------------------------------------------

ClickableUserAvatar::ClickableUserAvatar(const QString& uid, double radius, QWidget* parent)
    : ConsumerWidget(parent), uid_(uid), radius_(radius) {
  // The badge reaches 1 px beyond the circle's top-left corner.
  const int side = int(std::ceil(2 * radius_)) + 2;
  // At radius 22 the side is 44 + 2 = 46 px.
  setFixedSize(side, side);
  if (!uid_.isEmpty()) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
  }
}

ClickableUserAvatar::~ClickableUserAvatar() { lifetime_.end(); }

// Compares the user with what is shown and changes only what differs, so the same user again
// neither reloads the photo nor rebuilds the badge.
void ClickableUserAvatar::refresh(platform::state::WidgetRef& ref) {
  std::optional<AvatarUser> user;
  if (!uid_.isEmpty() && ref.container()) {
    const auto value = ref.watch(userByIdProvider(uid_));
    if (const auto* u = value.valueOrNull()) user = *u;
  }
  const QString url = user ? user->photoUrl : QString();
  if (url != photoUrl_) {
    // Set before the load starts, since loadPhoto compares its own address with this one to see
    // whether it is still wanted.
    photoUrl_ = url;
    photo_ = QImage();
    if (!url.isEmpty()) async::detach(loadPhoto(url));
  }
  const std::optional<SupportTier> tier =
      user ? supportTierForUser(user->supportCents, user->supportTierId) : std::nullopt;
  const QString tierId = tier ? tier->id : QString();
  // No tier counts as an empty id, so a user who loses the tier loses the badge.
  if (tierId != badgeTier_) {
    badgeTier_ = tierId;
    delete badge_;
    badge_ = nullptr;
    if (tier) {
      badge_ = new SupportTierBadge(*tier, badgeSize(), this);
      badge_->setObjectName(QStringLiteral("avatarBadge"));
      badge_->move(0, 0);
      badge_->show();
    }
  }
  update();
}

async::Task<void> ClickableUserAvatar::loadPhoto(QString url) {
  const platform::async::AliveToken alive = lifetime_.token();
  // Refreshed under its scope: its container's loader.
  const std::shared_ptr<ImageLoader> loader = imageLoaderOf(this);
  QImage image;
  try {
    image = co_await avatarImageProvider(url).load(*loader);
  } catch (...) {
    ignoreImageError(std::current_exception());
  }
  if (!alive || url != photoUrl_) co_return;
  // A failed load stores a null image; with the address still set, paintEvent draws the tinted
  // disc without the person icon.
  photo_ = image;
  update();
}

void ClickableUserAvatar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // Starts at 1, 1 to leave the pixel that the badge reaches into.
  const QRectF circle(1, 1, 2 * radius_, 2 * radius_);
  p.setPen(Qt::NoPen);
  p.setBrush(withOpacity(QColor::fromRgba(kBrandBlue), 0.12));
  p.drawEllipse(circle);
  if (!photo_.isNull()) {
    QPainterPath clip;
    clip.addEllipse(circle);
    p.setClipPath(clip);
    paintImageFitted(p, circle, photo_, ImageFit::cover);
    p.setClipping(false);
  } else if (photoUrl_.isEmpty()) {
    ui::Icon(QStringLiteral("person"), int(std::lround(radius_ * 1.1)), AppColorsX::col(this).accent).paint(p, circle);
  }
}

void ClickableUserAvatar::open() {
  if (uid_.isEmpty()) return;
  if (auto* router = platform::router::Router::of(this)) router->push(userLocation(uid_));
}

void ClickableUserAvatar::mouseReleaseEvent(QMouseEvent* event) {
  // The button must be let go within the avatar, so dragging off it first cancels the click.
  if (!uid_.isEmpty() && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    open();
    return;
  }
  ConsumerWidget::mouseReleaseEvent(event);
}

void ClickableUserAvatar::keyPressEvent(QKeyEvent* event) {
  if (!uid_.isEmpty() && ui::isActivationKey(event)) {
    open();
    return;
  }
  ConsumerWidget::keyPressEvent(event);
}

}  // namespace dorv::core
