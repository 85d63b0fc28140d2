/*
 * Creates the labels and buttons of the application and keeps their text, colours and fonts in
 * order. Wrapped labels store their whole text in dynamic properties, and an event filter cuts
 * over-wide words again whenever the size or font changes. The plain builders take fixed colours,
 * while the themed ones take a pointer to a member of AppColors and read it again from the current
 * theme on each change. The buttons are styled by sheets that select them by object name.
 * applyFontFallbacks() works on the font of the whole application and so needs the application
 * object to exist.
 */
#include "core/widgets/text_styles.h"

#include "l10n/bidi.h"

#include <algorithm>

#include <QEvent>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPainter>
#include <QRegularExpression>
#include <QTextDocument>

#include "core/theme/app_theme.h"
#include "core/theme/theme_change.h"
#include "core/widgets/material_icon.h"

namespace dorv::core {

namespace {
// Written by makeLabel() and read by setLabelText(); a label without it reads as 0 and shows plain
// text.
constexpr const char* kLineHeightProperty = "dorvLineHeight";
// The whole text and the text last put on the label. When the label shows something other than the
// second, someone has called setText() directly, and that text counts as the new whole text.
constexpr const char* kFullTextProperty = "dorvFullText";
constexpr const char* kShownTextProperty = "dorvShownText";

// The label's full text with its over-wide words elided to the label's width.
void applyWrappedText(QLabel* label) {
  // A text set straight with setText (a change of language, say) becomes the whole text.
  if (label->text() != label->property(kShownTextProperty).toString())
    label->setProperty(kFullTextProperty, label->text());
  const QString text = label->property(kFullTextProperty).toString();
  // QLabel uses a negative indent to mean that it works one out itself, which counts as 0 here: a
  // contents width of 200 with margin 4 and indent -1 leaves 192.
  const int width = label->contentsRect().width() - 2 * label->margin() - 2 * std::max(0, label->indent());
  QString shown = text;
  const QFontMetrics metrics(label->font());
  // Before the layout gives it its width a label may be a few pixels wide: cutting there would
  // leave it empty, and an empty label would keep that width.
  if (label->isVisible() && width >= 8 * metrics.averageCharWidth()) {
    shown.clear();
    // Only single words are cut, as word wrap can break a line between words but not inside one.
    // The white space between them is copied as it stands, line breaks included.
    static const QRegularExpression words(QStringLiteral("\\S+"));
    qsizetype at = 0;
    for (QRegularExpressionMatchIterator it = words.globalMatch(text); it.hasNext();) {
      const QRegularExpressionMatch word = it.next();
      shown += text.mid(at, word.capturedStart() - at);
      const QString w = word.captured();
      shown += metrics.horizontalAdvance(w) > width ? metrics.elidedText(w, Qt::ElideRight, width) : w;
      at = word.capturedEnd();
    }
    // White space after the last word; for a text without words this is the whole text.
    shown += text.mid(at);
  }
  // Recorded so that the next call recognises the cut text as its own and does not take it for a
  // new whole text.
  label->setProperty(kShownTextProperty, shown);
  // This runs on every resize, so an equal text is not set again, which would only cause another
  // layout pass.
  if (label->text() != shown) label->setText(shown);
}

// Elides again when the label's width or font changes.
class WrappedTextFilter final : public QObject {
 public:
  using QObject::QObject;

 protected:
  // Show is handled too because hidden labels are not cut. Returning false lets the label still
  // handle the event itself. The cast relies on setWrappedText() installing the filter on labels
  // only.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Resize || event->type() == QEvent::FontChange || event->type() == QEvent::Show)
      applyWrappedText(static_cast<QLabel*>(watched));
    return false;
  }
};
}  // namespace

void setWrappedText(QLabel* label, const QString& text) {
  label->setProperty(kFullTextProperty, text);
  // Marks what the label shows now as known. Otherwise applyWrappedText() could take the old text
  // for one set directly and overwrite the new whole text with it.
  label->setProperty(kShownTextProperty, label->text());
  // The width comes from the layout: the whole long word must not widen the label past it.
  if (label->minimumWidth() <= 0) label->setMinimumWidth(1);
  // The label owns its filter, so the two are deleted together.
  if (!label->findChild<WrappedTextFilter*>(QString(), Qt::FindDirectChildrenOnly))
    label->installEventFilter(new WrappedTextFilter(label));
  applyWrappedText(label);
}

// Follows the same rule as applyWrappedText(): a text set directly wins over the stored one. This
// also makes it work for a label that never went through setWrappedText().
QString fullText(const QLabel* label) {
  if (label->text() != label->property(kShownTextProperty).toString()) return label->text();
  return label->property(kFullTextProperty).toString();
}

