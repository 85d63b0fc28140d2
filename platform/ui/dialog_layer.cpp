/*
 * Shows a content widget in a rounded panel on top of an OverlayLayer, with a scroll view between
 * panel and content for when the height runs out. The constructor passes the options on to the
 * base class, builds panel and scroll view, and then opens the layer. layoutPanel() derives the
 * panel's place from the content's size hints, the insets and the opening progress, and runs again
 * when the content's own layout changes.
 */
#include "platform/ui/dialog_layer.h"

#include "platform/ui/scroll_view.h"

#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QPainter>

namespace dorv::platform::ui {
namespace {

// Holds its own copy of the options, so a later change to the layer's copy would not reach the
// painting.
class DialogPanel final : public QWidget {
 public:
  DialogPanel(QWidget* parent, const DialogOptions& options) : QWidget(parent), options_(options) {}
  double opacity = 1.0;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(options_.backgroundOf ? options_.backgroundOf(this) : options_.background);
    p.drawRoundedRect(rect(), options_.cornerRadius, options_.cornerRadius);
  }

 private:
  DialogOptions options_;
};

}  // namespace

DialogLayer::DialogLayer(QWidget* anyWidget, QWidget* content, DialogOptions options)
    : OverlayLayer(anyWidget, kDurationMs), options_(options), content_(content) {
  setObjectName("dialogLayer");
  setBarrierDismissible(options.barrierDismissible);
  setEscapeDismisses(options.escapeDismisses);
  setScrimColour(options.scrim);
  panel_ = new DialogPanel(this, options_);
  panel_->setObjectName("dialogPanel");
  scroll_ = new ScrollView(Qt::Vertical, panel_);
  scroll_->setObjectName("dialogScroll");
  scroll_->setWidget(content);
  // The dialog's own scroll area is no stop of Tab: the controls inside it are.
  scroll_->setFocusPolicy(Qt::NoFocus);
  content->installEventFilter(this);
  // Comes last because layoutPanel() uses both panel_ and scroll_.
  open();
}

void DialogLayer::layoutPanel() {
  const int room = width() - options_.insets.left() - options_.insets.right();
  // The inner max keeps the clamp's bounds in order when maxWidth is below minWidth; minWidth then
  // wins.
  const int w =
      std::clamp(content_->sizeHint().width(), options_.minWidth, std::max(options_.minWidth, options_.maxWidth));
  // The window's room beats minWidth: a window 300 wide with insets of 24 leaves 252, less than
  // the default minimum of 280.
  const int panelW = std::max(0, std::min(w, room));
  // Wrapping content has a height only for a given width, so the final width must be known first.
  const int contentH = content_->hasHeightForWidth() ? content_->heightForWidth(panelW) : content_->sizeHint().height();
  const int maxH = std::max(0, height() - options_.insets.top() - options_.insets.bottom());
  const int panelH = std::min(contentH, maxH);
  // Rises a little while it fades in with the scrim.
  const int lift = int((1.0 - progress()) * 12);
  panel_->setGeometry((width() - panelW) / 2, (height() - panelH) / 2 + lift, panelW, panelH);
  scroll_->setGeometry(panel_->rect());
}

QRect DialogLayer::panelRect() const { return panel_->geometry(); }

// Follows the focus chain, a ring running through the whole window, from the content until it
// returns there; the ancestor test drops widgets outside the content. Hidden, disabled and
// read-only fields are passed over.
QWidget* DialogLayer::initialFocus() const {
  const auto editable = [this](QWidget* w) {
    if (!w->isVisibleTo(this) || !w->isEnabled() || !(w->focusPolicy() & Qt::TabFocus)) return false;
    if (auto* line = qobject_cast<QLineEdit*>(w)) return !line->isReadOnly();
    if (auto* text = qobject_cast<QTextEdit*>(w)) return !text->isReadOnly();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) return !plain->isReadOnly();
    return false;
  };
  for (QWidget* w = content_->nextInFocusChain(); w && w != content_; w = w->nextInFocusChain())
    if (content_->isAncestorOf(w) && editable(w)) return w;
  return OverlayLayer::initialFocus();
}

bool DialogLayer::eventFilter(QObject* watched, QEvent* event) {
  if (watched == content_ && event->type() == QEvent::LayoutRequest) layoutPanel();
  return OverlayLayer::eventFilter(watched, event);
}

CompletionPtr showDialog(QWidget* anyWidget, QWidget* content, DialogOptions options) {
  auto* dialog = new DialogLayer(anyWidget, content, options);
  return dialog->result();
}

}  // namespace dorv::platform::ui
