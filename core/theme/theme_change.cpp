/*
 * Brings Qt's stock widgets into the theme through hooks that run again on each theme signal, a
 * palette built from the theme's colours and a Fusion-based style for what a palette cannot
 * express. ThemeTransition::apply provides the theme to the host's scope, calls applyToolkitLook
 * and then AppTheme::setCurrent, whose signal wakes the hooks, so they already find the new theme
 * at their widget. A blend repeats this on each animation step, so equal palettes and style sheets
 * are skipped. The style stores no theme colours; it looks them up while painting.
 */
#include "core/theme/theme_change.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QToolTip>
#include <QWidget>

#include "core/theme/app_theme.h"

#include <algorithm>

namespace dorv::core {

// A null owner or an empty function is ignored. Each call adds another connection and none is
// replaced, so call it once when the widget is built, not from code that runs repeatedly.
void onThemeChange(QWidget* owner, std::function<void()> apply) {
  if (!owner || !apply) return;
  apply();
  // With the owner as context object, Qt drops the connection when the owner is destroyed. The
  // move has to follow the direct call above, since a moved-from function may be empty.
  QObject::connect(&ThemeSignals::instance(), &ThemeSignals::themeChanged, owner, std::move(apply));
}

void setThemedStyleSheet(QWidget* widget, std::function<QString(const AppTheme&)> sheet) {
  if (!widget || !sheet) return;
  onThemeChange(widget, [widget, sheet = std::move(sheet)] {
    // Looked up at the widget on each run, so a theme handed down to its part of the tree wins
    // over the process-wide one.
    const QString next = sheet(AppTheme::at(widget));
    // Setting a style sheet makes Qt parse it and polish the widget again, so an unchanged text is
    // skipped.
    if (widget->styleSheet() != next) widget->setStyleSheet(next);
  });
}

namespace {

QPalette paletteFor(const AppTheme& theme) {
  const AppColors& c = theme.colors;
  const QColor brand = QColor::fromRgba(kBrandBlue);
  QPalette p;
  // The three groups start out equal; the overrides for Disabled must stay after this loop, or it
  // would overwrite them.
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    p.setColor(group, QPalette::Window, c.background);
    p.setColor(group, QPalette::WindowText, c.text);
    p.setColor(group, QPalette::Base, c.card);
    p.setColor(group, QPalette::AlternateBase, c.background);
    p.setColor(group, QPalette::Text, c.text);
    p.setColor(group, QPalette::PlaceholderText, c.textMuted);
    p.setColor(group, QPalette::Button, c.card);
    p.setColor(group, QPalette::ButtonText, c.text);
    p.setColor(group, QPalette::BrightText, Qt::white);
    p.setColor(group, QPalette::Highlight, brand);
    p.setColor(group, QPalette::HighlightedText, Qt::white);
    p.setColor(group, QPalette::ToolTipBase, theme.dark ? QColor::fromRgba(kSnackDarkFill) : c.card);
    p.setColor(group, QPalette::ToolTipText, theme.dark ? QColor(Qt::white) : c.text);
    p.setColor(group, QPalette::Link, c.accent);
    p.setColor(group, QPalette::LinkVisited, c.accent);
    // Fusion draws bevels, frames, scroll-bar grooves and handles from these.
    p.setColor(group, QPalette::Light, theme.dark ? c.card.lighter(130) : QColor(Qt::white));
    p.setColor(group, QPalette::Midlight, theme.dark ? c.card.lighter(115) : c.background);
    p.setColor(group, QPalette::Mid, c.border);
    p.setColor(group, QPalette::Dark, theme.dark ? c.border.lighter(140) : c.border.darker(130));
    p.setColor(group, QPalette::Shadow, theme.dark ? QColor(0, 0, 0) : c.textMuted);
  }
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    p.setColor(QPalette::Disabled, role, c.textMuted);
  // drawPrimitive takes its accent from Highlight, so a ticked box drawn with the disabled palette
  // gets the border colour too.
  p.setColor(QPalette::Disabled, QPalette::Highlight, c.border);
  return p;
}

// Fusion, with check boxes, radio rings and a focus frame of its own: Fusion outlines them in the window colour
// made darker, which all but vanishes on the dark theme's cards and reads faintly on the light
// ones. Their ring is the theme's muted text colour, which stands out from the page and the cards.
class DorvToolkitStyle final : public QProxyStyle {
 public:
  DorvToolkitStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

  // Scroll bars in the theme: no groove and no arrows, a rounded handle in the muted text colour
  // (stronger while pressed), as thin as the pages' own scroll views draw theirs.
  void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                          const QWidget* widget) const override {
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    if (control != CC_ScrollBar || !bar) {
      QProxyStyle::drawComplexControl(control, option, painter, widget);
      return;
    }
    const AppColors c = AppTheme::at(widget).colors;
    QRectF handle = subControlRect(CC_ScrollBar, bar, SC_ScrollBarSlider, widget);
    if (handle.isEmpty()) return;
    // The handle loses 3 pixels on each long side and 2 at each end: a 10-pixel bar keeps a
    // 4-pixel handle with a corner radius of 2.
    handle = bar->orientation == Qt::Vertical ? handle.adjusted(3, 2, -3, -2) : handle.adjusted(2, 3, -2, -3);
    QColor fill = c.textMuted;
    fill.setAlphaF((bar->activeSubControls & SC_ScrollBarSlider) && (bar->state & State_Sunken) ? 0.75 : 0.45);
    const double radius = std::min(handle.width(), handle.height()) / 2;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(fill);
    painter->drawRoundedRect(handle, radius, radius);
    painter->restore();
  }

