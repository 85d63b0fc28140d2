/*
 * Supplies small labelled rows and hand-painted controls. Functions such as label() and bullet()
 * return widgets without a parent, so the layout or view they are added to takes them over, while
 * the classes hold a little state and draw themselves in paintEvent. Where a size hint depends on
 * text or state, it counts the same paddings and icon widths that paintEvent uses, so the two have
 * to change together. StepChip and SaveIndicator receive their content through set(), which
 * refreshes both layout and drawing. Colours read in paintEvent follow the theme at the next
 * repaint, whereas a colour handed to label() stays as given.
 */
#include "features/generator/presentation/screens/template_editor_widgets.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QStyleOptionButton>

#include <algorithm>

#include "core/localization/app_localizations_x.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/theme_change.h"
#include "core/widgets/badges.h"
#include "core/widgets/buttons.h"
#include "core/widgets/form_fields.h"
#include "core/widgets/interaction.h"
#include "features/generator/presentation/generator_style.h"
#include "l10n/app_localizations.h"
#include "platform/ui/controls.h"
#include "platform/ui/icon.h"
#include "platform/ui/scroll_view.h"

namespace dorv::generator {

// A slider in the theme's colours (its inactive track the theme's border), now and after a change
// of theme.
void themeSlider(platform::ui::Slider* slider) {
  // The colours are looked up inside the lambda, not captured, so the same lambda gives the new
  // theme's colours when it runs again after a change.
  const auto apply = [slider] { slider->setColours(generatorControlColours(core::AppColorsX::col(slider))); };
  apply();
  core::onThemeChange(slider, apply);
}

void setTextColour(QWidget* w, QColor colour) {
  // Works on a copy of the palette so that the other roles keep their colours. Three roles are set
  // because Qt widgets differ in which one they draw text with: a label uses WindowText, an input
  // field Text, a button ButtonText.
  QPalette pal = w->palette();
  pal.setColor(QPalette::WindowText, colour);
  pal.setColor(QPalette::Text, colour);
  pal.setColor(QPalette::ButtonText, colour);
  w->setPalette(pal);
}

QLabel* label(const QString& name, const QString& text, int pixels, QFont::Weight weight, QColor colour) {
  auto* l = new QLabel(text);
  l->setObjectName(name);
  l->setFont(generatorFont(pixels, weight));
  l->setWordWrap(true);
  setTextColour(l, colour);
  return l;
}

// The hint style of the panels: 13 px, line height 1.35, the secondary text colour.
QLabel* hint(const QString& name, const QString& text, const core::AppColors& c) {
  QLabel* l = label(name, text, 13, QFont::Normal, c.textSecondary);
  // label() leaves Qt to detect rich text; plain text is forced here so that a "<" in a hint is
  // shown literally and not read as markup.
  l->setTextFormat(Qt::PlainText);
  return l;
}

QLabel* sizedIcon(const QString& icon, int size, QColor colour) {
  auto* l = new QLabel;
  l->setPixmap(platform::ui::Icon(icon, size, colour).pixmap(2));
  l->setFixedSize(size, size);
  // The label is fixed at `size` and scales the pixmap to fit, so the pixmap's own resolution
  // affects sharpness but not the room the icon takes.
  l->setScaledContents(true);
  return l;
}

// The unit shown at the right inside a number field.
void addSuffix(core::DorvTextField* field, const QString& suffix) {
  // The unit is a child of the field, so it lies over the field and is destroyed with it. Call
  // this once per field: a second call would widen the margin again and put its unit in the same
  // place.
  auto* unit = new QLabel(suffix, field);
  unit->setObjectName(QStringLiteral("tedNumberSuffix"));
  // Lets a click on the unit through to the field beneath, which then takes the focus as usual.
  unit->setAttribute(Qt::WA_TransparentForMouseEvents);
  unit->setFont(field->font());
  // In the theme's secondary text colour, also after a change of theme while it is shown.
  core::setThemedStyleSheet(unit, [](const core::AppTheme& t) {
    return QStringLiteral("color: %1; background: transparent;").arg(t.colors.textSecondary.name(QColor::HexArgb));
  });
  // The width is only right once font and text are set, and both the margin below and the position
  // in Pin depend on it. A unit 20 px wide adds 20 + 14 = 34 px to the right margin, so typed text
  // ends before the unit begins.
  unit->adjustSize();
  const int room = unit->width() + 14;
  QMargins margins = field->textMargins();
  margins.setRight(margins.right() + room);
  field->setTextMargins(margins);
  // Kept at the right edge, centred on the field's height, whatever size the dialog gives it.
  class Pin final : public QObject {
   public:
    // The field is the parent, so the filter lives exactly as long as the widget it watches and
    // nobody has to keep a pointer to it.
    Pin(QLabel* unit, QWidget* field) : QObject(field), unit_(unit) { field->installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
      if (event->type() == QEvent::Resize || event->type() == QEvent::Show) {
        // The cast holds because the filter is installed on the field alone. In a field of 200 x
        // 48 px, a unit of 20 x 16 px goes to x = 200 - 20 - 14 = 166 and y = (48 - 16) / 2 = 16.
        auto* field = static_cast<QWidget*>(watched);
        unit_->move(field->width() - unit_->width() - 14, (field->height() - unit_->height()) / 2);
      }
      // Returning false passes the event on; the field still has to handle its own resize and
      // show.
      return false;
    }

   private:
    QLabel* unit_;
  };
  new Pin(unit, field);
}

// A numbered instruction line: the number in white bold inside a small accent circle.
QWidget* bullet(const QString& number, const QString& text, const core::AppColors& c) {
  auto* row = new QWidget;
  row->setObjectName(QStringLiteral("tedBullet") + number);
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(10);
  QLabel* n = label(QStringLiteral("tedBulletNumber"), number, 12, QFont::Bold, Qt::white);
  n->setAlignment(Qt::AlignCenter);
  // The fixed 22 px square and the 11 px corner radius in the style sheet belong together: half
  // the side as radius makes the square a circle.
  n->setFixedSize(22, 22);
  n->setStyleSheet(
      QStringLiteral("background: %1; border-radius: 11px;").arg(QColor::fromRgba(kGeneratorAccent).name()));
  // Top alignment keeps the circle beside the first line when the text wraps; the text takes the
  // remaining width through its stretch of 1.
  h->addWidget(n, 0, Qt::AlignTop);
  h->addWidget(label(QStringLiteral("tedBulletText"), text, 14, QFont::Normal, c.text), 1);
  return row;
}

// A bold title with an info dot that explains it.
QWidget* titleWithInfo(const QString& name, const QString& title, const QString& help, const core::AppColors& c) {
  auto* row = new QWidget;
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(6);
  h->addWidget(label(name, title, 16, QFont::Bold, c.text), 1);
  auto* dot = new core::InfoDot(help, title);
  dot->setObjectName(name + QStringLiteral("Info"));
  h->addWidget(dot, 0, Qt::AlignTop);
  return row;
}

QWidget* scroller(QWidget* content) {
  auto* scroll = new platform::ui::ScrollView(Qt::Vertical);
  content->setAutoFillBackground(false);
  scroll->setWidget(content);
  return scroll;
}

FilledButton::FilledButton(const QString& name, const QString& text, const QString& icon, bool iconAfter,
                           QWidget* parent)
    : QAbstractButton(parent), icon_(icon), after_(iconAfter) {
  setObjectName(name);
  setText(text);
  setAccessibleName(text);
  setCursor(Qt::PointingHandCursor);
  setFont(generatorFont(15, QFont::DemiBold));
  // The height stays at the hint's 46 px, but a layout may squeeze the width down to the 80 px of
  // minimumSizeHint; paintEvent then cuts the label.
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void FilledButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QColor fill = QColor::fromRgba(kGeneratorAccent);
  if (!isEnabled()) fill = QColor(0x9A, 0xA4, 0xB2);
  p.setPen(Qt::NoPen);
  p.setBrush(isDown() ? fill.darker(115) : fill);
  const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
  p.drawRoundedRect(r, 14, 14);
  const int iconSize = icon_.isEmpty() ? 0 : 20;
  // 32 px are kept free for the sides and, with an icon, 26 more for the icon and its gap. At 200
  // px with an icon the label gets 142 px; the max keeps a very narrow button from asking for a
  // negative width.
  const int room = std::max(0, width() - 32 - (iconSize ? iconSize + 6 : 0));
  const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, room);
  const int tw = fontMetrics().horizontalAdvance(shown);
  // Icon, gap and shown text are centred as one group. With 100 px of text in a 200 px button,
  // total is 126 and x is 37: an icon before the label sits at 37 and the text at 63, an icon
  // after it sits at 143 and the text at 37.
  const double total = tw + (iconSize ? iconSize + 6 : 0);
  double x = (width() - total) / 2.0;
  const QColor fg = isEnabled() ? QColor(Qt::white) : QColor(0x2B, 0x30, 0x38);
  auto drawIcon = [&](double at) {
    if (iconSize) platform::ui::Icon(icon_, iconSize, fg).paint(p, QRectF(at, (height() - iconSize) / 2.0, 20, 20));
  };
  if (!after_ && iconSize) {
    drawIcon(x);
    x += iconSize + 6;
  }
  p.setPen(fg);
  p.setFont(font());
  // The text box is 2 px wider than the measured text so that rounding doesn't clip the last
  // glyph.
  p.drawText(QRectF(x, 0, tw + 2, height()), Qt::AlignVCenter | Qt::AlignLeft, shown);
  if (after_ && iconSize) drawIcon(x + tw + 6);
  if (hasFocus()) core::paintFilledFocusRing(p, r, 14, fg);
}

