// Photos from download URLs through the disk cache: the self-healing image view (a broken cached
// file is thrown away and fetched once more), the plain cached image, image sources for direct
// drawing (one sized for avatars), the box that takes the photo's own shape, and the round user
// avatar that opens the user's profile.
#pragma once

#include "platform/async/lifetime_guard.h"
#include "platform/async/task.h"
#include "platform/state/consumer_widget.h"
#include "platform/state/provider.h"

#include <QImage>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace dorv::platform::state {
class ProviderContainer;
}

namespace dorv::core {

// The network image facility the views load through; the application's uses the device layer's
// loader with its disk cache.
class ImageLoader {
 public:
  virtual ~ImageLoader() = default;
  // The image, decoded at `decodeWidth` pixels when above 0.
  virtual platform::async::Task<QImage> load(const QUrl& url, int decodeWidth) = 0;
  // Removes the URL's file from the disk cache; never throws.
  virtual void evict(const QUrl& url) = 0;
  // The picture's full size as shown. The device layer's loader reads it from the file's header;
  // a loader that cannot (this default) loads the picture at `decodeWidthHint`, the width a view
  // of it loads at, so that the two share one decode.
  virtual platform::async::Task<QSize> size(const QUrl& url, int decodeWidthHint);
};

// The loader of a session's views: the device layer's with its disk cache. A test gives its own
// through the container's overrides.
extern const platform::state::Provider<std::shared_ptr<ImageLoader>> imageLoaderProvider;
// The loader of the container of the nearest provider scope at or above `context`; the device
// layer's when there is none.
std::shared_ptr<ImageLoader> imageLoaderOf(const QWidget* context);
// The loader of `container`; the device layer's when it is null.
std::shared_ptr<ImageLoader> imageLoaderIn(platform::state::ProviderContainer* container);

// Start-up holds the photos of views until the window's first frame is on screen: the first screen
// shows their placeholders, and no photo is fetched or decoded before it. The loads of views that
// asked meanwhile start when it lets go (at once when nothing holds them).
void holdViewImageLoads();
void releaseViewImageLoads();
// The views' loads waiting for the release now.
int heldViewImageLoads();

// The loader of one view. Views start loading in their constructors, before a layout puts them
// under a provider scope: one under a scope has its loader at once; one without waits for the next
// event-loop turn and takes the loader of the scope it sits under then (the device layer's when
// still none). Found once, kept for the view's life.
//
//   ImageLoader* loader = co_await loader_.resolve(this, alive);
//   if (!alive) co_return;  // null only when the view went meanwhile
class ViewImageLoader {
 public:
  platform::async::Task<ImageLoader*> resolve(const QWidget* view, platform::async::AliveToken alive);
  // The loader found; found now when the view has none yet.
  ImageLoader& get(const QWidget* view);

 private:
  std::shared_ptr<ImageLoader> loader_;
};

enum class ImageFit { cover, contain };

// An image source: a URL through the disk cache, decoded at a width (0: full size).
struct CachedImageSource {
  QUrl url;
  int decodeWidth = 0;
  platform::async::Task<QImage> load(ImageLoader& loader) const { return loader.load(url, decodeWidth); }
  bool operator==(const CachedImageSource&) const = default;
};
CachedImageSource cachedImageProvider(const QString& url);
// The width / height of the picture at the address, through the loader's size (its header,
// never a decode); none when it does not load. Walls and routes learn a photo's shape through it.
platform::async::Task<std::optional<double>> imageAspectRatio(ImageLoader& loader, QUrl url, int decodeWidthHint = 0);
// The decode width of a box: its width (or `logicalWidth`) in device pixels; 0 while it has none
// (never sized by a layout or by hand).
int deviceWidthOf(const QWidget* box, double logicalWidth = -1);
// A view decoding at its box's width loads again only when the box has grown past the width it
// has by more than a quarter (a zoom or a window made wider), so that resizing does not reload.
bool needsWiderDecode(int decodedWidth, int boxWidth);
// A view's decode width that follows its box: the load waits until the box has a width.
inline constexpr int kDecodeAtBoxWidth = -1;
// Runs a function once on the next event-loop turn however often it is asked for before then:
// layouts size a box several times in one turn (a default size, an estimate, the final one), and a
// decode follows the size the box settles at. Dropped with its context.
class NextTurn {
 public:
  void post(QObject* context, std::function<void()> fn);

 private:
  bool posted_ = false;
};
// Decoded at 192 px wide: avatars never keep a full-size photo in memory.
CachedImageSource avatarImageProvider(const QString& url);
// The error callback of avatar images: a failed avatar leaves its background showing.
inline void ignoreImageError(std::exception_ptr) {}

// Draws an image into a rectangle by cover or contain.
void paintImageFitted(class QPainter& painter, const QRectF& box, const QImage& image, ImageFit fit);

// The self-healing image view: the placeholder (by default a blue tint with a mountain icon)
// while it loads, one eviction and fresh download after a first failure, then the error view.
class DorvNetworkImage : public QWidget {
  Q_OBJECT
 public:
  enum class State { loading, loaded, failed };
  explicit DorvNetworkImage(const QString& url = {}, QWidget* parent = nullptr);
  // Decoded at `decodeWidth` pixels, or at the view's own device width (kDecodeAtBoxWidth).
  DorvNetworkImage(const QString& url, int decodeWidth, QWidget* parent = nullptr);
  ~DorvNetworkImage() override;
  void setUrl(const QString& url);
  void setMemoryWidth(int width) { memoryWidth_ = width; }
  void setFit(ImageFit fit) {
    fit_ = fit;
    update();
  }
  void setPlaceholder(QWidget* placeholder);
  void setErrorView(QWidget* errorView);
  State state() const { return state_; }
  int retryCount() const { return retry_; }
  bool hasRetried() const { return retried_; }
  bool showsPlaceholder() const;
  bool showsErrorView() const;

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  void start();
  void loadAtBox();
  void onFailed();
  void showChild(QWidget* which);
  platform::async::Task<void> run(QUrl url, int width, quint64 generation);