  int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
    if (metric == PM_ScrollBarExtent) return 10;
    return QProxyStyle::pixelMetric(metric, option, widget);
  }

  QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                       const QWidget* widget) const override {
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    if (control != CC_ScrollBar || !bar) return QProxyStyle::subControlRect(control, option, sub, widget);
    // No arrow buttons: the groove is the whole bar.
    const QRect whole = bar->rect;
    const bool vertical = bar->orientation == Qt::Vertical;
    const int length = vertical ? whole.height() : whole.width();
    const int range = bar->maximum - bar->minimum;
    // The handle's share of the bar is the page's share of the content: 200 pixels, range 300 and
    // page 100 give 100 * 200 / 400 = 50. Smaller results are raised to 24, and std::min keeps
    // that lower bound from exceeding the upper one on a bar shorter than 24. Without a range the
    // handle fills the bar, which also rules out a division by zero.
    const int handleLength = range <= 0 ? length
                                        : std::clamp(int(double(bar->pageStep) * length / (range + bar->pageStep)),
                                                     std::min(length, 24), length);
    // The handle travels over the length it leaves free: in the same example position 150 of 300
    // starts it at 75 of 150 pixels.
    const int start = sliderPositionFromValue(bar->minimum, bar->maximum, bar->sliderPosition, length - handleLength,
                                              bar->upsideDown);
    const QRect handle = vertical ? QRect(whole.left(), whole.top() + start, whole.width(), handleLength)
                                  : QRect(whole.left() + start, whole.top(), handleLength, whole.height());
    switch (sub) {
      case SC_ScrollBarSlider:
        return handle;
      case SC_ScrollBarGroove:
        return whole;
      case SC_ScrollBarSubPage:
        return vertical ? QRect(whole.left(), whole.top(), whole.width(), start)
                        : QRect(whole.left(), whole.top(), start, whole.height());
      // QRect::bottom() and right() are the last pixel inside, hence the + 1. In the example the
      // handle covers 75 to 124 and this area 125 to 199, so the areas meet without gap or
      // overlap.
      case SC_ScrollBarAddPage:
        return vertical ? QRect(whole.left(), handle.bottom() + 1, whole.width(), whole.bottom() - handle.bottom())
                        : QRect(handle.right() + 1, whole.top(), whole.right() - handle.right(), whole.height());
      default:
        return {};
    }
  }

  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
    if (element == PE_FrameFocusRect) {
      // Fusion's focus frame is a faint line in a shade of the window colour; the application's is
      // a 2-pixel ring in the accent, which stands out from the page and the cards at 3:1.
      painter->save();
      painter->setRenderHint(QPainter::Antialiasing);
      // The pen is centred on its path, so the 1-pixel inset below keeps the 2-pixel ring inside
      // the rectangle.
      painter->setPen(QPen(option->palette.color(QPalette::Highlight), 2));
      painter->setBrush(Qt::NoBrush);
      painter->drawRoundedRect(QRectF(option->rect).adjusted(1, 1, -1, -1), 4, 4);
      painter->restore();
      return;
    }
    if (element != PE_IndicatorCheckBox && element != PE_IndicatorRadioButton) {
      QProxyStyle::drawPrimitive(element, option, painter, widget);
      return;
    }
    const AppColors c = AppTheme::at(widget).colors;
    const bool enabled = option->state & State_Enabled;
    const bool on = option->state & (State_On | State_NoChange);
    const QColor accent = option->palette.color(QPalette::Highlight);
    QColor ring = on ? accent : c.textMuted;
    if (!enabled) ring.setAlphaF(0.5);
    const QRectF box = QRectF(option->rect).adjusted(1, 1, -1, -1);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(ring, 1.6));
    if (element == PE_IndicatorRadioButton) {
      const double side = std::min(box.width(), box.height());
      // A centred square keeps the ring round in an oblong rectangle. A 16-pixel indicator gives a
      // 14-pixel circle and a dot of radius 14 * 0.27 = 3.78.
      const QRectF circle(box.center() - QPointF(side / 2, side / 2), QSizeF(side, side));
      painter->setBrush(c.card);
      painter->drawEllipse(circle);
      if (on) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(ring);
        painter->drawEllipse(circle.center(), side * 0.27, side * 0.27);
      }
    } else {
      painter->setBrush(on ? ring : c.card);
      painter->drawRoundedRect(box, 2.5, 2.5);
      painter->setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      painter->setBrush(Qt::NoBrush);
      // Tested before `on`, which is also true for a partly checked box; in the other order it
      // would get a tick instead of the bar.
      if (option->state & State_NoChange) {
        painter->drawLine(QPointF(box.left() + box.width() * 0.25, box.center().y()),
                          QPointF(box.right() - box.width() * 0.25, box.center().y()));
      } else if (on) {
        QPainterPath tick;
        tick.moveTo(box.left() + box.width() * 0.22, box.top() + box.height() * 0.52);
        tick.lineTo(box.left() + box.width() * 0.42, box.top() + box.height() * 0.72);
        tick.lineTo(box.left() + box.width() * 0.78, box.top() + box.height() * 0.30);
        painter->drawPath(tick);
      }
    }
    painter->restore();
  }
};

}  // namespace

void applyToolkitLook(const AppTheme& theme) {
  if (!qApp) return;
  // Fusion draws every control from the palette on every platform; the native styles of some
  // platforms keep their own light colours.
  if (!dynamic_cast<DorvToolkitStyle*>(QApplication::style())) QApplication::setStyle(new DorvToolkitStyle);
  const QPalette palette = paletteFor(theme);
  if (QApplication::palette() != palette) QApplication::setPalette(palette);
  // Tool tips have a palette of their own, so it is set separately.
  QToolTip::setPalette(palette);
}

}  // namespace dorv::core
