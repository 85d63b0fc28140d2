/*
 * Draws the surfaces pages are built on and handles their input: a rounded card that may be
 * tappable, a gradient background, a root that sets the text colour, and a frosted app bar. On a
 * card, a left click or an activation key ends in activate(), which runs the tap action, through
 * TapGuard when the card is guarded. The app bar fills its leading slot in rebuildLeading(), which
 * runs again when the bar is shown, when theme or language changes, and after setters that affect
 * it. Painting looks up the theme each time, whereas the title style, back icon and text root
 * palette hold colours set earlier.
 */
#include "core/widgets/dorv_card.h"

#include "core/localization/app_localizations_x.h"
#include "core/localization/language_change.h"
#include "core/navigation/safe_navigation.h"
#include "core/theme/app_theme.h"
#include "core/widgets/interaction.h"
#include "platform/router/navigator.h"
#include "platform/router/router.h"
#include "platform/ui/blur.h"
#include "platform/ui/icon.h"
#include "platform/ui/text.h"

#include <QHBoxLayout>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QVBoxLayout>

namespace dorv::core {

namespace ui = platform::ui;

// ---- DorvCard ----------------------------------------------------------------------------------

DorvCard::DorvCard(QWidget* child, QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  if (child) setChild(child);
}

void DorvCard::setChild(QWidget* child) {
  // Deleting the old child also takes it out of the layout. Null leaves the card empty.
  delete child_;
  child_ = child;
  if (child_) layout()->addWidget(child_);
}

void DorvCard::setPadding(QMargins padding) {
  padding_ = padding;
  // The child is inset by margin and padding together, the painted card by the margin alone.
  // Margin 8 and padding 16 put the child 24 from the widget's edge and 16 from the card's.
  layout()->setContentsMargins(margin_ + padding_);
}

void DorvCard::setMargin(QMargins margin) {
  margin_ = margin;
  layout()->setContentsMargins(margin_ + padding_);
  // The margin moves the painted card itself, so a repaint is needed as well as a new layout.
  update();
}

void DorvCard::setOnTap(std::function<void()> onTap) {
  // An empty function makes the card passive again: no focus, an arrow cursor, and presses left to
  // the base class.
  onTap_ = std::move(onTap);
  setFocusPolicy(onTap_ ? Qt::StrongFocus : Qt::NoFocus);
  setCursor(onTap_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

QRect DorvCard::cardRect() const { return rect().marginsRemoved(margin_); }

bool DorvCard::hasOutline() const { return !AppColorsX::isDark(this); }

void DorvCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const AppTheme theme = AppTheme::at(this);
  const QRectF r = QRectF(cardRect());
  // Painted first, so that the fill covers the part of the shadow lying under the card.
  if (shadow_)
    for (const ui::Shadow& s : AppTheme::cardShadow()) ui::paintShadow(p, r, kRadius, s);
  QPainterPath path;
  path.addRoundedRect(r, kRadius, kRadius);
  p.fillPath(path, colour_.value_or(theme.colors.card));
  if (pressed_) p.fillPath(path, withOpacity(QColor::fromRgba(kBrandBlue), 0.06));
  if (!theme.dark) {
    p.setPen(QPen(withOpacity(theme.colors.border, 0.7), 1));
    // The half-pixel inset keeps the 1 px line within the card: an edge at x = 8 is stroked at 8.5
    // and covers 8 to 9.
    p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
  }
  if (keyboardFocus_ && hasFocus() && onTap_) ui::paintFocusRing(p, r, kRadius, theme.colors.accent);
}

void DorvCard::activate() {
  if (!onTap_) return;
  if (guarded_)
    TapGuard::wrap(onTap_)();
  else
    onTap_();
}

void DorvCard::mousePressEvent(QMouseEvent* event) {
  if (onTap_ && event->button() == Qt::LeftButton) {
    pressed_ = true;
    update();
    // Accepting stops the press from travelling on to a parent, such as another tappable card
    // around this one.
    event->accept();
    return;
  }
  QWidget::mousePressEvent(event);
}

void DorvCard::mouseReleaseEvent(QMouseEvent* event) {
  if (pressed_ && event->button() == Qt::LeftButton) {
    // Reset before activate(), so the card is no longer marked as pressed while the action runs,
    // even if that opens a dialog.
    pressed_ = false;
    update();
    // Letting go outside the card, its margin included, cancels the tap.
    if (cardRect().contains(event->position().toPoint())) activate();
    event->accept();
    return;
  }
  QWidget::mouseReleaseEvent(event);
}

void DorvCard::focusInEvent(QFocusEvent* event) {
  // The ring is for keyboard users: a click or the window's first focus shows none.
  keyboardFocus_ = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
  update();
  QWidget::focusInEvent(event);
}

void DorvCard::focusOutEvent(QFocusEvent* event) {
  keyboardFocus_ = false;
  update();
  QWidget::focusOutEvent(event);
}

void DorvCard::keyPressEvent(QKeyEvent* event) {
  if (onTap_ && ui::isActivationKey(event)) {
    activate();
    return;
  }
  QWidget::keyPressEvent(event);
}

// ---- DorvBackground / DorvTextRoot -------------------------------------------------------------

DorvBackground::DorvBackground(QWidget* child, QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  if (child) layout->addWidget(child);
}

void DorvBackground::paintEvent(QPaintEvent*) {
  QPainter p(this);
  paintBackground(p, rect(), this);
}

void DorvBackground::paintBackground(QPainter& p, const QRect& area, const QWidget* context) {
  const AppTheme theme = AppTheme::at(context);
  const int width = area.width();
  const int height = area.height();
  const QRect rect = area;
  QColor glass = theme.colors.glass;
  // The theme's glass colour can be translucent; full alpha keeps the top of the gradient from
  // showing what lies beneath.
  glass.setAlpha(255);
  QLinearGradient g(area.left(), area.top(), area.left(), area.top() + height);
  g.setColorAt(0, glass);
  g.setColorAt(0.2, QColor::fromRgba(theme.dark ? 0xFF16204A : 0xFFD3E3FB));
  g.setColorAt(0.55, QColor::fromRgba(theme.dark ? 0xFF111430 : 0xFFE3ECFA));
  g.setColorAt(1.0, theme.colors.background);
  p.fillRect(rect, g);
  // The glow is centred on the top right corner and reaches 0.9 of the shorter side: 360 for an
  // area of 400 by 800. The minimum of 1 below keeps an empty area from giving a radius of 0.
  const double radius = 0.9 * std::min(width, height);
  QRadialGradient glow(QPointF(area.left() + width, area.top()), std::max(1.0, radius));
  glow.setColorAt(0, QColor::fromRgba(theme.dark ? 0x33635BFF : 0x55C9B8FF));
  glow.setColorAt(1, QColor(0, 0, 0, 0));
  p.fillRect(rect, glow);
}

DorvTextRoot::DorvTextRoot(QWidget* child, QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  if (child) layout->addWidget(child);
  QPalette pal = palette();
  // Children that set no text colour of their own inherit this role from the palette.
  pal.setColor(QPalette::WindowText, AppColorsX::col(this).text);
  setPalette(pal);
}

// ---- FrostedBackdrop / FrostedAppBar -----------------------------------------------------------

FrostedBackdrop::FrostedBackdrop(QWidget* parent) : QWidget(parent) {}

QColor FrostedBackdrop::color(const QWidget* context) { return withOpacity(AppColorsX::col(context).glass, 0.97); }

void FrostedBackdrop::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), color(this));
}

