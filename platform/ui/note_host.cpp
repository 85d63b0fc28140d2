/*
 * Shows one note at a time near the bottom of a window, sliding it in and out. show() replaces the
 * current note, builds a row from its text or own widget plus buttons, and starts the slide. A
 * note without an action also gets a timer that ends in dismiss(). t_ runs from 0, below the
 * window, to 1, in place, and placePanel() turns it into geometry. showing_ turns false as soon as
 * dismissal begins, while the panel lives on until the slide out has finished.
 */
#include "platform/ui/note_host.h"

#include <QCoreApplication>

#include "platform/ui/modal_sheet.h"

#include "platform/ui/animation_driver.h"
#include "platform/ui/icon.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace dorv::platform::ui {
namespace {

class NotePanel final : public QWidget {
 public:
  NotePanel(QWidget* parent, const NoteStyle& style) : QWidget(parent), style_(style) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(style_.border.alpha() > 0 ? QPen(style_.border, 1) : Qt::NoPen);
    p.setBrush(style_.background);
    // The half-pixel inset centres the one-pixel border on whole pixels and keeps it inside the
    // widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), style_.cornerRadius, style_.cornerRadius);
  }

 private:
  NoteStyle style_;
};

}  // namespace

NoteHost* NoteHost::of(QWidget* anyWidget) {
  QWidget* window = anyWidget->window();
  // The host is a direct child of its window, so later calls find the same one, and it is
  // destroyed with the window.
  if (auto* host = window->findChild<NoteHost*>(QString(), Qt::FindDirectChildrenOnly)) return host;
  return new NoteHost(window);
}

NoteHost::NoteHost(QWidget* window) : QWidget(window), animation_(new Animation(this)) {
  setObjectName("noteHost");
  setAttribute(Qt::WA_TranslucentBackground);
  window->installEventFilter(this);
  connect(animation_, &Animation::valueChanged, this, [this](double v) {
    t_ = v;
    placePanel();
  });
  connect(animation_, &Animation::finished, this, [this] {
    // The slide in finishes here as well, so the panel is removed only after a dismissal. A note
    // shown during a slide out sets the flag again and stays.
    if (!showing_) {
      clearPanel();
      hide();
    }
  });
  QWidget::hide();
}

NoteHost::~NoteHost() {
  // The timer's callback uses this object and must not run after it is gone.
  if (timer_) AnimationDriver::instance().cancel(timer_);
}

void NoteHost::clearPanel() {
  if (panel_) {
    panel_->hide();
    // Deletion is deferred because a button inside the panel may be what led here. Custom content
    // is a child of the panel and goes with it.
    panel_->deleteLater();
    panel_ = nullptr;
  }
}

void NoteHost::show(Note note) {
  // Otherwise the previous note's timer would close the new note early.
  if (timer_) AnimationDriver::instance().cancel(timer_);
  timer_ = 0;
  clearPanel();
  current_ = std::move(note);
  const NoteStyle& style = current_.style;
  panel_ = new NotePanel(this, style);
  panel_->setObjectName("note");
  auto* row = new QHBoxLayout(panel_);
  row->setContentsMargins(16, 10, 8, 10);
  row->setSpacing(8);
  if (current_.content) {
    current_.content->setParent(panel_);
    row->addWidget(current_.content, 1);
  } else {
    auto* label = new QLabel(current_.text, panel_);
    // Text that looks like markup is shown literally.
    label->setTextFormat(Qt::PlainText);
    label->setObjectName("noteText");
    label->setWordWrap(true);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, style.text);
    label->setPalette(pal);
    QFont f = label->font();
    f.setWeight(QFont::DemiBold);
    label->setFont(f);
    row->addWidget(label, 1);
  }
  // Both a callback and a label are needed. Such a note has no timer and stays until it is
  // dismissed or replaced.
  const bool hasAction = current_.action && !current_.actionLabel.isEmpty();
  if (hasAction) {
    auto* button = new QPushButton(current_.actionLabel, panel_);
    button->setObjectName("noteAction");
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(
        QStringLiteral("QPushButton{color:%1;font-weight:600;border:none;padding:6px 10px;}").arg(style.action.name()));
    connect(button, &QPushButton::clicked, this, [this] {
      // Copied first, since the action may show another note and so replace current_ while it
      // runs. Dismissing before the call keeps that new note from being dismissed in its place.
      auto action = current_.action;
      dismiss();
      if (action) action();
    });
    row->addWidget(button);
  }
  if (hasAction || current_.showCloseButton) {
    auto* close =
        new IconButton(Icon("close", 18, style.text), QCoreApplication::translate("QPlatformTheme", "Close"), panel_);
    close->setObjectName("noteClose");
    close->setBoxSize(32);
    connect(close, &IconButton::clicked, this, &NoteHost::dismiss);
    row->addWidget(close);
  }
  showing_ = true;
  // Qualified because show(Note) hides the base class's overload.
  QWidget::show();
  raise();
  panel_->show();
  // Placed at the start of the slide before the event loop can paint, so the new note doesn't
  // flash where the last one stood.
  t_ = 0;
  placePanel();
  animation_->start(0.0, 1.0, kDurationMs, QEasingCurve::OutCubic);
  if (!hasAction)
    timer_ = AnimationDriver::instance().after(current_.durationMs, [this] {
      timer_ = 0;
      dismiss();
    });
  emit noteShown();
}

void NoteHost::dismiss() {
  // Makes repeated calls harmless, for example a click on the close button during the slide out.
  if (!showing_) return;
  if (timer_) AnimationDriver::instance().cancel(timer_);
  timer_ = 0;
  showing_ = false;
  emit noteHidden();
  // Starting from t_ rather than 1 lets a note dismissed halfway in turn back without a jump.
  animation_->start(t_, 0.0, kDurationMs * 3 / 4, QEasingCurve::InCubic);
}

void NoteHost::placePanel() {
  QWidget* window = parentWidget();
  if (!panel_ || !window) return;
  const NoteStyle& style = current_.style;
  const int w = std::min(style.maxWidth, window->width() - 2 * style.horizontalInset);
  const int h =
      panel_->layout()->hasHeightForWidth() ? panel_->layout()->heightForWidth(w) : panel_->sizeHint().height();
  // Above an open bottom sheet, so that the note never covers the sheet's own buttons.
  int bottom = window->height() - style.bottomInset;
  for (ModalSheet* sheet : window->findChildren<ModalSheet*>()) {
    if (!sheet->isVisible() || !sheet->panel() || !sheet->panel()->isVisible()) continue;
    const int top = sheet->panel()->mapTo(window, QPoint(0, 0)).y();
    // The highest sheet wins: in a window 800 high with an inset of 24, a sheet starting at 500
    // moves the note's lower edge from 776 to 476. A sheet that reaches the window's top leaves no
    // room above it and is ignored.
    if (top > 0 && top - style.bottomInset < bottom) bottom = top - style.bottomInset;
  }
  // At t_ 0 the note's top lies exactly on the window's lower edge: with a bottom of 776 and a
  // height of 50 the slide is 74, and 726 + 74 = 800.
  const int slide = int((1.0 - t_) * (window->height() - bottom + h));
  setGeometry((window->width() - w) / 2, bottom - h + slide, w, h);
  panel_->setGeometry(0, 0, w, h);
}

bool NoteHost::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) placePanel();
  return QWidget::eventFilter(watched, event);
}

}  // namespace dorv::platform::ui
