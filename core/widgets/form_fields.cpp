/*
 * Gives the text field, the text area and the drop-down one common look and wraps them with a
 * label and an error line. Each field's restyle goes through applyFieldLook, which builds the
 * sheet from the theme and the field's error flag; it runs on a theme change and when the flag
 * flips. DorvFormField drives that flag: setErrorText shows the message and passes the state on to
 * the field it holds. revealField is separate and scrolls a field into view.
 */
#include "core/widgets/form_fields.h"

#include "core/widgets/text_styles.h"
#include "platform/ui/scroll_view.h"

#include <QAbstractItemView>
#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "core/theme/app_theme.h"
#include "core/theme/theme_change.h"
#include "platform/ui/icon.h"

namespace dorv::core {

namespace {

constexpr int kRadius = 16;
constexpr int kPadX = 20;
constexpr int kPadY = 16;
constexpr int kTextPixels = 15;
constexpr int kErrorPixels = 12;
constexpr int kChevronBox = 44;  // the drop-down's chevron and the room around it

QString argb(const QColor& c) { return c.name(QColor::HexArgb); }

// One rule set for the three kinds; `selector` is the widget's class name.
QString fieldSheet(const AppTheme& t, const char* selector, bool error) {
  const AppColors& c = t.colors;
  // The resting border is 1 px, or 1.5 px in red on an error, and the focused one is 2 px;
  // heightForLines counts on the 1 and the 2.
  const QString border = error ? QStringLiteral("1.5px solid %1").arg(argb(QColor::fromRgba(kErrorRed)))
                               : QStringLiteral("1px solid %1").arg(argb(c.border));
  // The markers are filled in steps, each arg call taking the lowest ones left: the first fills %1
  // to %3, the four numbers %4 to %7 and the last call %8 and %9. A new marker must keep that
  // order.
  QString sheet = QStringLiteral(
                      "%1 { background: %2; border: %3; border-radius: %4px; padding: %5px %6px;"
                      " font-size: %7px; selection-background-color: %8; selection-color: white; }"
                      "%1:focus { border: 2px solid %9; }")
                      .arg(QLatin1String(selector), argb(c.card), border)
                      .arg(kRadius)
                      .arg(kPadY)
                      .arg(kPadX)
                      .arg(kTextPixels)
                      .arg(argb(QColor::fromRgba(kBrandBlue)),
                           argb(error ? QColor::fromRgba(kErrorRed) : QColor::fromRgba(kBrandBlue)));
  return sheet;
}

// The selector is the Qt base class, because a type selector in a style sheet also matches
// subclasses such as DorvTextField. The sheet sets no text colour; that comes from
// setFieldTextColours.
template <typename W>
void applyFieldLook(W* field, const char* selector, bool error) {
  const AppTheme theme = AppTheme::at(field);
  const QString sheet = fieldSheet(theme, selector, error);
  if (field->styleSheet() != sheet) field->setStyleSheet(sheet);
  setFieldTextColours(field, theme.colors.text, theme.colors.textMuted);
}

}  // namespace

DorvTextField::DorvTextField(QWidget* parent) : DorvTextField(QString(), parent) {}

DorvTextField::DorvTextField(const QString& text, QWidget* parent) : QLineEdit(text, parent) {
  onThemeChange(this, [this] { restyle(); });
}

void DorvTextField::setError(bool error) {
  // An unchanged flag returns early, so a form may report its state on each check without
  // restyling the field.
  if (error_ == error) return;
  error_ = error;
  restyle();
}

void DorvTextField::restyle() { applyFieldLook(this, "QLineEdit", error_); }

DorvTextArea::DorvTextArea(QWidget* parent) : QPlainTextEdit(parent) {
  onThemeChange(this, [this] { restyle(); });
}

void DorvTextArea::setError(bool error) {
  if (error_ == error) return;
  error_ = error;
  restyle();
}

// The length counts UTF-16 units, and zero or less means no limit. Text already in the area is cut
// at once, not only at the next edit.
void DorvTextArea::setMaxLength(int length) {
  const bool first = maxLength_ == 0;
  maxLength_ = std::max(0, length);
  if (first && maxLength_ > 0) connect(this, &QPlainTextEdit::textChanged, this, [this] { cutToMaxLength(); });
  cutToMaxLength();
}

void DorvTextArea::cutToMaxLength() {
  // Removing text emits textChanged, which leads back here; cutting_ stops that inner call.
  if (cutting_ || maxLength_ <= 0) return;
  const QString text = toPlainText();
  if (text.size() <= maxLength_) return;
  int keep = maxLength_;
  // A character outside the basic plane takes two units, and cutting between them would leave half
  // of it. Example: with a limit of 5 and an emoji in units 5 and 6, only 4 units are kept.
  if (text.at(keep - 1).isHighSurrogate()) --keep;
  cutting_ = true;
  QTextCursor cursor = textCursor();
  // The surplus is taken from the end of the text, wherever the new text went in.
  cursor.setPosition(keep);
  cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
  cursor.removeSelectedText();
  setTextCursor(cursor);
  cutting_ = false;
}

void DorvTextArea::restyle() { applyFieldLook(this, "QPlainTextEdit", error_); }

// The height that shows the given number of lines, with at least one. Example: 3 lines of 18 px
// with a document margin of 4 need 62 px; 34 px of border and padding and 2 px for the focused
// border make 98.
int DorvTextArea::heightForLines(int lines) {
  // Before the first show the style sheet may not be applied yet, and the font and the padding
  // would be measured without it.
  ensurePolished();
  // The style sheet's border and padding lie between the widget's edge and its contents; the
  // document keeps its own margin inside the viewport.
  const int chrome = height() - contentsRect().height();
  const int focusedBorder = 2;
  const double text = std::max(1, lines) * QFontMetricsF(document()->defaultFont()).lineSpacing();
  // The focused border is 1 px thicker on each side than the resting one; reserving that keeps the
  // last line whole when the area gets the focus.
  return chrome + 2 * (focusedBorder - 1) + int(std::ceil(2 * document()->documentMargin() + text));
}

DorvSelectField::DorvSelectField(QWidget* parent) : QComboBox(parent) {
  onThemeChange(this, [this] { restyle(); });
}

void DorvSelectField::setError(bool error) {
  if (error_ == error) return;
  error_ = error;
  restyle();
}

void DorvSelectField::restyle() {
  // This writes the sheet without the chevron rules, so they are appended afterwards. Being later,
  // their right padding of 44 px replaces the common 20 px.
  applyFieldLook(this, "QComboBox", error_);
  // Room on the right for the chevron, which paintEvent draws.
  const QString arrow = QStringLiteral(
                            "QComboBox { padding-right: %1px; }"
                            "QComboBox::drop-down { border: none; width: %1px; }"
                            "QComboBox::down-arrow { image: none; width: 0; height: 0; }")
                            .arg(kChevronBox);
  if (!styleSheet().endsWith(arrow)) setStyleSheet(styleSheet() + arrow);
  // The list that drops down: the card with the theme's text, the brand blue for the current row.
  const AppColors c = AppColorsX::col(this);
  const QString popup = QStringLiteral(
                            "QListView { background: %1; color: %2; border: 1px solid %3; outline: 0; }"
                            "QListView::item { padding: 8px 12px; }"
                            "QListView::item:selected { background: %4; color: white; }")
                            .arg(argb(c.card), argb(c.text), argb(c.border), argb(QColor::fromRgba(kBrandBlue)));
  // The list gets a sheet of its own, since the rules for the box do not describe its rows.
  if (view() && view()->styleSheet() != popup) view()->setStyleSheet(popup);
}

void DorvSelectField::paintEvent(QPaintEvent* event) {
  // The base class paints first, so the chevron lies on top and only one painter is active on the
  // widget at a time.
  QComboBox::paintEvent(event);
  QPainter painter(this);
  // The box ends 8 px before the right edge: in a field 200 px wide it runs from 156 to 192.
  const QRectF box(width() - kChevronBox, 0, kChevronBox - 8, height());
  platform::ui::Icon(QStringLiteral("expand_more"), 22, AppColorsX::col(this).textMuted).paint(painter, box);
}

// The field must not be null; it becomes a child of this widget and is deleted with it. Both
// labels start hidden and so take no room in the column until they have a text.
DorvFormField::DorvFormField(QWidget* field, QWidget* parent) : QWidget(parent), field_(field) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  label_ = new QLabel(this);
  label_->setTextFormat(Qt::PlainText);
  label_->setObjectName(QStringLiteral("formFieldLabel"));
  label_->setWordWrap(true);
  label_->hide();
  column->addWidget(label_);
  field_->setParent(this);
  column->addWidget(field_);
  error_ = new QLabel(this);
  error_->setTextFormat(Qt::PlainText);
  error_->setObjectName(QStringLiteral("formFieldError"));
  error_->setWordWrap(true);
  QFont f = error_->font();
  f.setPixelSize(kErrorPixels);
  error_->setFont(f);
  error_->hide();
  column->addWidget(error_);
  onThemeChange(this, [this] {
    const AppColors c = AppColorsX::col(this);
    QPalette lp = label_->palette();
    lp.setColor(QPalette::WindowText, c.text);
    label_->setPalette(lp);
    // The error red reads on the light card; on the dark page a lighter red keeps 4.5:1.
    QPalette ep = error_->palette();
    ep.setColor(QPalette::WindowText,
                AppColorsX::isDark(this) ? QColor::fromRgba(0xFFF87171) : QColor::fromRgba(0xFFB91C1C));
    error_->setPalette(ep);
  });
}