FrostedAppBar::FrostedAppBar(const QString& title, QWidget* parent) : FrostedBackdrop(parent) {
  auto* column = new QVBoxLayout(this);
  // The free pixel at the bottom is for the hairline drawn in paintEvent(), which child widgets
  // would otherwise cover.
  column->setContentsMargins(0, 0, 0, 1);
  column->setSpacing(0);
  toolbar_ = new QWidget;
  toolbar_->setFixedHeight(toolbarHeight_);
  auto* row = new QHBoxLayout(toolbar_);
  row->setContentsMargins(4, 0, 8, 0);
  row->setSpacing(4);
  leadingSlot_ = new QWidget;
  auto* leadingLayout = new QHBoxLayout(leadingSlot_);
  leadingLayout->setContentsMargins(0, 0, 0, 0);
  row->addWidget(leadingSlot_);
  title_ = new ui::TextView(title);
  title_->setObjectName(QStringLiteral("appBarTitle"));
  title_->setMaxLines(1);
  TextStyle{20, 700, 0, 0, AppColorsX::col(this).text}.applyTo(title_);
  row->addSpacing(12);
  row->addWidget(title_, 1);
  actions_ = new QWidget;
  auto* actionsLayout = new QHBoxLayout(actions_);
  actionsLayout->setContentsMargins(0, 0, 0, 0);
  actionsLayout->setSpacing(0);
  row->addWidget(actions_);
  column->addWidget(toolbar_);
  // The title and the back icon were given fixed colours, so both are renewed here; update() is
  // enough for the backdrop and hairline, which look up theirs while painting.
  connect(&ThemeSignals::instance(), &ThemeSignals::themeChanged, this, [this] {
    TextStyle{20, 700, 0, 0, AppColorsX::col(this).text}.applyTo(title_);
    rebuildLeading();
    update();
  });
  // The back button's tooltip and accessible name are said in the language in use.
  onLanguageChange(this, [this] { rebuildLeading(); });
}

void FrostedAppBar::setTitle(const QString& title) { title_->setText(title); }

void FrostedAppBar::setTitleWidget(QWidget* title) {
  delete titleWidget_;
  titleWidget_ = title;
  auto* row = static_cast<QHBoxLayout*>(toolbar_->layout());
  // The text title is hidden rather than removed, so it keeps its place in the row: the
  // replacement goes in right after it with the same stretch, and null brings the text back.
  title_->setVisible(title == nullptr);
  if (title) row->insertWidget(row->indexOf(title_) + 1, title, 1);
}

