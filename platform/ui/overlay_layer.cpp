#include "platform/ui/overlay_layer.h"

#include "platform/ui/animation_driver.h"
#include "platform/ui/scrollable.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

namespace dorv::platform::ui {

OverlayLayer::OverlayLayer(QWidget* anyWidget, int durationMs)
    : QWidget(anyWidget->window()), animation_(new Animation(this)), duration_(durationMs) {
  setAttribute(Qt::WA_NoSystemBackground);
  // The layer holds the focus while none of its controls has it (so Escape reaches it), but it is
  // no stop of Tab's own: the first Tab goes to the panel's first control.
  setFocusPolicy(Qt::NoFocus);
  parentWidget()->installEventFilter(this);
  setGeometry(parentWidget()->rect());
  connect(animation_, &Animation::valueChanged, this, [this](double v) {
    t_ = v;
    layoutPanel();
    update();
  });
  connect(animation_, &Animation::finished, this, [this] {
    if (closing_) {
      hide();
      deleteLater();
    }
  });
}

void OverlayLayer::open() {
  previousFocus_ = QApplication::focusWidget();
  raise();
  show();
  layoutPanel();
  if (QWidget* first = initialFocus())
    first->setFocus(Qt::OtherFocusReason);
  else
    setFocus(Qt::OtherFocusReason);
  animation_->start(0.0, 1.0, duration_, QEasingCurve::OutCubic);
}

void OverlayLayer::close(std::optional<QVariant> value) {
  if (closing_) return;
  closing_ = true;
  setAttribute(Qt::WA_TransparentForMouseEvents);
  if (previousFocus_) previousFocus_->setFocus(Qt::OtherFocusReason);
  result_->complete(std::move(value));
  emit closed();
  animation_->start(t_, 0.0, duration_ * 3 / 4, QEasingCurve::InCubic);
}

QWidget* OverlayLayer::initialFocus() const {
  for (QPushButton* button : findChildren<QPushButton*>())
    if (button->isDefault() && button->isVisibleTo(this) && button->isEnabled()) return button;
  return nullptr;
}

OverlayLayer* OverlayLayer::enclosing(const QWidget* widget) {
  for (auto* w = widget; w; w = w->parentWidget())
    if (auto* layer = qobject_cast<OverlayLayer*>(const_cast<QWidget*>(w))) return layer;
  return nullptr;
}

OverlayLayer* OverlayLayer::topmost(const QWidget* widget) {
  if (!widget) return nullptr;
  const QObjectList& children = widget->window()->children();
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    auto* layer = qobject_cast<OverlayLayer*>(*it);
    if (layer && !layer->isClosing()) return layer;
  }
  return nullptr;
}

void OverlayLayer::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QColor c = scrim_;
  c.setAlphaF(scrim_.alphaF() * t_);
  painter.fillRect(rect(), c);
}

void OverlayLayer::mousePressEvent(QMouseEvent* event) {
  pressOnScrim_ = !panelRect().contains(event->position().toPoint());
  event->accept();
}

void OverlayLayer::mouseReleaseEvent(QMouseEvent* event) {
  const bool onScrim = !panelRect().contains(event->position().toPoint());
  if (pressOnScrim_ && onScrim && barrierDismissible_) close();
  pressOnScrim_ = false;
  event->accept();
}

void OverlayLayer::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    if (escapeDismisses_) close();
    event->accept();  // a layer that may not be dismissed still keeps Escape from the page below
    return;
  }
  QWidget::keyPressEvent(event);
}

bool OverlayLayer::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) {
    setGeometry(parentWidget()->rect());
    layoutPanel();
  }
  return QWidget::eventFilter(watched, event);
}

bool OverlayLayer::focusNextPrevChild(bool next) {
  // Tab stays inside the layer: the page below is out of reach while it is open.
  QList<QWidget*> chain;
  for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain())
    // A scroll area draws no focus of its own: it is no stop (its keys reach it from its content).
    if (isAncestorOf(w) && w->isVisibleTo(this) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) &&
        !qobject_cast<Scrollable*>(w))
      chain << w;
  if (chain.isEmpty()) {
    setFocus(Qt::TabFocusReason);
    return true;
  }
  const int at = int(chain.indexOf(QApplication::focusWidget()));
  const int n = int(chain.size());
  const int target = at < 0 ? (next ? 0 : n - 1) : (at + (next ? 1 : n - 1)) % n;
  chain[target]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
  return true;
}

bool closeOverlay(const QWidget* inside, std::optional<QVariant> value) {
  OverlayLayer* layer = OverlayLayer::enclosing(inside);
  if (!layer) return false;
  layer->close(std::move(value));
  return true;
}

}  // namespace dorv::platform::ui
