// Photos from download URLs through the disk cache: the self-healing image view (a broken cached
// file is thrown away and fetched once more), the plain cached image, image sources for direct
// drawing (one sized for avatars), the box that takes the photo's own shape, and the round user
// avatar that opens the user's profile.
#pragma once

#include "platform/async/lifetime_guard.h"
#include "platform/async/task.h"
#include "platform/state/consumer_widget.h"

#include <QImage>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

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

  // The loader the views use (the device layer's shared one unless a test set another).
  static ImageLoader& current();
  static void setCurrent(ImageLoader* loader);  // nullptr restores the default
};

enum class ImageFit { cover, contain };

// An image source: a URL through the disk cache, decoded at a width (0: full size).
struct CachedImageSource {
  QUrl url;
  int decodeWidth = 0;
  platform::async::Task<QImage> load() const { return ImageLoader::current().load(url, decodeWidth); }
  bool operator==(const CachedImageSource&) const = default;
};
CachedImageSource cachedImageProvider(const QString& url);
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
  void onFailed();
  void showChild(QWidget* which);
  platform::async::Task<void> run(QUrl url, int width, quint64 generation);

  QString url_;
  int memoryWidth_ = 0;
  ImageFit fit_ = ImageFit::cover;
  QImage image_;
  State state_ = State::loading;
  int retry_ = 0;
  bool retried_ = false;
  quint64 generation_ = 0;
  QWidget* placeholder_ = nullptr;
  QWidget* errorView_ = nullptr;
  QWidget* defaultPlaceholder_ = nullptr;
  platform::async::LifetimeGuard lifetime_;
};

// The plain cached image: caller-supplied placeholder and error builders, no retry.
class DorvCachedImage : public QWidget {
  Q_OBJECT
 public:
  DorvCachedImage(const QString& url, std::function<QWidget*()> placeholder = {}, std::function<QWidget*()> error = {},
                  int memoryWidth = 0, QWidget* parent = nullptr);
  ~DorvCachedImage() override;
  bool isLoaded() const { return !image_.isNull(); }

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  platform::async::Task<void> run(CachedImageSource source);
  QImage image_;
  QWidget* child_ = nullptr;
  std::function<QWidget*()> error_;
  platform::async::LifetimeGuard lifetime_;
};

// A box as wide as its parent in the image's own ratio (kept within 0.4..3.0), filled by cover.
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

 private:
  platform::async::Task<void> resolve(CachedImageSource source, quint64 generation);
  CachedImageSource source_;
  double radius_;
  std::optional<double> ratio_;
  QImage image_;
  bool failed_ = false;
  quint64 generation_ = 0;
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