  QString url_;
  int memoryWidth_ = 0;
  int requestedWidth_ = 0;       // of the running or last load
  bool fullResolution_ = false;  // the picture is narrower than asked for: no wider one exists
  NextTurn boxLoad_;
  ImageFit fit_ = ImageFit::cover;
  QImage image_;
  State state_ = State::loading;
  int retry_ = 0;
  bool retried_ = false;
  quint64 generation_ = 0;
  QWidget* placeholder_ = nullptr;
  QWidget* errorView_ = nullptr;
  QWidget* defaultPlaceholder_ = nullptr;
  ViewImageLoader loader_;
  platform::async::LifetimeGuard lifetime_;
};

// The plain cached image: caller-supplied placeholder and error builders, no retry. With
// kDecodeAtBoxWidth it loads once it has a width, at its device width, and again when it grows
// well past it (the photo shown stays until the wider one is there).
class DorvCachedImage : public QWidget {
  Q_OBJECT
 public:
  DorvCachedImage(const QString& url, std::function<QWidget*()> placeholder = {}, std::function<QWidget*()> error = {},
                  int memoryWidth = 0, QWidget* parent = nullptr);
  ~DorvCachedImage() override;
  bool isLoaded() const { return !image_.isNull(); }
  // The width of the running or last load (0: full size); none started yet when `started` is false.
  int decodeWidth() const { return decodeWidth_; }
  bool hasStarted() const { return started_; }
  // Told the width of every load as it starts (for views that process the same picture).
  void setOnDecodeWidth(std::function<void(int)> onWidth) { onDecodeWidth_ = std::move(onWidth); }

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  void startLoad(int width);
  void loadAtBox();
  platform::async::Task<void> run(CachedImageSource source, quint64 generation);
  NextTurn boxLoad_;
  QUrl url_;
  bool boxWidth_ = false;
  bool started_ = false;
  bool fullResolution_ = false;
  int decodeWidth_ = 0;
  quint64 generation_ = 0;
  std::function<void(int)> onDecodeWidth_;
  QImage image_;
  QWidget* child_ = nullptr;
  std::function<QWidget*()> error_;
  ViewImageLoader loader_;
  platform::async::LifetimeGuard lifetime_;
};

// A box as wide as its parent in the image's own ratio (kept within 0.4..3.0), filled by cover.
// The ratio comes from the file's header; the photo is decoded at the source's width, or at the
// box's device width when the source asks for none.
class AdaptiveAspectRatioImage : public QWidget {
  Q_OBJECT
 public:
  explicit AdaptiveAspectRatioImage(CachedImageSource source, double cornerRadius = 0, QWidget* parent = nullptr);
  ~AdaptiveAspectRatioImage() override;
  void setSource(CachedImageSource source);
  std::optional<double> ratio() const { return ratio_; }
  static double clampRatio(double ratio) { return std::clamp(ratio, 0.4, 3.0); }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  platform::async::Task<void> resolve(CachedImageSource source, quint64 generation);
  void loadPhoto();
  platform::async::Task<void> loadAt(int width, quint64 generation);
  CachedImageSource source_;
  double radius_;
  std::optional<double> ratio_;
  QImage image_;
  int loadedWidth_ = 0;
  NextTurn boxLoad_;
  bool failed_ = false;
  quint64 generation_ = 0;
  ViewImageLoader loader_;
  platform::async::LifetimeGuard lifetime_;
};

// The round avatar of a user (radius 22): the photo or a person icon on a blue tint, the supporter
// badge at the top-left, and a tap that opens "/users/<uid>".
class ClickableUserAvatar : public platform::state::ConsumerWidget {
  Q_OBJECT
 public:
  explicit ClickableUserAvatar(const QString& uid, double radius = 22, QWidget* parent = nullptr);
  ~ClickableUserAvatar() override;
  bool hasBadge() const { return badge_ != nullptr && badge_->isVisible(); }
  bool showsPersonIcon() const { return photo_.isNull() && photoUrl_.isEmpty(); }
  double badgeSize() const { return std::clamp(0.72 * radius_, 12.0, 18.0); }

 protected:
  void refresh(platform::state::WidgetRef& ref) override;
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void open();
  platform::async::Task<void> loadPhoto(QString url);
  QString uid_;
  double radius_;
  QString photoUrl_;
  QImage photo_;
  QWidget* badge_ = nullptr;
  QString badgeTier_;
  platform::async::LifetimeGuard lifetime_;
};

}  // namespace dorv::core