TextButton::TextButton(const QString& name, const QString& text, const QString& icon, QWidget* parent)
    : QAbstractButton(parent), icon_(icon) {
  setObjectName(name);
  setText(text);
  setAccessibleName(text);
  setCursor(Qt::PointingHandCursor);
  setFont(generatorFont(15, QFont::DemiBold));
}

void TextButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // Read at each paint, so a repaint after a change of theme needs no stored colour to be updated.
  const QColor fg = core::AppColorsX::col(this).accent;
  platform::ui::Icon(icon_, 20, fg).paint(p, QRectF(6, (height() - 20) / 2.0, 20, 20));
  p.setPen(fg);
  p.setFont(font());
  // The text starts at 30, 4 px after the icon's right edge at 26. It isn't shortened here, so the
  // button needs the width its sizeHint asks for.
  p.drawText(QRectF(30, 0, width() - 30, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
  if (hasFocus()) platform::ui::paintFocusRing(p, QRectF(rect()).adjusted(1, 1, -1, -1), 10, fg);
}

StepChip::StepChip(int index, QWidget* parent) : QAbstractButton(parent), index_(index) {
  setObjectName(QStringLiteral("tedStepChip_%1").arg(index));
  setCursor(Qt::PointingHandCursor);
  setFont(generatorFont(13, QFont::Medium));
}

// The weight is changed before updateGeometry() because sizeHint measures with the current font,
// and bold text is wider. update() is needed as well, since a change of state can alter the
// colours without altering the size.
void StepChip::set(const QString& text, bool selected, bool done) {
  setText(text);
  setAccessibleName(text);
  selected_ = selected;
  done_ = done;
  QFont f = font();
  f.setWeight(selected ? QFont::Bold : QFont::Medium);
  setFont(f);
  updateGeometry();
  update();
}

QSize StepChip::sizeHint() const {
  // 14 px on either side of the text, plus 22 for the check mark. Text of 60 px gives 88, or 110
  // when done and not selected. The condition must match the one in paintEvent, or the text would
  // lose its room.
  return {fontMetrics().horizontalAdvance(text()) + 28 + (done_ && !selected_ ? 22 : 0), 34};
}

void StepChip::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const core::AppColors c = core::AppColorsX::col(this);
  // Half a pixel of inset puts the centre of the 1 px border on a pixel's middle, so the line
  // stays sharp and inside the widget.
  const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  if (selected_) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(kGeneratorAccent));
  } else {
    p.setPen(QPen(c.border, 1));
    p.setBrush(c.card);
  }
  p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
  double x = 14;
  // A selected chip shows no check even when done, since its accent fill already marks it; the
  // text then starts at 14 instead of 34.
  if (done_ && !selected_) {
    platform::ui::Icon(QStringLiteral("check_circle"), 18, QColor::fromRgba(kTemplateDone))
        .paint(p, QRectF(x - 2, (height() - 18) / 2.0, 18, 18));
    x += 20;
  }
  p.setPen(selected_ ? QColor(Qt::white) : c.text);
  p.setFont(font());
  p.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
  if (hasFocus()) platform::ui::paintFocusRing(p, r, r.height() / 2, c.accent);
}

