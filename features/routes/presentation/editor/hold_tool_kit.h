// The pieces the hold tools share: their sizes, the gliding face of a tile or chip, the tap chip the
// choosers and the photo row build on, and the glyph the bar's tiles paint. Private to the hold
// tool widgets of this folder.
#pragma once

#include "core/theme/app_colors.h"
#include "core/widgets/interaction.h"
#include "features/routes/domain/climbing_route.h"
#include "features/routes/presentation/editor/hold_tool_tile.h"
#include "platform/ui/animation_driver.h"
#include "platform/ui/icon.h"

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <functional>

namespace dorv::routes::editor::holdkit {

inline constexpr int kChipAnimationMs = 150;
inline constexpr int kOverlapAnimationMs = 200;
inline constexpr int kTypeChipRadius = 16;
inline constexpr int kTypeChipPadX = 10;
inline constexpr int kTypeChipPadY = 5;
inline constexpr int kChipGap = 8;
inline constexpr int kTypeDot = 8;
inline constexpr int kTypeDotGap = 5;
inline constexpr int kLabelPixels = 12;
inline constexpr int kSizeChipRadius = 12;
inline constexpr int kSizeChipPadX = 12;
inline constexpr int kSizeChipPadY = 6;
inline constexpr int kSizeDotGap = 6;
inline constexpr int kPhotoChipRadius = 12;
inline constexpr int kPhotoChipPadX = 14;
inline constexpr int kPhotoChipPadY = 8;
inline constexpr int kPhotoLabelPixels = 13;
inline constexpr int kToolIcon = 19;
inline constexpr int kDetectIcon = 22;
inline constexpr int kSpinner = 16;
inline constexpr int kCardRadius = 12;
inline constexpr int kStatusGap = 8;
inline constexpr int kStatusInnerGap = 6;
inline constexpr int kRotateIcon = 19;
inline constexpr double kAddPhotosArt = 25.6;
inline constexpr double kAddPhotosUsualSize = 17.6;

inline const QColor kBlue = QColor::fromRgba(kHoldToolBlue);

inline QColor over(const QColor& top, const QColor& bottom) {
  const double a = top.alphaF() + bottom.alphaF() * (1 - top.alphaF());
  if (a <= 0) return Qt::transparent;
  auto mix = [&](double t, double b) { return (t * top.alphaF() + b * bottom.alphaF() * (1 - top.alphaF())) / a; };
  return QColor::fromRgbF(float(mix(top.redF(), bottom.redF())), float(mix(top.greenF(), bottom.greenF())),
                          float(mix(top.blueF(), bottom.blueF())), float(a));
}

inline QColor lerp(const QColor& a, const QColor& b, double t) {
  auto m = [t](double x, double y) { return float(x + (y - x) * t); };
  return QColor::fromRgbF(m(a.redF(), b.redF()), m(a.greenF(), b.greenF()), m(a.blueF(), b.blueF()),
                          m(a.alphaF(), b.alphaF()));
}

inline QFont pixelFont(int pixels, QFont::Weight weight) {
  QFont font;
  font.setPixelSize(pixels);
  font.setWeight(weight);
  return font;
}

// A face whose fill and outline glide to new values over a fixed duration.
class Tween {
 public:
  Tween(QWidget* owner, int durationMs)
      : owner_(owner), duration_(durationMs), animation_(new platform::ui::Animation(owner)) {
    QObject::connect(animation_, &platform::ui::Animation::valueChanged, owner, [this](double) { owner_->update(); });
  }
  struct Look {
    QColor fill;
    QColor outline;
    double width = 1;
    bool operator==(const Look&) const = default;
  };
  // `target` is computed at paint time from the theme; the tween blends from what was shown.
  void retarget(const Look& target) {
    if (!shownOnce_) {
      from_ = to_ = target;
      shownOnce_ = true;
      return;
    }
    if (target == to_) return;
    from_ = current();
    to_ = target;
    animation_->start(0, 1, duration_, QEasingCurve::InOutCubic);
  }
  Look current() const {
    if (!animation_->isRunning()) return to_;
    const double t = animation_->value();
    return {lerp(from_.fill, to_.fill, t), lerp(from_.outline, to_.outline, t),
            from_.width + (to_.width - from_.width) * t};
  }
  const Look& target() const { return to_; }

 private:
  QWidget* owner_;
  int duration_;
  platform::ui::Animation* animation_;
  Look from_, to_;
  bool shownOnce_ = false;
};

inline void paintFace(QPainter& p, const QRectF& rect, double radius, const Tween::Look& look) {
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r = rect.adjusted(look.width / 2, look.width / 2, -look.width / 2, -look.width / 2);
  p.setPen(QPen(look.outline, look.width));
  p.setBrush(look.fill);
  p.drawRoundedRect(r, radius, radius);
}

// A chip of the choosers and of the photo row: a tap target (Enter and Space too) over a face that
// glides between looks. Each chip paints its face in paintChip, through the face's tween.
class TweenChip : public core::KeyTapDetector {
 public:
  TweenChip(int ringRadius, const QString& name, std::function<void()> onTap) : KeyTapDetector(nullptr, {}, nullptr) {
    face_ = new Face(this);
    setChild(face_);
    setRingRadius(ringRadius);
    setOnTap(std::move(onTap));
    setObjectName(name);
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  void setChipSize(QSize size) {
    face_->setFixedSize(size);
    setFixedSize(size);
    face_->update();
  }
  virtual void paintChip(QPainter& p, const QRectF& rect, Tween& tween) = 0;

 private:
  class Face final : public QWidget {
   public:
    explicit Face(TweenChip* chip) : QWidget(chip), chip_(chip), tween_(this, kChipAnimationMs) {
      setAttribute(Qt::WA_TransparentForMouseEvents);
    }

   protected:
    void paintEvent(QPaintEvent*) override {
      QPainter p(this);
      p.setRenderHint(QPainter::Antialiasing);
      chip_->paintChip(p, rect(), tween_);
    }

   private:
    TweenChip* chip_;
    Tween tween_;
  };
  Face* face_;
};

// The painted content of the bar's own tiles, drawn in proportion to the tile so that the packed
// bar can shrink as a whole.
class Glyph final : public QWidget {
 public:
  using Painter = std::function<void(QPainter&, const QRectF&, double unit)>;
  explicit Glyph(Painter painter, QWidget* parent = nullptr) : QWidget(parent), painter_(std::move(painter)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  void setPainter(Painter painter) {
    painter_ = std::move(painter);
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (painter_) painter_(p, rect(), height() / double(HoldToolTile::kSide));
  }

 private:
  Painter painter_;
};

inline void paintDot(QPainter& p, const QRectF& rect, double diameter, const QColor& colour) {
  p.setPen(Qt::NoPen);
  p.setBrush(colour);
  p.drawEllipse(rect.center(), diameter / 2, diameter / 2);
}

inline void paintIcon(QPainter& p, const QRectF& rect, const QString& name, double pixels, const QColor& colour) {
  platform::ui::Icon(name, std::max(1, int(std::lround(pixels))), colour).paint(p, rect);
}

inline double sizeDot(HoldMarkerSize size) {
  switch (size) {
    case HoldMarkerSize::small:
      return 5;
    case HoldMarkerSize::large:
      return 17;
    case HoldMarkerSize::medium:
      break;
  }
  return 9;
}

inline const QList<HoldMarkerSize>& sizesInOrder() {
  static const QList<HoldMarkerSize> sizes{HoldMarkerSize::small, HoldMarkerSize::medium, HoldMarkerSize::large};
  return sizes;
}

}  // namespace dorv::routes::editor::holdkit