void FrostedAppBar::setActions(const QList<QWidget*>& actions) {
  QLayout* l = actions_->layout();
  // takeAt() hands over the layout item but does not delete its widget, so both are deleted here.
  // Pointers to earlier actions are invalid after this call.
  while (QLayoutItem* item = l->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  for (QWidget* a : actions) l->addWidget(a);
}

void FrostedAppBar::setLeading(QWidget* leading) {
  delete leading_;
  leading_ = leading;
  rebuildLeading();
}

void FrostedAppBar::setToolbarHeight(int height) {
  toolbarHeight_ = height;
  toolbar_->setFixedHeight(height);
  updateGeometry();
}

void FrostedAppBar::setBottom(QWidget* bottom, int preferredHeight) {
  delete bottom_;
  bottom_ = bottom;
  // Without a bottom widget the height passed in is ignored and counts as 0.
  bottomHeight_ = bottom ? preferredHeight : 0;
  if (bottom_) {
    bottom_->setFixedHeight(preferredHeight);
    layout()->addWidget(bottom_);
  }
  updateGeometry();
}

void FrostedAppBar::setCloseStyle(bool close) {
  close_ = close;
  rebuildLeading();
}

void FrostedAppBar::setBackFallback(const QString& location) {
  fallback_ = location;
  rebuildLeading();
}

bool FrostedAppBar::showsBackButton() const { return autoBack_ != nullptr; }

namespace {
// The navigator whose page holds the widget.
platform::router::Navigator* navigatorOf(const QWidget* widget) {
  // Starts at the parent and stops at the nearest match, so with nested navigators the innermost
  // one is used. A bar that is not yet inside a page gets null.
  for (QWidget* w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget())
    if (auto* n = qobject_cast<platform::router::Navigator*>(w)) return n;
  return nullptr;
}
}  // namespace

void FrostedAppBar::rebuildLeading() {
  QLayout* l = leadingSlot_->layout();
  // The automatic button is made anew each time, because its icon, colour and texts are given at
  // construction. A widget from setLeading() takes its place and ends the work early.
  delete autoBack_;
  autoBack_ = nullptr;
  if (leading_) {
    l->addWidget(leading_);
    return;
  }
  platform::router::Navigator* navigator = navigatorOf(this);
  const bool fallback = !fallback_.isEmpty() && platform::router::Router::of(this);
  // A fallback location together with a router shows the button even where nothing can be popped,
  // as on a page opened directly. Otherwise a navigator that can pop is required.
  if (!fallback && (!navigator || !navigator->canPop())) return;
  auto* button = new ui::IconButton(
      ui::Icon(close_ ? QStringLiteral("close") : QStringLiteral("arrow_back"), 24, AppColorsX::col(this).text),
      close_ ? l10nOf(this).commonClose() : l10nOf(this).commonBack());
  button->setObjectName(QStringLiteral("appBarBack"));
  connect(button, &QAbstractButton::clicked, this, [this] {
    // The way back is chosen at the click, since the page stack may have changed after the button
    // was built. The fallback comes first, then the router, then the nearest navigator; a router
    // that cannot pop does nothing and does not pass the request on to the navigator.
    if (!fallback_.isEmpty() && platform::router::Router::of(this)) {
      SafeNavigation::popOrGo(this, fallback_);
    } else if (auto* router = platform::router::Router::of(this)) {
      if (router->canPop()) router->maybePop();
    } else if (auto* n = navigatorOf(this); n && n->canPop()) {
      n->pop();
    }
  });
  autoBack_ = button;
  l->addWidget(button);
}

void FrostedAppBar::showEvent(QShowEvent* event) {
  // A bar made before its page joined the view tree took the default (light) colours; the theme
  // where it stands is known now.
  TextStyle{20, 700, 0, 0, AppColorsX::col(this).text}.applyTo(title_);
  // Needed here because navigatorOf() searches the parents, which a bar built before joining its
  // page did not have in the constructor.
  rebuildLeading();
  FrostedBackdrop::showEvent(event);
}

// The width is far larger than a page, so the bar asks for all the room there is; the height is
// the real request.
QSize FrostedAppBar::sizeHint() const { return {QWIDGETSIZE_MAX / 2, preferredHeight()}; }

void FrostedAppBar::paintEvent(QPaintEvent* event) {
  FrostedBackdrop::paintEvent(event);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(withOpacity(AppColorsX::col(this).border, 0.5), 0.5));
  // The 0.5 wide line is centred 0.25 above the bottom edge: at a height of 57 it lies at 56.75
  // and covers 56.5 to 57, within the pixel the layout leaves free.
  p.drawLine(QPointF(0, height() - 0.25), QPointF(width(), height() - 0.25));
}

}  // namespace dorv::core
