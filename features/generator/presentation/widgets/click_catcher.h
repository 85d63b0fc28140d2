// Turns a mouse click or a touch tap on its child into a callback, inside views that also react to
// drags (page views, zoomable photos, the editor canvas): a mouse press of the primary button that
// is released within 12 px and 600 ms is a click, at the press position; a touch tap is one, at
// the tap position. The child sees every event as well, also while no callback is set.
//
//   auto* badge = new ClickCatcher(gradeLabel);
//   badge->setOnTap([this] { pickGrade(); });
#pragma once

#include <QPointF>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>

namespace dorv::generator {

class ClickCatcher : public QWidget {
  Q_OBJECT
 public:
  static constexpr double kSlop = 12;
  static constexpr std::chrono::milliseconds kMaxDuration{600};

  // A pointer event as the catcher sees it: what pointed, what happened, where and when.
  enum class Kind { mouse, touch, stylus };
  enum class Phase { down, up, cancel };
  struct Pointer {
    Kind kind = Kind::mouse;
    Phase phase = Phase::down;
    Qt::MouseButtons buttons = Qt::LeftButton;  // pressed while down
    QPointF screen;
    QPointF local;
    std::chrono::milliseconds time{0};
  };

  explicit ClickCatcher(QWidget* child = nullptr, QWidget* parent = nullptr);
  void setChild(QWidget* child);
  QWidget* child() const { return child_; }
  void setOnTap(std::function<void()> onTap) { onTap_ = std::move(onTap); }
  void setOnTapAt(std::function<void(QPointF)> onTapAt) { onTapAt_ = std::move(onTapAt); }
  void setSlop(double slop) { slop_ = slop; }
  void setMaxDuration(std::chrono::milliseconds d) { maxDuration_ = d; }
  bool isEnabledCatcher() const { return onTap_ || onTapAt_; }

  // One pointer event; true when it fired.
  bool handle(const Pointer& pointer);

  QSize sizeHint() const override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool event(QEvent* event) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  bool takeEvent(QEvent* event);
  void fire(QPointF local);

  QWidget* child_ = nullptr;
  std::function<void()> onTap_;
  std::function<void(QPointF)> onTapAt_;
  double slop_ = kSlop;
  std::chrono::milliseconds maxDuration_ = kMaxDuration;
  std::optional<QPointF> downPosition_;
  std::optional<QPointF> downLocal_;
  std::optional<std::chrono::milliseconds> downStamp_;
  // The tap path of touch pointers: where the touch went down.
  std::optional<QPointF> touchDown_;
  std::optional<QPointF> touchLocal_;
  const QEvent* seen_ = nullptr;
  int seenType_ = 0;
};

}  // namespace dorv::generator
