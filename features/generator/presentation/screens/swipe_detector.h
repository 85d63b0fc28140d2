// Tells a horizontal flick from everything else a pointer does over the route pages: one pointer
// that went down and came up within 700 ms, moved at least 48 px sideways and at least 2.2 times
// as far sideways as up or down. A second pointer or a cancelled one makes the whole gesture no
// flick (a pinch is never a swipe, whichever finger lifts first), and so does a zoomed-in photo.
// The browser and the full-screen view share it.
//
//   SwipeDetector swipes;
//   swipes.down(0, press->position(), now);
//   swipes.move(0, move->position());
//   switch (swipes.up(0, now, zoomed, index)) { case SwipeDetector::Swipe::next: ...; }
#pragma once

#include <QObject>
#include <QPointerEvent>
#include <QPointF>
#include <QPointer>
#include <QWidget>
#include <QSet>

#include <chrono>
#include <functional>
#include <optional>

namespace dorv::generator {

class SwipeDetector {
 public:
  enum class Swipe { none, next, previous };
  static constexpr double kMinDistance = 48;
  static constexpr double kRatio = 2.2;
  static constexpr std::chrono::milliseconds kMaxDuration{700};

  void down(int pointer, QPointF position, std::chrono::milliseconds time);
  void move(int pointer, QPointF position);
  void cancel(int pointer);
  // The pointer came up: the flick it ended, if any. `zoomed`: the photo is zoomed in; `index`: the
  // route shown (a flick to the right on the first one is none).
  Swipe up(int pointer, std::chrono::milliseconds time, bool zoomed, int index);

  int pointersDown() const { return int(pointers_.size()); }
  bool isDown(int pointer) const { return pointers_.contains(pointer); }
  bool multiTouch() const { return multiTouch_; }

 private:
  QSet<int> pointers_;
  std::optional<QPointF> downAt_;
  QPointF drag_;
  std::optional<std::chrono::milliseconds> downTime_;
  bool multiTouch_ = false;
};

// Hears every pointer that goes down over `area` or any widget inside it, and its moves and lift
// (a raw listener: the photo and its buttons still get every event), and hands them to a detector.
// Mouse presses of the primary button count as pointer 0, touch points by their ids.
class SwipeListener final : public QObject {
  Q_OBJECT
 public:
  struct Hooks {
    std::function<bool()> zoomed;
    std::function<int()> index;
    std::function<void(SwipeDetector::Swipe)> onSwipe;
  };
  SwipeListener(QWidget* area, Hooks hooks);
  ~SwipeListener() override;
  SwipeDetector& detector() { return detector_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Seen {
    int type = 0;
    quint64 timestamp = 0;
    QPointF global;
    bool operator==(const Seen&) const = default;
  };
  bool inArea(QObject* watched) const;
  bool seenBefore(const QPointerEvent* event);
  void finish(int pointer);

  QPointer<QWidget> area_;
  Hooks hooks_;
  SwipeDetector detector_;
  Seen last_;
};

}  // namespace dorv::generator
