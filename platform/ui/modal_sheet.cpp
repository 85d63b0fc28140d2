/*
 * Shows content in a panel at the bottom edge that slides with progress() and sits lower by
 * dragOffset_ while it is pulled down. Plain content is wrapped in a painted panel with a scroll
 * view, whereas a DraggableSheet serves as the panel itself and leaves scroll_ null. Drags of
 * plain content reach dragBy() and endDrag() from two sides, the scroll view's delta consumer and
 * mouse events on the panel. endDrag() then either closes the sheet or lets settle_ bring the
 * offset back to 0.
 */
#include "platform/ui/modal_sheet.h"

#include "platform/ui/animation_driver.h"
#include "platform/ui/draggable_sheet.h"
#include "platform/ui/scroll_view.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace dorv::platform::ui {
namespace {

class SheetPanel final : public QWidget {
 public:
  SheetPanel(QWidget* parent, const SheetOptions& options) : QWidget(parent), options_(options) {
    setAttribute(Qt::WA_StyledBackground, false);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double r = options_.cornerRadius;
    QPainterPath path;
    // The shape reaches one radius below the widget, so its lower round corners are clipped away
    // and the bottom stays square.
    path.addRoundedRect(QRectF(rect()).adjusted(0, 0, 0, r), r, r);
    p.fillPath(path, options_.backgroundOf ? options_.backgroundOf(this) : options_.background);
    if (options_.showDragHandle) {
      p.setPen(Qt::NoPen);
      p.setBrush(options_.handleColour);
      p.drawRoundedRect(QRectF(width() / 2.0 - 16, 10, 32, 4), 2, 2);
    }
  }

 private:
  SheetOptions options_;
};

}  // namespace

ModalSheet::ModalSheet(QWidget* anyWidget, QWidget* content, SheetOptions options)
    : OverlayLayer(anyWidget, kDurationMs), options_(options), content_(content), settle_(new Animation(this)) {
  setObjectName("modalSheet");
  setBarrierDismissible(options.dismissible);
  setEscapeDismisses(options.dismissible);
  setScrimColour(options.scrim);
  draggable_ = qobject_cast<DraggableSheet*>(content);
  if (draggable_) {
    panel_ = draggable_;
    draggable_->setParent(this);
    connect(draggable_, &DraggableSheet::dismissRequested, this, [this] { close(); });
    draggable_->setDismissible(options.dismissible);
  } else {
    panel_ = new SheetPanel(this, options);
    panel_->setObjectName("sheetPanel");
    scroll_ = new ScrollView(Qt::Vertical, panel_);
    scroll_->setObjectName("sheetScroll");
    scroll_->setWidget(content);
    panel_->installEventFilter(this);
    content->installEventFilter(this);
    // Dragging the content down at its top drags the sheet instead.
    scroll_->setDeltaConsumer([this](double delta) {
      // A negative delta pulls the content down. The returned value is the part left for
      // scrolling, so 0 means the sheet took it all.
      if (!options_.dismissible) return delta;
      if (delta < 0 && scroll_->position() <= 0) {
        dragBy(-delta);
        return 0.0;
      }
      if (delta > 0 && dragOffset_ > 0) {
        // Moving up first takes back the sheet's offset: at an offset of 30, a delta of 50 raises
        // the sheet by 30 and scrolls by 20.
        const double used = std::min(delta, dragOffset_);
        dragBy(-used);
        return delta - used;
      }
      return delta;
    });
    // Scrolling counts upward movement of the content as positive, endDrag() downward, hence the
    // changed sign.
    connect(scroll_, &Scrollable::userDragEnded, this, [this](double velocity) { endDrag(-velocity); });
  }
  connect(settle_, &Animation::valueChanged, this, [this](double v) {
    dragOffset_ = v;
    layoutPanel();
  });
  // Comes last because layoutPanel() needs the panel and, for plain content, the scroll view.
  open();
}

void ModalSheet::layoutPanel() {
  if (draggable_) {
    // This panel covers the whole overlay and slides by its full height; panelRect() reports the
    // visible part inside it.
    panel_->setGeometry(rect().translated(0, int((1.0 - progress()) * height())));
    return;
  }
  const int maxW = int(std::min<double>(options_.maxWidth, width() * options_.maxWidthFraction));
  const int w = std::min(width(), maxW);
  const int handle = options_.showDragHandle ? kHandleArea : 0;
  const int contentH = content_->hasHeightForWidth() ? content_->heightForWidth(w) : content_->sizeHint().height();
  // In an overlay 800 high with a fraction of 0.9, content of 900 plus the handle is cut to 720,
  // and the scroll view gets the 696 below the handle.
  const int h = std::min(int(height() * options_.maxHeightFraction), contentH + handle);
  const int shownTop = height() - h;
  // At progress 0 the panel's top lies on the overlay's bottom edge, at 1 the whole panel shows.
  const int y = int(shownTop + (1.0 - progress()) * h + dragOffset_);
  panel_->setGeometry((width() - w) / 2, y, w, h);
  scroll_->setGeometry(0, handle, w, h - handle);
}

QRect ModalSheet::panelRect() const {
  if (draggable_) return draggable_->panelGeometry().translated(draggable_->pos());
  return panel_->geometry();
}

void ModalSheet::dragBy(double down) {
  // A settling animation still running would overwrite the offset the user is dragging.
  settle_->stop();
  dragOffset_ = std::max(0.0, dragOffset_ + down);
  layoutPanel();
}

void ModalSheet::endDrag(double velocityDown) {
  // The scroll view also reports the end of ordinary scrolling, when the sheet hasn't moved.
  if (dragOffset_ <= 0) return;
  // A panel 400 high closes when pulled down by more than 120, or after a shorter pull if it is
  // released fast enough.
  if (dragOffset_ > panel_->height() * 0.3 || velocityDown > 700) {
    close();
    return;
  }
  settle_->start(dragOffset_, 0.0, 200, QEasingCurve::OutCubic);
}

bool ModalSheet::eventFilter(QObject* watched, QEvent* event) {
  if (watched == content_ && event->type() == QEvent::LayoutRequest) layoutPanel();
  if (watched == panel_ && options_.dismissible) {
    // The handle strip (and any bare part of the panel) drags the sheet.
    if (event->type() == QEvent::MouseButtonPress) {
      auto* e = static_cast<QMouseEvent*>(event);
      // A press of another button is consumed too, but starts no drag.
      handleDrag_ = e->button() == Qt::LeftButton;
      lastY_ = e->globalPosition().y();
      return true;
    }
    if (event->type() == QEvent::MouseMove && handleDrag_) {
      auto* e = static_cast<QMouseEvent*>(event);
      // Global coordinates are needed because the panel moves with the pointer, which would
      // distort positions relative to it.
      dragBy(e->globalPosition().y() - lastY_);
      lastY_ = e->globalPosition().y();
      return true;
    }
    if (event->type() == QEvent::MouseButtonRelease && handleDrag_) {
      handleDrag_ = false;
      // No speed is tracked here, so only the distance decides.
      endDrag(0);
      return true;
    }
  }
  return OverlayLayer::eventFilter(watched, event);
}

CompletionPtr showModalSheet(QWidget* anyWidget, QWidget* content, SheetOptions options) {
  auto* sheet = new ModalSheet(anyWidget, content, options);
  return sheet->result();
}

}  // namespace dorv::platform::ui