void setLabelText(QLabel* label, const QString& text) {
  const qreal lineHeight = label->property(kLineHeightProperty).toReal();
  // QLabel has no line height of its own, so a set one needs rich text: 1.4 becomes a block with a
  // line height of 140 %. The alignment is written into the block as well, as centred or left.
  if (lineHeight > 0) {
    const int percent = qRound(lineHeight * 100);
    const QString align = label->alignment() & Qt::AlignHCenter ? QStringLiteral("center") : QStringLiteral("left");
    label->setTextFormat(Qt::RichText);
    // The text is escaped so that its own angle brackets are not read as markup. It goes in
    // together with the alignment in one arg() call, so a "%1" or "%2" inside it is not replaced.
    label->setText(QStringLiteral("<div style=\"line-height:%1%;\" align=\"%2\">%3</div>")
                       .arg(percent)
                       .arg(align, text.toHtmlEscaped()));
  } else {
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
  }
}

QString isolatedText(const QString& text) { return l10n::isolatedText(text); }

// A tooltip decides by itself whether a string is rich text, so a name that looks like markup
// would otherwise be formatted instead of shown as typed.
QString plainToolTip(const QString& text) {
  // Text that a tooltip would show as it stands is kept as it is; the rest is escaped.
  return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal) : text;
}

QLabel* themedLabel(int pixelSize, QFont::Weight weight, QColor AppColors::*role) {
  auto* label = new QLabel;
  // The default format would guess whether a text is rich; names and messages are to be shown
  // literally.
  label->setTextFormat(Qt::PlainText);
  QFont font = label->font();
  font.setPixelSize(pixelSize);
  font.setWeight(weight);
  label->setFont(font);
  followTextColour(label, role);
  return label;
}

// The role is a pointer to a member rather than a colour, so each theme change reads the value
// that the new theme has for it.
void followTextColour(QWidget* widget, QColor AppColors::*role) {
  onThemeChange(widget, [widget, role] {
    const QColor colour = AppColorsX::col(widget).*role;
    QPalette p = widget->palette();
    // Setting a palette notifies the widget and its children, so nothing is set when the colour is
    // already right.
    if (p.color(QPalette::WindowText) == colour && p.color(QPalette::Text) == colour) return;
    for (QPalette::ColorRole r : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text}) p.setColor(r, colour);
    widget->setPalette(p);
  });
}

void setFieldTextColours(QWidget* field, const QColor& text, const QColor& placeholder) {
  QPalette p = field->palette();
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    // A disabled field shows its text in the placeholder colour, which makes it look faded without
    // a third colour.
    p.setColor(group, QPalette::Text, group == QPalette::Disabled ? placeholder : text);
    p.setColor(group, QPalette::ButtonText, group == QPalette::Disabled ? placeholder : text);  // combo boxes
    p.setColor(group, QPalette::PlaceholderText, placeholder);
  }
  if (p != field->palette()) field->setPalette(p);
}

QLabel* makeLabel(const QString& text, int pixelSize, QFont::Weight weight, const QColor& color, QWidget* parent,
                  Qt::Alignment alignment, qreal lineHeight) {
  auto* label = new QLabel(parent);
  QFont font = label->font();
  font.setPixelSize(pixelSize);
  font.setWeight(weight);
  label->setFont(font);
  label->setAlignment(alignment);
  label->setWordWrap(true);
  // The line height and the alignment above must be set before setLabelText(), which reads both
  // from the label. A line height of 0 keeps the text plain.
  label->setProperty(kLineHeightProperty, lineHeight);
  setLabelText(label, text);
  QPalette p = label->palette();
  p.setColor(QPalette::WindowText, color);
  label->setPalette(p);
  return label;
}

namespace {
QString buttonText(const QString& icon, const QString& text) {
  Q_UNUSED(icon);
  return text;
}
}  // namespace

// The object name must not be empty, as the sheet finds the button by it. The padding is written
// vertical first: padX 16 and padY 10 give "10px 16px". The fill goes in through name(), which
// drops the alpha value, so it should be an opaque colour.
QPushButton* makeFilledButton(const QString& icon, const QString& text, const QColor& fill, const QColor& textColor,
                              int radius, int padX, int padY, QWidget* parent, const QString& objectName) {
  auto* button = new QPushButton(buttonText(icon, text), parent);
  button->setObjectName(objectName);
  button->setCursor(Qt::PointingHandCursor);
  if (!icon.isEmpty()) {
    // The glyph is drawn at about twice the 18 px at which it is shown, which keeps it sharp on
    // dense screens.
    QPixmap glyph(40, 40);
    glyph.fill(Qt::transparent);
    QPainter painter(&glyph);
    painter.setFont(materialIconFont(36));
    painter.setPen(textColor);
    painter.drawText(glyph.rect(), Qt::AlignCenter, icon);
    // Painting has to end before the pixmap is handed to the icon.
    painter.end();
    button->setIcon(QIcon(glyph));
    button->setIconSize(QSize(18, 18));
  }
  // The focus ring is a border in the text colour, which stands out from the fill as the text does.
  button->setStyleSheet(QStringLiteral("QPushButton#%1 { background: %2; color: %3; border: none; border-radius: %4px;"
                                       " padding: %5px %6px; font-weight: 600; font-size: 15px; }"
                                       "QPushButton#%1:focus { border: 2px solid %3; }")
                            .arg(objectName, fill.name(), textColor.name())
                            .arg(radius)
                            .arg(padY)
                            .arg(padX));
  return button;
}

