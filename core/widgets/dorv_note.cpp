/*
 * Builds the short notes with an icon and dresses a line edit as a search field. showDorvNote
 * passes its arguments to dorvNote, which reads the theme at the context and assembles the content
 * row, then hands the result to the NoteHost found from the same context. dorvSearchDecoration
 * first creates the field's actions without icons; a theme callback then supplies the style sheet,
 * the text colours and the icons, so the whole look is set in one place.
 */
#include "core/widgets/dorv_note.h"
#include "core/widgets/interaction.h"
#include "core/widgets/text_styles.h"
#include "core/theme/theme_change.h"
#include "core/localization/app_localizations_x.h"
#include "core/localization/language_change.h"

#include "platform/ui/icon.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProxyStyle>

namespace dorv::core {

// The content row has no parent and nothing here deletes it; it leaves through note.content. An
// icon name in the options wins over the error flag, but the flag still decides the colour:
// "wifi_off" with error set gives a red wifi_off.
platform::ui::Note dorvNote(const QWidget* context, const QString& message, DorvNoteOptions options) {
  const AppTheme theme = AppTheme::at(context);
  platform::ui::Note note;
  note.text = message;
  note.style = theme.noteStyle();
  note.durationMs = options.durationMs;
  note.actionLabel = options.actionLabel;
  note.action = options.action;

  auto* row = new QWidget;
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(10);
  const QString iconName = !options.icon.isEmpty() ? options.icon
                           : options.error         ? QStringLiteral("error_outline")
                                                   : QStringLiteral("check_circle_outline");
  const QColor iconColour = QColor::fromRgba(options.error ? kErrorRed : kBrandBlue);
  auto* icon = new platform::ui::IconView(platform::ui::Icon(iconName, 19, iconColour));
  icon->setObjectName(QStringLiteral("noteIcon"));
  layout->addWidget(icon, 0, Qt::AlignVCenter);
  auto* label = new QLabel(message);
  // Left to itself QLabel guesses the format, and a message holding markup would be drawn as rich
  // text.
  label->setTextFormat(Qt::PlainText);
  label->setObjectName(QStringLiteral("noteText"));
  label->setWordWrap(true);
  QFont f = label->font();
  f.setWeight(QFont::DemiBold);
  label->setFont(f);
  QPalette pal = label->palette();
  pal.setColor(QPalette::WindowText, note.style.text);
  label->setPalette(pal);
  layout->addWidget(label, 1);
  note.content = row;
  return note;
}

// Without a context there is no window to show the note in, so the call does nothing.
void showDorvNote(QWidget* context, const QString& message, DorvNoteOptions options) {
  if (!context) return;
  platform::ui::NoteHost::of(context)->show(dorvNote(context, message, std::move(options)));
}

TextStyle sectionTitleStyle(const QWidget* context) { return {20, 700, -0.2, 1.25, AppColorsX::col(context).text}; }

TextStyle fieldLabelStyle(const QWidget* context) { return {15, 600, 0, 1.3, AppColorsX::col(context).text}; }

namespace {

// A line edit draws its leading and trailing icons at the style's small-icon size (16 px in most
// styles); the search icon is 20 px. The clear icon is made at 18 px and is never scaled up.
class SearchFieldStyle final : public QProxyStyle {
 public:
  int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
    if (metric == PM_SmallIconSize) return 20;
    return QProxyStyle::pixelMetric(metric, option, widget);
  }
};

}  // namespace

void dorvSearchDecoration(QLineEdit* field, const QString& hint, std::function<void()> onClear) {
  if (!field->findChild<SearchFieldStyle*>(QString(), Qt::FindDirectChildrenOnly)) {
    auto* style = new SearchFieldStyle;
    // QWidget::setStyle does not take ownership; the parent makes the field delete the style with
    // itself.
    style->setParent(field);
    field->setStyle(style);
  }
  field->setPlaceholderText(hint);
  markAsFindTarget(field);
  QAction* search = field->addAction(QIcon(), QLineEdit::LeadingPosition);
  QAction* clear = nullptr;
  if (onClear) {
    clear = field->addAction(QIcon(), QLineEdit::TrailingPosition);
    clear->setObjectName(QStringLiteral("searchClear"));
    // The click only runs the callback and leaves the text alone; the button hides once the
    // callback has emptied the field.
    QObject::connect(clear, &QAction::triggered, field, [onClear] { onClear(); });
    // The clear button is offered only while there is something to clear.
    clear->setVisible(!field->text().isEmpty());
    QObject::connect(field, &QLineEdit::textChanged, clear,
                     [clear](const QString& text) { clear->setVisible(!text.isEmpty()); });
    onLanguageChange(field, [field, clear] { clear->setToolTip(l10nOf(field).commonClear()); });
  }
  onThemeChange(field, [field, search, clear] {
    const AppColors c = AppColorsX::col(field);
    // The argb form keeps the alpha of a translucent colour, which the default #RRGGBB name drops.
    auto rgba = [](const QColor& col) { return col.name(QColor::HexArgb); };
    const QString sheet = QStringLiteral(
                              "QLineEdit { background: %1; border: 1px solid %2; border-radius: 12px;"
                              " padding: 12px 14px; font-size: 15px; }"
                              "QLineEdit:focus { border: 1.5px solid %3; }")
                              .arg(rgba(c.card), rgba(c.border), rgba(QColor::fromRgba(kBrandBlue)));
    // Setting a sheet makes Qt polish the field again, so an equal one is skipped.
    if (field->styleSheet() != sheet) field->setStyleSheet(sheet);
    setFieldTextColours(field, c.text, c.textMuted);
    search->setIcon(platform::ui::Icon(QStringLiteral("search"), 20, c.textMuted).toQIcon());
    // The callback captures clear by value, so it has to be made after the block above; clear is
    // null when no onClear was given.
    if (clear) clear->setIcon(platform::ui::Icon(QStringLiteral("clear"), 18, c.textMuted).toQIcon());
  });
}

}  // namespace dorv::core