void DorvFormField::setLabel(const QString& label) {
  label_->setText(label);
  label_->setVisible(!label.isEmpty());
}

// No value and an empty string both clear the error.
void DorvFormField::setErrorText(const std::optional<QString>& error) {
  error_->setText(error.value_or(QString()));
  error_->setVisible(error.has_value() && !error->isEmpty());
  // isVisibleTo asks whether the label would show along with this widget, so the state is right
  // even before the form is on screen, where isVisible would be false.
  const bool inError = error_->isVisibleTo(this);
  // At most one of the three casts matches. A field of another type still gets the message below
  // it, just no red border.
  if (auto* f = qobject_cast<DorvTextField*>(field_)) f->setError(inError);
  if (auto* f = qobject_cast<DorvTextArea*>(field_)) f->setError(inError);
  if (auto* f = qobject_cast<DorvSelectField*>(field_)) f->setError(inError);
}

// Walks up from the parent and stops at the nearest ScrollView; scroll views further out are not
// moved. A null field, or one outside a ScrollView, changes nothing.
void revealField(QWidget* field) {
  for (QWidget* w = field ? field->parentWidget() : nullptr; w; w = w->parentWidget()) {
    if (auto* scroll = qobject_cast<platform::ui::ScrollView*>(w)) {
      // A quarter of the way down: clear of the frosted bar over the column's top.
      scroll->ensureVisible(field, 0.25);
      return;
    }
  }
}

}  // namespace dorv::core
