// A route photo shown with the user's photo look: sharpening, the tone curve and the saturation
// matrix computed once per picture and look on a worker and laid over the photo once ready (the
// last pictures kept), then painted as they are: a repaint processes no pixel.
//
//   auto* photo = new PhotoEnhance(view, {url.toString() + "@640", [=] { return loader.load(url, 640); }},
//                                  PhotoFit::cover);
#pragma once

#include "platform/async/lifetime_guard.h"
#include "platform/async/task.h"
#include "platform/state/consumer_widget.h"

#include <QImage>
#include <QPixmap>
#include <QString>

#include <functional>
#include <optional>

namespace dorv::core {

enum class PhotoFit { contain, cover, fill };

// Where a photo's pixels come from and which picture that is: `identity` names the picture fully
// (its address and decode width, or its file and modification time), so that two pictures never
// share a processed result.
struct PhotoImageSource {
  QString identity;
  std::function<platform::async::Task<QImage>()> load;
};

// The last four processed pictures of the process, first in, first out (a hit does not refresh).
class PhotoEnhanceCache {
 public:
  static constexpr int kCapacity = 4;
  struct Key {
    QString identity;
    int sharpness;  // the look's integers: exact, unlike the derived fractions
    int shadows;
    int brightness;
    int saturation = 0;
    bool operator==(const Key&) const = default;
  };
  static PhotoEnhanceCache& instance();
  std::optional<QImage> find(const Key& key) const;
  void insert(const Key& key, QImage image);
  int size() const { return static_cast<int>(entries_.size()); }
  void clear() { entries_.clear(); }

 private:
  QList<std::pair<Key, QImage>> entries_;
};

// Draws a picture in a box with the given fit.
void drawFitted(QPainter& painter, const QRect& box, const QImage& image, PhotoFit fit);

namespace detail {

// The processed picture over the photo: nothing until it is ready, so the photo shows meanwhile.
// Sharpening and the tone curve apply to pictures within the size limits, the saturation to every
// picture.
class SharpImage final : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kMinSide = 4;  // more than 3 pixels each way
  static constexpr int kMaxSide = 2600;

  SharpImage(PhotoImageSource source, PhotoFit fit, QWidget* parent = nullptr);
  ~SharpImage() override { lifetime_.end(); }
  // Starts processing again when anything changed (the last started processing wins).
  void setValues(int sharpness, int shadows, int brightness, int saturation = 0);
  // Another picture of the photo (a wider decode): processed again when shown.
  void setSource(PhotoImageSource source);
  const QImage& shown() const { return shown_; }
  // How many times the processing of a picture was started, for tests.
  int processCount() const { return processCount_; }
  // How many times the shown picture was fitted into the view's pixels, for tests.
  int fitCount() const { return fitCount_; }

 signals:
  void shownChanged();

 protected:
  void paintEvent(QPaintEvent*) override;
  void showEvent(QShowEvent*) override;

 private:
  void process();
  platform::async::Task<void> run(PhotoEnhanceCache::Key key, std::uint64_t generation);

  PhotoImageSource source_;
  PhotoFit fit_;
  std::optional<PhotoEnhanceCache::Key> key_;
  std::optional<PhotoEnhanceCache::Key> started_;
  QImage shown_;
  // The shown picture fitted into the view's device pixels, drawn as it is by every paint.
  QPixmap fitted_;
  qint64 fittedOf_ = 0;
  QSize fittedSize_;
  std::uint64_t generation_ = 0;
  int processCount_ = 0;
  int fitCount_ = 0;
  platform::async::LifetimeGuard lifetime_;
};

}  // namespace detail

class PhotoEnhance final : public platform::state::ConsumerWidget {
  Q_OBJECT
 public:
  // Takes the photo view (drawn underneath, filling the box).
  PhotoEnhance(QWidget* photoView, PhotoImageSource source, PhotoFit fit = PhotoFit::cover, QWidget* parent = nullptr);
  // The picture the processing starts from, when the photo view loads another (a source without
  // `load` processes nothing until one with it comes).
  void setSource(PhotoImageSource source);
  const PhotoImageSource& source() const { return source_; }
  // The overlay, while the look changes the picture at all (sharpening, the tone curve or the
  // saturation).
  detail::SharpImage* overlay() const { return overlay_; }
  bool hasSaturationMatrix() const { return saturation_ != 1; }
  double saturationFactor() const { return saturation_; }

 protected:
  void refresh(platform::state::WidgetRef& ref) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  QWidget* photo_;
  PhotoImageSource source_;
  PhotoFit fit_;
  detail::SharpImage* overlay_ = nullptr;
  double saturation_ = 1;
};

}  // namespace dorv::core
