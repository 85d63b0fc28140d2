/*
 * Draws the navigation entries and gives them their keyboard, pointer and accessibility behaviour.
 * The base class holds the destination, colours and lit state, and its setters repaint only on a
 * real change. Both subclasses pass a lit amount from 0 to 1 to paintContent, which does the
 * drawing they share. NavItem animates that amount, while RailItem adds a ripple on top and takes
 * its height from its label. All label layouts go through one cache shared by the items.
 */
#include "features/home/presentation/internal/nav_items.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QHash>
#include <QPainterPath>
#include <QtMath>

#include "features/home/presentation/app_nav_icon.h"
#include "platform/ui/animation_driver.h"
#include "platform/ui/icon.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_settings.h"

namespace dorv::home {

namespace {
constexpr int kIconSize = 24;
constexpr int kLabelPixels = 11;
constexpr int kLabelGap = 4;
constexpr double kRadius = 14;
constexpr int kUsualWidth = 76;  // a rail item in the usual 92-pixel rail

int labelLayouts = 0;

// A label laid out in lines at a width, as platform::ui::elideLines does it. Layouts ask the rail's
// items for their height at a width many times over and every paint lays the label out again, each
// a shaping of the text: the answers are kept, by label, font, width and line limit.
QString laidOutLabel(const QString& label, const QFont& font, int width, int maxLines) {
  // Shared by all items and not locked, so it relies on being used from the GUI thread only.
  static QHash<QString, QString> laid;
  QString key = font.key();
  key += QLatin1Char('\x1f') + font.families().join(QLatin1Char(',')) + QLatin1Char('\x1f') + QString::number(width) +
         QLatin1Char('\x1f') + QString::number(maxLines) + QLatin1Char('\x1f') + label;
  if (const auto found = laid.constFind(key); found != laid.cend()) return found.value();
  // Labels of a few languages, sizes and widths; a bound keeps a long session's from piling up.
  if (laid.size() >= 4096) laid.clear();
  // Counts only the misses, so a caller can tell whether a repaint or a relayout reused the stored
  // lines.
  ++labelLayouts;
  return laid.insert(key, platform::ui::elideLines(label, font, width, maxLines)).value();
}

// Moves each channel, alpha included, in a straight line from a to b: t = 0 gives a, t = 1 gives
// b, and a red of 0.2 towards 0.6 at t = 0.25 gives 0.3.
QColor mix(const QColor& a, const QColor& b, double t) {
  return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
                          a.blueF() + (b.blueF() - a.blueF()) * t, a.alphaF() + (b.alphaF() - a.alphaF()) * t);
}
}  // namespace

namespace {

// One button node per item: a checkable button would read as a check box, and the lit item is the
// selected one, not a checked one.
class NavEntryAccessible final : public QAccessibleWidget {
 public:
  explicit NavEntryAccessible(NavEntryButton* button) : QAccessibleWidget(button, QAccessible::Button) {}
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name) return widget()->accessibleName();
    return QAccessibleWidget::text(t);
  }
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.selectable = true;
    // The cast holds because the constructor accepts nothing but a NavEntryButton.
    s.selected = static_cast<const NavEntryButton*>(widget())->isLit();
    return s;
  }
  QStringList actionNames() const override { return {pressAction()}; }
  void doAction(const QString& name) override {
    // Goes through click(), so a press by assistive technology emits the same clicked signal as
    // the mouse or the keyboard.
    if (name == pressAction()) static_cast<NavEntryButton*>(widget())->click();
  }
};

QAccessibleInterface* navEntryAccessible(const QString&, QObject* object) {
  // Null for any other object leaves it to the other accessibility factories.
  if (auto* button = qobject_cast<NavEntryButton*>(object)) return new NavEntryAccessible(button);
  return nullptr;
}

}  // namespace

NavEntryButton::NavEntryButton(AppNavDestination destination, int maxLines, QWidget* parent)
    : QAbstractButton(parent), destination_(std::move(destination)), maxLines_(maxLines) {
  // The factory is global to the process, so the static installs it with the first item and later
  // items skip it.
  static const bool factoryInstalled = [] {
    QAccessible::installFactory(navEntryAccessible);
    return true;
  }();
  (void)factoryInstalled;
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  setAccessibleName(semanticLabel(destination_));
}

