// The gesture layer of the editors that work on a photo: a ZoomPanView whose presses, moves,
// releases, taps, long presses (a held primary button or finger) and wheel turns reach an owner
// in content and view coordinates before the view pans or zooms. The owner may take a press (the
// view then does not pan it), take the long press that follows a still press (its moves go to the
// owner from then on), or ask for every drag with setDragToOwner (a lasso, a handle being pulled).
// Handles are child widgets kept on a content point at a fixed screen size; painters read
// screenLength() to draw strokes of a fixed screen width at any zoom.
//
// Pointers: the mouse has id 0, touch points their own id + 1. Long presses and taps follow the
// platform's press-and-hold interval and drag distance. The long-press timer is a Qt timer unless
// the owner hands in its own (the application's scheduler, so that tests move time by hand).
#pragma once

#include "platform/async/lifetime_guard.h"
#include "platform/ui/zoom_pan_view.h"

#include <QPointF>
#include <QHash>

#include <functional>

namespace dorv::platform::ui {

struct CanvasPointer {
  int id = 0;
  QPointF view;          // in the canvas widget
  QPointF content;       // through the inverse of the transform
  int pointersDown = 0;  // pointers on the canvas, this one included (0 on release of the last)
};

// What owns the gestures of a canvas. Every method has a default that leaves the gesture to the
// view.
class PhotoCanvasOwner {
 public:
  virtual ~PhotoCanvasOwner() = default;
  // True takes the press: the view neither pans nor long-presses it.
  virtual bool canvasPress(const CanvasPointer&) { return false; }
  virtual void canvasMove(const CanvasPointer&) {}
  virtual void canvasRelease(const CanvasPointer&) {}
  // Pointers the platform cancelled (a lost capture); release is not called for them.
  virtual void canvasCancel(const CanvasPointer&) {}
  // A press released near where it went down, without a long press.
  virtual void canvasTap(const CanvasPointer&) {}
  // True takes the long press: the pointer's further moves and its release go to the owner as
  // canvasLongPressMove / canvasLongPressEnd and the view stops panning it.
  virtual bool canvasLongPress(const CanvasPointer&) { return false; }
  virtual void canvasLongPressMove(const CanvasPointer&) {}
  virtual void canvasLongPressEnd(const CanvasPointer&) {}
  // True takes the wheel turn: the view does not zoom.
  virtual bool canvasWheel(const CanvasPointer&, QPoint /*angleDelta*/) { return false; }
};

class PhotoCanvas : public ZoomPanView {
  Q_OBJECT
 public:
  explicit PhotoCanvas(QWidget* parent = nullptr);
  ~PhotoCanvas() override;

  void setOwner(PhotoCanvasOwner* owner) { owner_ = owner; }
  // On: primary drags go to the owner and never pan (pinch zoom still works).
  void setDragToOwner(bool on) { dragToOwner_ = on; }
  bool dragToOwner() const { return dragToOwner_; }
  // Off: a pinch does not zoom (a hold being dragged).
  void setPinchEnabled(bool on) { pinchEnabled_ = on; }
  // Inside a scrolling page a plain wheel turn scrolls the page and only Ctrl with the wheel zooms;
  // elsewhere the wheel zooms.
  void setPlainWheelPassesOn(bool on) { plainWheelPassesOn_ = on; }
  bool plainWheelPassesOn() const { return plainWheelPassesOn_; }

  // A handle widget centred on a content point, at its own size whatever the zoom.
  void placeHandle(QWidget* handle, QPointF contentPoint) { placeChild(handle, contentPoint); }
  // A length of `screenPixels` on screen in content units at the current zoom.
  double screenLength(double screenPixels) const { return screenPixels / scale(); }

  // Pointers down now.
  int pointersDown() const { return int(down_.size()); }
  // Forgets every pointer (a stuck pointer the owner gave up on); no callbacks.
  void forgetPointers();

  // Starts a one-shot timer and returns what cancels it.
  using TimerStarter = std::function<std::function<void()>(int ms, std::function<void()> fire)>;
  void setTimerStarter(TimerStarter starter) { timerStarter_ = std::move(starter); }

  static int longPressMs();
  static int tapSlop();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  bool event(QEvent* event) override;

 private:
  CanvasPointer pointer(int id, QPointF view) const;
  void press(int id, QPointF view);
  void move(int id, QPointF view);
  void release(int id, QPointF view, bool cancelled);
  void armLongPress(int id);
  void cancelLongPress();

  struct Down {
    QPointF start;
    bool moved = false;      // past the tap slop
    bool taken = false;      // the owner took the press
    bool longPress = false;  // the owner took the long press
  };
  PhotoCanvasOwner* owner_ = nullptr;
  bool dragToOwner_ = false;
  bool pinchEnabled_ = true;
  bool plainWheelPassesOn_ = false;
  QHash<int, Down> down_;
  QPointF lastMouse_;
  TimerStarter timerStarter_;
  std::function<void()> cancelLongPressTimer_;
  int longPressPointer_ = -1;
  async::LifetimeGuard lifetime_;
};

}  // namespace dorv::platform::ui
