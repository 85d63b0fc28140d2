// The user's look of route photos: which view a photo is in (holds drawn, darkened around the
// holds, bare photo), which views a tap cycles through, and four picture adjustments.
#pragma once

#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>
#include <stdexcept>

namespace dorv::core {

enum class PhotoView { route, dim25, dim50, dim75, plain };

struct PhotoViewX {
  PhotoViewX() = delete;
  static const QList<PhotoView>& all();  // in enumeration order
  // 25, 50 or 75 for the dim views; 0 otherwise.
  static int dimPercent(PhotoView view);
  static QString name(PhotoView view);
  static std::optional<PhotoView> fromName(const QString& name);
};

// A stored look that cannot be decoded (a "cycle" that is not a list).
class PhotoLookDecodeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct PhotoLook {
  QList<PhotoView> cycle{PhotoView::route, PhotoView::dim50, PhotoView::plain};  // always holds route, in order
  PhotoView view = PhotoView::route;
  int saturation = 10;  // -100..100
  int sharpness = 30;   // 0..100
  int shadows = 0;      // -100..100
  int brightness = 0;   // -100..100
  bool focus = true;

  // Fields left out keep their value.
  struct Changes {
    std::optional<QList<PhotoView>> cycle;
    std::optional<PhotoView> view;
    std::optional<int> saturation, sharpness, shadows, brightness;
    std::optional<bool> focus;
  };
  PhotoLook copyWith(const Changes& changes) const;

  // Tolerant: anything but an object gives the default look; bad fields take their defaults.
  // Throws PhotoLookDecodeError when "cycle" is present but no list.
  static PhotoLook fromJson(const QJsonValue& json);
  // The stored form, keys in the order cycle, view, sat, sharp, shadows, bright, focus.
  QString toJsonText() const;

  // The views of `views` plus route, in enumeration order, without repeats.
  static QList<PhotoView> normalizedCycle(const QList<PhotoView>& views);

  bool operator==(const PhotoLook&) const = default;
};

}  // namespace dorv::core
