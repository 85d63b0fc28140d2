// The pieces the application's dialogs are made of, in the theme's dialog look (card colour,
// radius 24, width 280..520): a title, paragraphs, buttons that close the dialog with a value.
#pragma once

#include "core/localization/language_change.h"
#include "platform/ui/completion.h"

#include <QString>
#include <QVariant>

class QBoxLayout;
class QLabel;
class QPushButton;
class QWidget;

namespace dorv::core {

// A column for a dialog's content with the theme's insets.
QWidget* dialogColumn(QWidget* context, QBoxLayout** layout);
// The dialog title (20 px, 800, text colour).
QLabel* dialogTitle(QWidget* context, const QString& text);
QLabel* dialogTitle(QWidget* context, LocalText text);
// A body paragraph (15 px, line height 1.4, secondary text colour).
QLabel* dialogBody(QWidget* context, const QString& text);
QLabel* dialogBody(QWidget* context, LocalText text);
// A text button in the brand blue that closes its dialog with `value`.
QPushButton* dialogTextButton(const QString& label, QVariant value, const QString& objectName);
QPushButton* dialogTextButton(LocalText label, QVariant value, const QString& objectName);
// A full-width filled button (radius 16, 14 above and below the label) that closes with `value`.
QPushButton* dialogFilledButton(const QString& label, const QColor& fill, QVariant value, const QString& objectName,
                                const QString& icon = {});

// The explanation of a control: a bold title over its text in the secondary colour, in a dialog
// of the theme's look.
void showExplanation(QWidget* context, const QString& title, const QString& body);

// Shows the content as a dialog in the theme's look.
platform::ui::CompletionPtr showAppDialog(QWidget* context, QWidget* content, bool barrierDismissible = true,
                                          int maxWidth = 520);

}  // namespace dorv::core
