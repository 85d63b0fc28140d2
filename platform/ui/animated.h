// Animated helpers on the shared driver: a fading wrapper, a wrapper that follows its child's size
// smoothly, a cross-fade between two children, and the moving sheen of loading placeholders.
#pragma once

#include <QColor>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

class QGraphicsOpacityEffect;

namespace dorv::platform::ui {

class Animation;

class AnimatedOpacity : public QWidget {
  Q_OBJECT
 public:
  explicit AnimatedOpacity(QWidget* child, double opacity = 1.0, QWidget* parent = nullptr);
  void setOpacity(double opacity, int durationMs = 200);
  double opacity() const { return opacity_; }
  double targetOpacity() const { return target_; }
  QWidget* child() const { return child_; }
  QSize sizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent*) override;

 private:
  void apply(double opacity);
  QWidget* child_;
  QGraphicsOpacityEffect* effect_;
  Animation* animation_;
  double opacity_;
  double target_;
};

class AnimatedSize : public QWidget {
  Q_OBJECT
 public:
  explicit AnimatedSize(QWidget* child, int durationMs = 200, QWidget* parent = nullptr);
  QWidget* child() const { return child_; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }
  bool hasHeightForWidth() const override { return false; }

 protected:
  void resizeEvent(QResizeEvent*) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QSize childSize() const;
  QWidget* child_;
  Animation* animation_;
  int duration_;
  QSize from_, to_, current_;
};

class CrossFadeSwitcher : public QWidget {
  Q_OBJECT
 public:
  explicit CrossFadeSwitcher(QWidget* parent = nullptr);
  // Shows the widget (takes ownership), fading the previous one out; the previous one is deleted.
  void setCurrent(QWidget* widget, int durationMs = 200);
  QWidget* current() const { return current_; }
  bool isFading() const;
  QSize sizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent*) override;
  void paintEvent(QPaintEvent*) override;

 private:
  class FadeOverlay;
  QWidget* current_ = nullptr;
  FadeOverlay* overlay_;
  Animation* animation_;
};

// Paints a highlight band crossing the rectangle at `phase` (0..1), for custom-painted placeholders.
void paintSheen(QPainter& painter, const QRectF& rect, double phase, QColor highlight);

// An overlay that moves a sheen over the widget it covers, on a loop; still when animation is off
// or the reduce-animations setting is on.
class Sheen : public QWidget {
  Q_OBJECT
 public:
  explicit Sheen(QWidget* covered, QColor highlight = QColor(255, 255, 255, 110), int periodMs = 1400);
  double phase() const { return phase_; }
  bool isRunning() const;

 protected:
  void paintEvent(QPaintEvent*) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent*) override;
  void hideEvent(QHideEvent*) override;

 private:
  void restart();
  QColor highlight_;
  int period_;
  double phase_ = 0;
  Animation* animation_;
};

}  // namespace dorv::platform::ui