QPushButton* makeOutlinedButton(const QString& icon, const QString& text, const QColor& color, int radius, int padY,
                                QWidget* parent, const QString& objectName) {
  // name() turns the transparent fill into "#000000", so the sheet made here would give a black
  // button. The next statement replaces it as a whole with one that says "transparent".
  auto* button = makeFilledButton(icon, text, Qt::transparent, color, radius, 16, padY, parent, objectName);
  button->setStyleSheet(QStringLiteral("QPushButton#%1 { background: transparent; color: %2; border: 1px solid %2;"
                                       " border-radius: %3px; padding: %4px 16px; font-weight: 600; font-size: 15px; }"
                                       "QPushButton#%1:focus { border: 3px solid %2; }")
                            .arg(objectName, color.name())
                            .arg(radius)
                            .arg(padY));
  return button;
}

QPushButton* makeThemedFilledButton(const QString& icon, const QString& text, int radius, int padX, int padY,
                                    QWidget* parent, const QString& objectName, QColor AppColors::*fill) {
  auto* button =
      makeFilledButton(icon, text, QColor::fromRgba(kBrandBlue), Qt::white, radius, padX, padY, parent, objectName);
  // Without a role the button keeps the fixed brand blue sheet. With one, the themed sheet
  // replaces it completely, so radius, padding and font are repeated there. Text and icon stay
  // white in both cases.
  if (fill) {
    // The values are captured by copy because the function runs again on later theme changes, long
    // after this call has returned.
    setThemedStyleSheet(button, [objectName, fill, radius, padX, padY](const AppTheme& t) {
      return QStringLiteral(
                 "QPushButton#%1 { background: %2; color: white; border: none; border-radius: %3px;"
                 " padding: %4px %5px; font-weight: 600; font-size: 15px; }"
                 "QPushButton#%1:focus { border: 2px solid white; }")
          .arg(objectName, (t.colors.*fill).name())
          .arg(radius)
          .arg(padY)
          .arg(padX);
    });
  }
  return button;
}

QPushButton* makeThemedOutlinedButton(const QString& icon, const QString& text, QColor AppColors::*colour, int radius,
                                      int padY, QWidget* parent, const QString& objectName) {
  // The colour comes from the parent's theme, as the button does not exist yet.
  auto* button = makeOutlinedButton(icon, text, AppColorsX::col(parent).*colour, radius, padY, parent, objectName);
  setThemedStyleSheet(button, [objectName, colour, radius, padY](const AppTheme& t) {
    return QStringLiteral(
               "QPushButton#%1 { background: transparent; color: %2; border: 1px solid %2;"
               " border-radius: %3px; padding: %4px 16px; font-weight: 600; font-size: 15px; }"
               "QPushButton#%1:focus { border: 3px solid %2; }")
        .arg(objectName, (t.colors.*colour).name())
        .arg(radius)
        .arg(padY);
  });
  return button;
}

void applyFontFallbacks() {
  QFont font = QGuiApplication::font();
  QStringList families = font.families();
  // The list must not be empty, since the loop further down reads its first entry.
  if (families.isEmpty()) families << font.family();
  const QStringList installed = QFontDatabase::families();
  for (const char* name :
       {"Noto Sans", "Noto Sans CJK SC", "Noto Sans CJK JP", "Noto Sans CJK KR", "Noto Color Emoji"}) {
    const QString family = QString::fromLatin1(name);
    // Fallbacks go behind the application's own families, so they serve only characters those
    // lack. Families that are not installed are left out. With "Sans Serif" missing from the
    // database and two of these installed, say "Noto Sans" and "Noto Color Emoji", the list ends
    // as just those two.
    if (!families.contains(family) && installed.contains(family)) families << family;
  }
  // A default the database does not have (the toolkit's generic "Sans Serif" where fontconfig's
  // first choice for it is not installed) falls through to the next family in every lookup, after
  // a search of the whole database and a sort of fontconfig's fallbacks for it, for each size: the
  // next family takes its place at once.
  while (families.size() > 1 && !QFontDatabase::hasFamily(families.first())) families.removeFirst();
  // An unchanged list is not set again, as a new application font would make the widgets update
  // theirs.
  if (families == font.families()) return;
  font.setFamilies(families);
  QGuiApplication::setFont(font);
}

void fillBackground(QWidget* widget, const QColor& color) {
  QPalette p = widget->palette();
  p.setColor(QPalette::Window, color);
  widget->setPalette(p);
  // A plain child widget does not paint its Window colour unless it is told to fill its
  // background.
  widget->setAutoFillBackground(true);
}

}  // namespace dorv::core
