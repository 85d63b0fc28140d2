// A layer over the whole window (sheets, dialogs): a scrim that fades in, a panel placed by the
// subclass, dismissal by a click on the scrim or Escape when allowed, and a completion that answers
// once when the layer closes.
#pragma once

#include "platform/ui/completion.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

namespace dorv::platform::ui {

class Animation;

class OverlayLayer : public QWidget {
  Q_OBJECT
 public:
  // The layer is placed on `anyWidget`'s window.
  OverlayLayer(QWidget* anyWidget, int durationMs);

  CompletionPtr result() const { return result_; }
  // Answers with the value (none = dismissed) and animates away; the layer deletes itself.
  void close(std::optional<QVariant> value = std::nullopt);
  bool isClosing() const { return closing_; }

  void setBarrierDismissible(bool dismissible) { barrierDismissible_ = dismissible; }
  void setEscapeDismisses(bool dismisses) { escapeDismisses_ = dismisses; }
  void setScrimColour(QColor colour) {
    scrim_ = colour;
    update();
  }

  // The layer that holds `widget`, if any.
  static OverlayLayer* enclosing(const QWidget* widget);
  // The topmost open layer of the window of `widget`, if any.
  static OverlayLayer* topmost(const QWidget* widget);

 signals:
  void closed();

 protected:
  void open();  // subclasses call it once their panel exists
  // The control that has the focus when the layer opens: the panel's default button (a push
  // button marked default), or none (the layer keeps the focus, and the first Tab goes to the
  // panel's first control).
  virtual QWidget* initialFocus() const;
  double progress() const { return t_; }
  virtual void layoutPanel() = 0;
  // Where a click counts as on the panel (not on the scrim).
  virtual QRect panelRect() const = 0;

  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool focusNextPrevChild(bool next) override;

 private:
  CompletionPtr result_ = Completion::create();
  Animation* animation_;
  int duration_;
  double t_ = 0;
  bool closing_ = false;
  bool barrierDismissible_ = true;
  bool escapeDismisses_ = true;
  bool pressOnScrim_ = false;
  QColor scrim_{0, 0, 0, 115};
  QPointer<QWidget> previousFocus_;
};

// Closes the layer that holds `inside` with the value; false when `inside` is in no layer.
bool closeOverlay(const QWidget* inside, std::optional<QVariant> value = std::nullopt);

}  // namespace dorv::platform::ui
