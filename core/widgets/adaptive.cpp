#include "core/widgets/adaptive.h"

#include "platform/state/consumer_widget.h"

#include "core/theme/app_theme.h"
#include "platform/state/scope.h"

#include <QEvent>
#include <QPainter>

#include <cmath>

namespace dorv::core {

using platform::state::Scope;

double Adaptive::screenWidth(const QWidget* widget) {
  if (!widget) return 0;
  if (const ScreenMetrics* m = Scope<ScreenMetrics>::of(widget)) return m->size.width();
  return widget->window()->width();
}

bool Adaptive::isWide(const QWidget* widget) { return screenWidth(widget) >= kWideWidth; }

double contentSidePadding(double screenWidth, double maxContentWidth) {
  return std::max(16.0, (screenWidth - maxContentWidth) / 2);
}

double contentSidePadding(const QWidget* widget, double maxContentWidth) {
  return contentSidePadding(Adaptive::screenWidth(widget), maxContentWidth);
}

SidePadding::SidePadding(QWidget* measured, QLayout* layout, double maxContentWidth)
    : QObject(measured), measured_(measured), layout_(layout), maxContentWidth_(maxContentWidth) {
  measured->installEventFilter(this);
  apply();
}

void SidePadding::apply() {
  if (!layout_) return;
  const int side = int(contentSidePadding(measured_, maxContentWidth_));
  if (side == side_) return;
  side_ = side;
  QMargins m = layout_->contentsMargins();
  m.setLeft(side);
  m.setRight(side);
  layout_->setContentsMargins(m);
}

bool SidePadding::eventFilter(QObject* watched, QEvent* event) {
  if (watched == measured_ && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) apply();
  return false;
}

QRectF CardGridLayout::cellRect(int index) const {
  const int row = index / columns, column = index % columns;
  return {column * (cellWidth + spacing), row * (itemHeight + spacing), cellWidth, itemHeight};
}

double CardGridLayout::heightFor(int itemCount) const {
  if (itemCount <= 0) return 0;
  const int rows = (itemCount + columns - 1) / columns;
  return rows * itemHeight + (rows - 1) * spacing;
}

CardGridLayout cardGrid(double availableWidth, double itemHeight) {
  CardGridLayout g;
  g.itemHeight = itemHeight;
  g.columns = availableWidth > 0 ? std::max(1, int(std::floor((availableWidth + 16) / 376))) : 1;
  g.cellWidth = std::max(0.0, (availableWidth - (g.columns - 1) * g.spacing) / g.columns);
  return g;
}

bool DesktopLayout::of(const QWidget* widget) {
  if (!widget) return false;
  const DesktopLayoutMarker* marker = Scope<DesktopLayoutMarker>::of(widget);
  return marker && marker->active;
}

WebFrame::WebFrame(QWidget* child, QWidget* parent) : QWidget(parent), content_(new QWidget(this)) {
  content_->setObjectName(QStringLiteral("desktopContent"));
  // The rail is made when it is first shown (see relayout()): entry pages never need it.
  if (child) setChild(child);
}

void WebFrame::setChild(QWidget* child) {
  // The child may belong to someone else (the router's navigator): it is let go, not deleted.
  if (child_ && child_ != child && child_->parent() == content_) child_->setParent(nullptr);
  child_ = child;
  if (child_) {
    child_->setParent(content_);
    child_->show();
  }
  relayout();
}

std::function<QWidget*()>& WebFrame::railFactory() {
  static std::function<QWidget*()> factory;
  return factory;
}

void WebFrame::setRailFactory(std::function<QWidget*()> factory) { railFactory() = std::move(factory); }

void WebFrame::setRail(QWidget* rail) {
  delete rail_;
  rail_ = rail;
  if (rail_) rail_->setParent(this);
  relayout();
}

void WebFrame::setShellNavPresent(bool present) {
  if (navPresent_ == present) return;
  navPresent_ = present;
  relayout();
}

BackToSiteButton::BackToSiteButton(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("backToSiteButton"));
  setFixedSize(WebFrame::kRailWidth, kHeight);
}

int WebFrame::railWidth() const {
  if (!desktop_ || !navPresent_ || covered()) return 0;
  return rail_ ? std::max(kRailWidth, rail_->minimumWidth()) : kRailWidth;
}

bool WebFrame::covered() const {
  for (const QPointer<QWidget>& page : covers_)
    if (page && page->isVisible()) return true;
  return false;
}

void WebFrame::coverRailWhileShown(QWidget* page) {
  if (!page) return;
  WebFrame* frame = nullptr;
  for (QWidget* at = page->parentWidget(); at && !frame; at = at->parentWidget()) frame = qobject_cast<WebFrame*>(at);
  if (!frame) return;
  frame->covers_.append(page);
  page->installEventFilter(frame);
  frame->relayout();
}

bool WebFrame::eventFilter(QObject* watched, QEvent* event) {
  if ((event->type() == QEvent::Show || event->type() == QEvent::Hide) && watched->isWidgetType()) {
    covers_.removeAll(QPointer<QWidget>());
    // On the next turn: a page being pushed or popped is then where it ends up.
    QMetaObject::invokeMethod(
        this, [this] { relayout(); }, Qt::QueuedConnection);
  }
  return QWidget::eventFilter(watched, event);
}

void WebFrame::resizeEvent(QResizeEvent*) { relayout(); }

void WebFrame::relayout() {
  const int w = width(), h = height();
  desktop_ = w >= kDesktopWidth;
  int r = railWidth();
  // Made on the turn the main shell first publishes its navigation, so it is in the shell's
  // first frame.
  if (r > 0 && !rail_ && railFactory()) {
    rail_ = railFactory()();
    if (rail_) rail_->setParent(this);
    // A rail that reads state takes its size from it: it is brought up to date now, not on a
    // later turn, so that it has its width when it is placed below.
    if (auto* consumer = qobject_cast<platform::state::ConsumerWidget*>(rail_)) consumer->widgetRef().refreshNow();
    r = railWidth();
  }
  const int contentWidth = std::max(0, w - r);
  // The metrics first: pages measure them in their own resize handling.
  if (desktop_) {
    Scope<ScreenMetrics>::provide(content_, ScreenMetrics{QSizeF(contentWidth, h)});
    Scope<DesktopLayoutMarker>::provide(content_, DesktopLayoutMarker{true});
  } else {
    // The phone arrangement leaves the metrics as they are: the window's own.
    Scope<ScreenMetrics>::provide(content_, ScreenMetrics{QSizeF(w, h)});
    Scope<DesktopLayoutMarker>::provide(content_, DesktopLayoutMarker{false});
  }
  content_->setGeometry(r, 0, contentWidth, h);
  if (child_) child_->setGeometry(0, 0, contentWidth, h);
  if (rail_) {
    rail_->setVisible(r > 0);
    rail_->setGeometry(0, 0, r, h);
    rail_->raise();
  }
  update();
}

void WebFrame::paintEvent(QPaintEvent*) {
  if (!desktop_) return;
  QPainter p(this);
  p.fillRect(rect(), QColor::fromRgba(AppColorsX::isDark(this) ? 0xFF05060D : 0xFFD9E3F5));
}

}  // namespace dorv::core
