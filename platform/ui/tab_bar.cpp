/*
 * Draws equally wide text tabs with a sliding underline and, in TabView, shows the page that
 * belongs to the chosen one. Clicks, keys and calls from code meet in TabBar::setCurrentIndex,
 * which clamps the index, starts the slide and sends currentChanged; the page stack switches on
 * that signal. The chosen index changes at once, while indicator_ catches up with it over the
 * animation's ticks. Labels and pages match by index alone.
 */
#include "platform/ui/tab_bar.h"

#include "platform/ui/animation_driver.h"
#include "platform/ui/icon.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace dorv::platform::ui {

TabBar::TabBar(QWidget* parent) : QWidget(parent), animation_(new Animation(this)) {
  setObjectName("tabBar");
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  connect(animation_, &Animation::valueChanged, this, [this](double v) {
    // Measured in tabs, not pixels, so a resize needs no correction: 1.5 is halfway between the
    // second and third tab.
    indicator_ = v;
    update();
  });
}

void TabBar::setTabs(const QStringList& labels) {
  labels_ = labels;
  // Going from five tabs to three moves index 4 to 2, without currentChanged. The inner max keeps
  // the upper bound at 0 for an empty list.
  current_ = std::clamp(current_, 0, std::max(0, count() - 1));
  focusIndex_ = current_;
  indicator_ = current_;
  updateGeometry();
  update();
}

void TabBar::setCurrentIndex(int index) {
  if (count() == 0) return;
  index = std::clamp(index, 0, count() - 1);
  focusIndex_ = index;
  // A slot that sets the same index again ends here, since current_ is stored before the signal
  // goes out.
  if (index == current_) return update();
  current_ = index;
  // Starts from where the underline is drawn now, so a change in the middle of a slide does not
  // make it jump.
  animation_->start(indicator_, index, 200, QEasingCurve::OutCubic);
  update();
  emit currentChanged(index);
}

void TabBar::setColours(QColor selected, QColor unselected, QColor indicator) {
  selected_ = selected;
  unselected_ = unselected;
  indicatorColour_ = indicator;
  update();
}

QRect TabBar::tabRect(int index) const {
  if (count() == 0) return {};
  const double w = double(width()) / count();
  // The width is the difference of two rounded edges, so neighbours meet without gaps: 100 pixels
  // for three tabs give widths of 33, 33 and 34.
  return QRect(int(index * w), 0, int((index + 1) * w) - int(index * w), height());
}

QSize TabBar::sizeHint() const {
  const QFontMetrics fm(font());
  int w = 0;
  for (const QString& l : labels_) w += fm.horizontalAdvance(l) + 32;
  return {w, 44};
}

void TabBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QFont f = font();
  f.setWeight(QFont::DemiBold);
  p.setFont(f);
  for (int i = 0; i < count(); ++i) {
    p.setPen(i == current_ ? selected_ : unselected_);
    p.drawText(tabRect(i), Qt::AlignCenter, labels_[i]);
  }
  if (count() > 0) {
    const double w = double(width()) / count();
    p.setPen(Qt::NoPen);
    p.setBrush(indicatorColour_);
    // Inset by 12 on both sides: with tabs 100 wide and indicator_ at 1.5 it runs from 162 to 238.
    p.drawRoundedRect(QRectF(indicator_ * w + 12, height() - 3, w - 24, 3), 1.5, 1.5);
  }
  if (showsFocusRing()) paintFocusRing(p, QRectF(tabRect(focusIndex_)).adjusted(2, 2, -2, -2), 10, indicatorColour_);
}

// A release outside the tabs chooses nothing, which is how the far-off release from a Scrollable's
// drag has no effect here.
void TabBar::mouseReleaseEvent(QMouseEvent* event) {
  for (int i = 0; i < count(); ++i)
    if (tabRect(i).contains(event->position().toPoint())) return setCurrentIndex(i);
}

void TabBar::focusInEvent(QFocusEvent* event) {
  const Qt::FocusReason reason = event->reason();
  keyboardFocus_ =
      reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
  QWidget::focusInEvent(event);
  update();
}

void TabBar::focusOutEvent(QFocusEvent* event) {
  keyboardFocus_ = false;
  QWidget::focusOutEvent(event);
  update();
}

void TabBar::keyPressEvent(QKeyEvent* event) {
  if (count() == 0) return QWidget::keyPressEvent(event);
  // A key used on a tab bar focused by a click shows where the focus is from now on.
  if (!keyboardFocus_) {
    keyboardFocus_ = true;
    update();
  }
  switch (event->key()) {
    case Qt::Key_Left:
      // At the first tab the clamp turns -1 back into 0; the key is still accepted, so it does not
      // scroll a view around the bar.
      setCurrentIndex(current_ - 1);
      break;
    case Qt::Key_Right:
      setCurrentIndex(current_ + 1);
      break;
    case Qt::Key_Home:
      setCurrentIndex(0);
      break;
    case Qt::Key_End:
      setCurrentIndex(count() - 1);
      break;
    default:
      if (isActivationKey(event))
        setCurrentIndex(focusIndex_);
      else
        return QWidget::keyPressEvent(event);
  }
  event->accept();
}

TabView::TabView(QWidget* parent) : QWidget(parent), bar_(new TabBar(this)), pages_(new QStackedWidget(this)) {
  setObjectName("tabView");
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(bar_);
  column->addWidget(pages_, 1);
  connect(bar_, &TabBar::currentChanged, this, [this](int i) {
    // The page switches before the signal is passed on, so a slot that asks for currentPage gets
    // the new one.
    pages_->setCurrentIndex(i);
    emit currentChanged(i);
  });
}

void TabView::addTab(const QString& label, QWidget* page) {
  labels_ << label;
  // The page goes in before its tab appears, so the bar offers no index that the stack lacks.
  pages_->addWidget(page);
  bar_->setTabs(labels_);
}

QWidget* TabView::currentPage() const { return pages_->currentWidget(); }
int TabView::currentIndex() const { return bar_->currentIndex(); }
void TabView::setCurrentIndex(int index) { bar_->setCurrentIndex(index); }

}  // namespace dorv::platform::ui