SaveIndicator::SaveIndicator(QWidget* parent) : QAbstractButton(parent) {
  setObjectName(QStringLiteral("tedSaveIndicator"));
  setFont(generatorFont(13, QFont::DemiBold));
  // Hidden from the start to agree with the initial idle state, as set() may not be called until
  // later.
  hide();
}

// Waiting to save and saving look the same to the user. The button emits clicked in whatever state
// it is visible, so a handler that acts on an error has to check state() itself; only the cursor
// sets the error apart as something to click.
void SaveIndicator::set(TemplateSaveState state, const l10n::AppLocalizations& l) {
  state_ = state;
  switch (state) {
    case TemplateSaveState::idle:
      setText({});
      break;
    case TemplateSaveState::pending:
    case TemplateSaveState::saving:
      setText(l.commonSaving());
      break;
    case TemplateSaveState::saved:
      setText(l.commonSaved());
      break;
    case TemplateSaveState::error:
      setText(l.tedNotSaved());
      break;
  }
  setAccessibleName(text());
  setCursor(state == TemplateSaveState::error ? Qt::PointingHandCursor : Qt::ArrowCursor);
  setVisible(state != TemplateSaveState::idle);
  updateGeometry();
  update();
}

void SaveIndicator::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QColor colour = core::AppColorsX::col(this).textSecondary;
  // The upload cloud in the secondary colour is the default and serves both pending and saving;
  // the branches below replace it for the two outcomes.
  QString icon = QStringLiteral("cloud_upload");
  if (state_ == TemplateSaveState::saved) {
    colour = QColor::fromRgba(kTemplateDone);
    icon = QStringLiteral("cloud_done");
  } else if (state_ == TemplateSaveState::error) {
    colour = QColor::fromRgba(core::kErrorRed);
    icon = QStringLiteral("cloud_off");
  }
  platform::ui::Icon(icon, 18, colour).paint(p, QRectF(4, (height() - 18) / 2.0, 18, 18));
  p.setPen(colour);
  p.setFont(font());
  p.drawText(QRectF(28, 0, width() - 28, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

void ThemedCheckBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const core::AppColors c = core::AppColorsX::col(this);
  // The style supplies the rectangles of box and label, so drawing stays in line with the size and
  // click area that QCheckBox works out; only the painting is replaced.
  QStyleOptionButton option;
  initStyleOption(&option);
  const QRectF box =
      QRectF(style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, this)).adjusted(1, 1, -1, -1);
  const QRect text = style()->subElementRect(QStyle::SE_CheckBoxContents, &option, this);
  QColor ink = c.text;
  if (!isEnabled()) ink.setAlphaF(0.6);
  if (isChecked()) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(kGeneratorAccent));
    p.drawRoundedRect(box, 3, 3);
    platform::ui::Icon(QStringLiteral("check"), int(box.width()), Qt::white).paint(p, box);
  } else {
    p.setPen(QPen(ink, 2));
    p.setBrush(Qt::NoBrush);
    // A 2 px pen reaches 1 px to either side of its path, so the path is drawn 1 px further in.
    // The outline then ends where the filled box does, and the box doesn't seem to change size
    // when ticked.
    p.drawRoundedRect(box.adjusted(1, 1, -1, -1), 3, 3);
  }
  p.setPen(ink);
  p.setFont(font());
  p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, this->text());
  if (hasFocus()) platform::ui::paintFocusRing(p, box.adjusted(-2, -2, 2, 2), 4, c.accent);
}

