/*
 * Supplies the parts of a dialog and puts the finished content on screen with the theme's options.
 * A caller fills the layout from dialogColumn() with titles, paragraphs and buttons, then gives
 * the column to showAppDialog(); a button later ends the dialog by passing its value to
 * closeOverlay(). The LocalText overloads create the same widget with no text and then bind the
 * text to it. Titles, paragraphs and text buttons are styled by a function of the theme, whereas a
 * filled button keeps the fill colour it was made with.
 */
#include "core/widgets/dialog_kit.h"

#include "core/theme/app_theme.h"
#include "core/theme/theme_change.h"
#include "platform/ui/dialog_layer.h"
#include "platform/ui/icon.h"
#include "platform/ui/text.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace dorv::core {

namespace ui = platform::ui;

QWidget* dialogColumn(QWidget*, QBoxLayout** layout) {
  // The column has no parent yet, so it belongs to the caller until it is handed to a dialog. Its
  // layout is returned through `layout`, which must not be null.
  auto* w = new QWidget;
  auto* l = new QVBoxLayout(w);
  l->setContentsMargins(24, 24, 24, 16);
  l->setSpacing(0);
  *layout = l;
  return w;
}

QLabel* dialogTitle(QWidget* context, const QString& text) {
  auto* label = new QLabel(text);
  // QLabel would otherwise detect rich text by itself and read markup in the string as formatting.
  label->setTextFormat(Qt::PlainText);
  label->setObjectName(QStringLiteral("dialogTitle"));
  label->setWordWrap(true);
  Q_UNUSED(context);
  setThemedStyleSheet(label, [](const AppTheme& t) {
    // HexArgb writes #AARRGGBB, which style sheets accept, so a translucent theme colour keeps its
    // alpha.
    return QStringLiteral("color: %1; font-size: 20px; font-weight: 800;").arg(t.colors.text.name(QColor::HexArgb));
  });
  return label;
}

QLabel* dialogBody(QWidget* context, const QString& text) {
  auto* label = new QLabel(text);
  label->setTextFormat(Qt::PlainText);
  label->setObjectName(QStringLiteral("dialogBody"));
  label->setWordWrap(true);
  Q_UNUSED(context);
  setThemedStyleSheet(label, [](const AppTheme& t) {
    return QStringLiteral("color: %1; font-size: 15px;").arg(t.colors.textSecondary.name(QColor::HexArgb));
  });
  return label;
}

QPushButton* dialogTextButton(const QString& label, QVariant value, const QString& objectName) {
  auto* b = new QPushButton(label);
  b->setObjectName(objectName);
  b->setCursor(Qt::PointingHandCursor);
  setThemedStyleSheet(b, [](const AppTheme& t) {
    // The focus border takes its 2 px out of the padding (10 becomes 8 + 2, 12 becomes 10 + 2), so
    // the label does not move when the focus arrives.
    return QStringLiteral(
               "QPushButton { color: %1; background: transparent; border: none;"
               " padding: 10px 12px; font-size: 14px; font-weight: 600; }"
               "QPushButton:focus { border: 2px solid %1; border-radius: 10px; padding: 8px 10px; }"
               "QPushButton:disabled { color: %2; }")
        .arg(t.colors.accent.name(), t.colors.textMuted.name());
  });
  // The button passes itself as the way to its overlay, since the dialog does not exist yet when
  // the button is made. An invalid value is passed on too, so a Cancel button still closes.
  QObject::connect(b, &QPushButton::clicked, b, [b, value] { ui::closeOverlay(b, value); });
  return b;
}

QLabel* dialogTitle(QWidget* context, LocalText text) {
  // The explicit QString() selects the plain-text overload, which does the styling; bindText()
  // then supplies the words.
  QLabel* label = dialogTitle(context, QString());
  bindText(label, std::move(text));
  return label;
}

QLabel* dialogBody(QWidget* context, LocalText text) {
  QLabel* label = dialogBody(context, QString());
  bindText(label, std::move(text));
  return label;
}

QPushButton* dialogTextButton(LocalText label, QVariant value, const QString& objectName) {
  QPushButton* b = dialogTextButton(QString(), std::move(value), objectName);
  bindText(b, std::move(label));
  return b;
}

QPushButton* dialogFilledButton(const QString& label, const QColor& fill, QVariant value, const QString& objectName,
                                const QString& icon) {
  auto* b = new QPushButton(label);
  b->setObjectName(objectName);
  b->setCursor(Qt::PointingHandCursor);
  b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  if (!icon.isEmpty()) b->setIcon(ui::Icon(icon, 18, Qt::white).toQIcon());
  // The dialog's main action: it has the focus when the dialog opens, so Enter and Space press it.
  b->setDefault(true);
  // Focus: a white ring inside the edge, which stands out from the fill as the label does.
  b->setStyleSheet(QStringLiteral("QPushButton { color: white; background: %1; border: none; border-radius: 16px;"
                                  " padding: 14px 16px; font-size: 15px; font-weight: 700; }"
                                  "QPushButton:focus { border: 2px solid white; padding: 12px 14px; }"
                                  "QPushButton:disabled { background: %2; color: rgba(255,255,255,160); }")
                       .arg(fill.name(QColor::HexArgb), withOpacity(fill, 0.45).name(QColor::HexArgb)));
  // With an invalid value nothing is connected, unlike a text button: the caller has to attach its
  // own click action, for instance to do work before closing.
  if (value.isValid()) QObject::connect(b, &QPushButton::clicked, b, [b, value] { ui::closeOverlay(b, value); });
  return b;
}

ui::CompletionPtr showAppDialog(QWidget* context, QWidget* content, bool barrierDismissible, int maxWidth) {
  ui::DialogOptions options = AppTheme::at(context).dialogOptions();
  options.barrierDismissible = barrierDismissible;
  // Escape follows the same flag as the scrim. With false, neither ends the dialog, so the content
  // needs a way to close it.
  options.escapeDismisses = barrierDismissible;
  options.maxWidth = maxWidth;
  // Changes the Window role alone, on a copy of the content's palette, so that the content and
  // children inheriting that role use the dialog's background colour.
  QPalette pal = content->palette();
  pal.setColor(QPalette::Window, options.background);
  content->setPalette(pal);
  return ui::showDialog(context, content, options);
}

void showExplanation(QWidget* context, const QString& title, const QString& body) {
  // Read once: the text styles below keep the colours of the theme in force at opening. No button
  // is added either, so closing rests on the dismissal settings in dialogOptions().
  const AppTheme theme = AppTheme::at(context);
  auto* content = new QWidget;
  auto* layout = new QVBoxLayout(content);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* titleView = new platform::ui::TextView(title, content);
  theme.titleMedium.withWeight(700).withColour(theme.colors.text).applyTo(titleView);
  auto* bodyView = new platform::ui::TextView(body, content);
  bodyView->setMaxLines(0);
  theme.bodyMedium.withColour(theme.colors.textSecondary).applyTo(bodyView);
  layout->addWidget(titleView);
  layout->addSpacing(8);
  layout->addWidget(bodyView);
  platform::ui::showDialog(context, content, theme.dialogOptions());
}

}  // namespace dorv::core
