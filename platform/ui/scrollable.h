// The scrolling core shared by the scroll view, lazy list and grid and page view: one axis, an
// offset, mouse-drag scrolling as touch does, wheel and keys, animated scrolling, and the scroll
// notifications that headers, refresh indicators and hints listen to.
#pragma once

#include <QEasingCurve>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace dorv::platform::ui {

class Animation;

struct ScrollMetrics {
  double pixels = 0;          // current offset
  double minExtent = 0;       // smallest offset (0)
  double maxExtent = 0;       // largest offset (0 when content fits)
  double viewportExtent = 0;  // visible length along the axis
  Qt::Orientation axis = Qt::Vertical;
  bool atStart() const { return pixels <= minExtent + 0.5; }
  bool atEnd() const { return pixels >= maxExtent - 0.5; }
};

struct ScrollNotification {
  enum class Kind { Start, Update, Overscroll, End };
  Kind kind = Kind::Update;
  ScrollMetrics metrics;
  double delta = 0;       // change of the offset in this step (Update)
  double overscroll = 0;  // offset the user asked for beyond an end (Overscroll; < 0 before the start)
  bool dragging = false;  // the user is dragging (mouse or touch)
  bool wheel = false;     // caused by the mouse wheel or touchpad
  int depth = 0;          // 0 for the view's own scrolling, n for a view n levels inside it
  QObject* source = nullptr;
};

class Scrollable : public QWidget {
  Q_OBJECT
 public:
  explicit Scrollable(Qt::Orientation axis = Qt::Vertical, QWidget* parent = nullptr);
  ~Scrollable() override;

  Qt::Orientation axis() const { return axis_; }
  void setAxis(Qt::Orientation axis);

  double position() const { return position_; }
  double maxPosition() const;
  double viewportExtent() const;
  ScrollMetrics metrics() const;

  void jumpTo(double offset);
  void animateTo(double offset, int durationMs = 300, QEasingCurve curve = QEasingCurve::OutCubic);
  void stopAnimation();  // stops where it is
  bool isAnimating() const;
  bool isDragging() const { return dragging_; }
  bool isScrolling() const { return dragging_ || wheelActive_ || isAnimating(); }

  // Off: only code moves the view (a page view driven by a controller).
  void setUserScrollable(bool enabled) { userScrollable_ = enabled; }
  bool isUserScrollable() const { return userScrollable_; }

  // Space before the content along the axis (a collapsing header lies over it).
  void setLeadingPadding(int padding);
  int leadingPadding() const { return leadingPadding_; }

  // Sees a user's scroll delta before the view does and returns the part it did not use, so a
  // draggable sheet grows or shrinks before its list scrolls.
  using DeltaConsumer = std::function<double(double delta)>;
  void setDeltaConsumer(DeltaConsumer consumer) { consumer_ = std::move(consumer); }

  // Pixels a pointer must travel before a press becomes a drag.
  static constexpr int kDragSlop = 8;
  static constexpr int kWheelIdleMs = 160;

 signals:
  void scrollNotification(const dorv::platform::ui::ScrollNotification& notification);
  void positionChanged(double position);
  void userPressed();        // a press that may become a drag (stops animations)
  void userPressReleased();  // that press ended without becoming a drag
  void userDragStarted();
  void userDragEnded(double velocity);  // pixels per second along the axis, in offset direction

 protected:
  // Length of the content along the axis, without the leading padding.
  virtual double contentExtent() const = 0;
  // Places children for the current position (and builds them, for lazy views).
  virtual void layoutContent() = 0;
  // After the user let go; default: a short fling. Page views snap instead.
  virtual void settle(double velocity);

  // Subclasses call this when their content extent may have changed.
  void contentChanged();
  // Moves without animation stopping; used by anchoring when items change above the viewport.
  void setPositionSilently(double offset);

  double mainOf(QPointF p) const { return axis_ == Qt::Vertical ? p.y() : p.x(); }
  double mainOf(QSizeF s) const { return axis_ == Qt::Vertical ? s.height() : s.width(); }
  double crossOf(QSizeF s) const { return axis_ == Qt::Vertical ? s.width() : s.height(); }
  void watchChild(QWidget* child);  // lets drags that start on a child scroll the view

  void resizeEvent(QResizeEvent*) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void emitNotification(ScrollNotification n);
  void applyUserDelta(double delta, bool wheel);
  void setPositionInternal(double offset, bool wheel);
  bool pressAt(QPointF globalPos);
  bool moveTo(QPointF globalPos, qint64 timestamp);
  bool releaseAt(QPointF globalPos);
  void endWheel();

  Qt::Orientation axis_;
  double position_ = 0;
  int leadingPadding_ = 0;
  bool userScrollable_ = true;
  DeltaConsumer consumer_;

  // A press that may turn into a drag.
  bool pressed_ = false;
  bool dragging_ = false;
  bool sendingCancel_ = false;
  QPointF pressGlobal_;
  QPointF lastGlobal_;
  QPointer<QWidget> pressTarget_;
  double velocity_ = 0;
  qint64 lastMoveMs_ = 0;

  bool wheelActive_ = false;
  int wheelTimer_ = 0;
  bool animationNotified_ = false;
  Animation* animation_;
};

}  // namespace dorv::platform::ui