TemplateDotSizeButton::TemplateDotSizeButton(int sizeIndex, bool selected, QWidget* parent)
    : QAbstractButton(parent), size_(sizeIndex), selected_(selected) {
  setObjectName(QStringLiteral("tedDotSize%1").arg(sizeIndex));
  setFixedSize(38, 38);
  setCursor(Qt::PointingHandCursor);
  setCheckable(false);
  // Spoken names count from 1: index 0 is read as "1". The selection is fixed at construction, so
  // showing another choice takes a new button.
  setAccessibleName(QString::number(sizeIndex + 1));
}

void TemplateDotSizeButton::paintEvent(QPaintEvent*) {
  static constexpr double kDiameters[] = {8, 14, 22};
  const core::AppColors c = core::AppColorsX::col(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
  if (selected_) {
    QColor tint = c.accent;
    tint.setAlphaF(0.14f);
    p.setBrush(tint);
    p.setPen(QPen(c.accent, 2));
  } else {
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(c.divider, 1));
  }
  p.drawEllipse(box);
  // Clamping keeps the table lookup in range: an index of 5 draws the 22 px circle, a negative one
  // the 8 px circle.
  const double d = kDiameters[std::clamp(size_, 0, 2)];
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(c.accent, 2));
  // The box runs from 1 to 37, so its centre is 19; a 14 px circle spans 12 to 26.
  p.drawEllipse(QRectF(box.center().x() - d / 2, box.center().y() - d / 2, d, d));
}