void NavEntryButton::setDestination(const AppNavDestination& destination) {
  if (destination == destination_) return;
  destination_ = destination;
  setAccessibleName(semanticLabel(destination_));
  updateGeometry();
  update();
}

void NavEntryButton::setLit(bool lit) {
  if (lit == lit_) return;
  lit_ = lit;
  // Called after lit_ has changed: an override sees the new state and must work out the old one
  // from it.
  litChanged();
  if (QAccessible::isActive()) {
    QAccessible::State changed;
    changed.selected = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
  }
  update();
}

void NavEntryButton::setColors(const core::AppColors& colors) {
  if (colors == colors_) return;
  colors_ = colors;
  update();
}

QFont NavEntryButton::labelFont() const {
  QFont font = this->font();
  font.setPixelSize(qRound(platform::ui::UiSettings::instance().scaled(kLabelPixels)));
  font.setWeight(lit_ ? QFont::DemiBold : QFont::Medium);
  return font;
}

QString NavEntryButton::shownLabel() const {
  return laidOutLabel(destination_.label, labelFont(), std::max(1, width() - 8), maxLines_);
}

// Centres icon and label as one block. In a box 60 high with one line of 14, the content is 24 + 4
// + 4 + 14 = 46, so it starts 7 below the top and the label 32 below that, at 39. The label is
// laid out at the box width less 8, the same width heightForWidth uses, so the measured and
// painted line counts agree.
void NavEntryButton::paintContent(QPainter& painter, const QRect& box, double lit) {
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF background = QRectF(box).adjusted(4, 4, -4, -4);
  if (lit > 0) {
    QColor tint = colors_.accent;
    tint.setAlphaF(0.12 * lit);
    QPainterPath path;
    path.addRoundedRect(background, kRadius, kRadius);
    painter.fillPath(path, tint);
  }
  const QColor colour = mix(colors_.textMuted, colors_.accent, lit);
  const QFont font = labelFont();
  const QString label = laidOutLabel(destination_.label, font, std::max(1, box.width() - 8), maxLines_);
  const QFontMetrics metrics(font);
  const int lines = std::max(1, static_cast<int>(label.count(QLatin1Char('\n'))) + 1);
  const int contentHeight = kIconSize + 4 + kLabelGap + lines * metrics.height();
  const int top = box.top() + (box.height() - contentHeight) / 2;
  AppNavIcon::paint(painter, QRectF(box.left(), top, box.width(), kIconSize + 4), destination_, colour, kIconSize);
  painter.setFont(font);
  painter.setPen(colour);
  painter.drawText(QRect(box.left() + 4, top + kIconSize + 4 + kLabelGap, box.width() - 8, lines * metrics.height()),
                   Qt::AlignHCenter | Qt::AlignTop, label);
  // The ring shows only for focus that came by Tab, Backtab or a shortcut; focus from a mouse
  // press leaves keyboardFocus_ false.
  if (keyboardFocus_ && hasFocus()) platform::ui::paintFocusRing(painter, background, kRadius, colors_.accent);
}

void NavEntryButton::keyPressEvent(QKeyEvent* event) {
  if (platform::ui::isActivationKey(event)) {
    click();
    event->accept();
    return;
  }
  QAbstractButton::keyPressEvent(event);
}

void NavEntryButton::focusInEvent(QFocusEvent* event) {
  const auto reason = event->reason();
  keyboardFocus_ =
      reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
  QAbstractButton::focusInEvent(event);
  update();
}

void NavEntryButton::focusOutEvent(QFocusEvent* event) {
  keyboardFocus_ = false;
  QAbstractButton::focusOutEvent(event);
  update();
}

int navLabelLayouts() { return labelLayouts; }

// ----- NavItem -----

NavItem::NavItem(AppNavDestination destination, QWidget* parent)
    : NavEntryButton(std::move(destination), 1, parent), selection_(new platform::ui::Animation(this)) {
  setObjectName(QStringLiteral("navItem"));
  connect(selection_, &platform::ui::Animation::valueChanged, this, qOverload<>(&QWidget::update));
}

QSize NavItem::sizeHint() const { return {72, 60}; }
QSize NavItem::minimumSizeHint() const { return {40, 60}; }