TappableValue::TappableValue(std::function<void()> tap, QWidget* parent) : QLabel(parent), tap_(std::move(tap)) {
  setWordWrap(false);
  setTextFormat(Qt::PlainText);
  // Without an action the label takes no focus and shows no hand, and the handlers below pass its
  // events to QLabel.
  if (tap_) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
  }
}

void TappableValue::mousePressEvent(QMouseEvent* e) {
  if (tap_ && e->button() == Qt::LeftButton) {
    pressed_ = true;
    e->accept();
    return;
  }
  QLabel::mousePressEvent(e);
}

void TappableValue::mouseReleaseEvent(QMouseEvent* e) {
  // Counts as a click only if the left button went down here and comes up inside the label;
  // pressing, dragging out and letting go does nothing.
  const bool click = pressed_ && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint());
  // Cleared before the action runs, so an action that opens a dialog with its own event loop finds
  // no press left over.
  pressed_ = false;
  if (click && tap_) {
    e->accept();
    tap_();
    return;
  }
  QLabel::mouseReleaseEvent(e);
}

void TappableValue::keyPressEvent(QKeyEvent* e) {
  if (tap_ && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space)) {
    e->accept();
    tap_();
    return;
  }
  QLabel::keyPressEvent(e);
}

void TappableValue::paintEvent(QPaintEvent* e) {
  // QLabel draws the text first and the ring goes on top, since it would otherwise lie beneath.
  QLabel::paintEvent(e);
  if (!hasFocus()) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  platform::ui::paintFocusRing(p, QRectF(rect()).adjusted(1, 1, -1, -1), 8, core::AppColorsX::col(this).accent);
}

void PanelSheet::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const core::AppColors c = core::AppColorsX::col(this);
  QPainterPath path;
  const QRectF r(rect());
  // Runs up the left side, across the top and down the right. Each top corner is a curve that
  // starts 20 px before the corner and uses the corner itself as control point; the bottom corners
  // stay square. Outside the path nothing is painted, so what lies behind shows at the rounded
  // corners.
  path.moveTo(r.bottomLeft());
  path.lineTo(r.left(), r.top() + 20);
  path.quadTo(r.topLeft(), QPointF(r.left() + 20, r.top()));
  path.lineTo(r.right() - 20, r.top());
  path.quadTo(r.topRight(), QPointF(r.right(), r.top() + 20));
  path.lineTo(r.bottomRight());
  path.closeSubpath();
  p.fillPath(path, c.card);
  p.setPen(QPen(c.divider, 1));
  p.drawPath(path);
}

}  // namespace dorv::generator