// At rest the animation's value is not consulted, so an item that never changed still shows its
// true state.
double NavItem::litAmount() const { return selection_->isRunning() ? selection_->value() : (lit_ ? 1.0 : 0.0); }

void NavItem::litChanged() {
  // A change in mid-animation continues from the value on screen: unlit at 0.6, the item fades
  // from 0.6 to 0 without a jump. Otherwise it starts from the opposite of lit_, which already
  // holds the new state.
  const double from = selection_->isRunning() ? selection_->value() : (lit_ ? 0.0 : 1.0);
  selection_->start(from, lit_ ? 1.0 : 0.0, 200, QEasingCurve::OutCubic);
}

void NavItem::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintContent(painter, rect(), litAmount());
}

// ----- RailItem -----

RailItem::RailItem(AppNavDestination destination, QWidget* parent)
    : NavEntryButton(std::move(destination), 2, parent), ripple_(new platform::ui::Animation(this)) {
  setObjectName(QStringLiteral("railItem"));
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  connect(ripple_, &platform::ui::Animation::valueChanged, this, qOverload<>(&QWidget::update));
  // The last value change may come while the animation still counts as running; this repaint, with
  // the ripple stopped, clears its remains.
  connect(ripple_, &platform::ui::Animation::finished, this, qOverload<>(&QWidget::update));
}

int RailItem::heightForWidth(int width) const {
  const QFont font = labelFont();
  const QString label = laidOutLabel(destination_.label, font, std::max(1, width - 8), maxLines_);
  const int lines = std::max(1, static_cast<int>(label.count(QLatin1Char('\n'))) + 1);
  // The fixed parts add up to 52, so a line height of 14 gives 66 for one line and 80 for two. The
  // 4 after the icon and the label gap must match those in paintContent.
  return 8 + kIconSize + 4 + kLabelGap + lines * QFontMetrics(font).height() + 12;
}

QSize RailItem::sizeHint() const { return {kUsualWidth, heightForWidth(kUsualWidth)}; }

int RailItem::widthForWholeLabel() const {
  QFont font = labelFont();
  font.setWeight(QFont::DemiBold);  // the lit item's, the wider
  // Collapses runs of whitespace to single spaces, so that the comparison in fits can rejoin the
  // lines with one space each.
  const QString whole = destination_.label.simplified();
  const auto fits = [&](int width) {
    const QString laid = laidOutLabel(whole, font, width - 8, 0);
    // A width fits when there are few enough breaks (one at most for two lines) and the rejoined
    // lines equal the label. "Spray\nwall" passes for "Spray wall"; an ellipsis or a break inside
    // a word makes the texts differ.
    return laid.count(QLatin1Char('\n')) < maxLines_ &&
           QString(laid).replace(QLatin1Char('\n'), QLatin1Char(' ')) == whole;
  };
  // Grows in steps of two pixels; a label that never fits stops at three times the usual width.
  int width = kUsualWidth;
  while (width < 3 * kUsualWidth && !fits(width)) width += 2;
  return width;
}

void RailItem::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    // Stored before the animation starts, so that its first repaint already draws around the new
    // point.
    rippleCentre_ = event->position().toPoint();
    ripple_->start(0.0, 1.0, 350, QEasingCurve::OutCubic);
  }
  NavEntryButton::mousePressEvent(event);
}

void RailItem::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintContent(painter, rect(), litAmount());
  if (ripple_->isRunning()) {
    const QRectF clip = QRectF(rect()).adjusted(4, 4, -4, -4);
    QPainterPath path;
    path.addRoundedRect(clip, kRadius, kRadius);
    painter.setClipPath(path);
    const double t = ripple_->value();
    // The item's diagonal is the greatest distance from a press to a corner, so the full circle
    // covers the item from any point. At 60 by 80 it ends at radius 100; halfway, at t = 0.5, the
    // radius is 50 and the ink's opacity 0.08.
    const double radius = std::hypot(width(), height()) * t;
    QColor ink = colors_.accent;
    ink.setAlphaF(0.16 * (1.0 - t));
    painter.setPen(Qt::NoPen);
    painter.setBrush(ink);
    painter.drawEllipse(QPointF(rippleCentre_), radius, radius);
  }
}

}  // namespace dorv::home
