// Small helpers for the labels and buttons of the app shell's pages.
#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QPushButton>

#include "core/theme/app_colors.h"

namespace dorv::core {

// A label with a pixel size, a weight, a colour and an optional line height (multiple of the size).
QLabel* makeLabel(const QString& text, int pixelSize, QFont::Weight weight, const QColor& color, QWidget* parent,
                  Qt::Alignment alignment = Qt::AlignCenter, qreal lineHeight = 0);

// Replaces a label's text, keeping the line height makeLabel gave it.
void setLabelText(QLabel* label, const QString& text);

// The widget's text colour (its window, button and field text) is the theme's `role` colour, now
// and after every change of theme.
void followTextColour(QWidget* widget, QColor AppColors::*role);

// `text` between the first-strong isolate and its closing mark (U+2068, U+2069) when it holds a
// right-to-left letter or a bidi control: a name in Hebrew or Arabic placed beside other text keeps
// its own direction and does not pull a grade or a number that follows it into its run, nor turn
// the whole line. Text without either is returned as it is (l10n::isolatedText, which the
// catalogue's texts apply to the climbers' own words by themselves).
QString isolatedText(const QString& text);

// Sets a word-wrapped label's text with every word wider than the label cut to its width with an
// ellipsis, again after each resize: Qt's word wrap keeps such a word whole on one line and the
// label clips it in the middle of a letter. `text()` shows the cut text, `fullText` the whole.
void setWrappedText(QLabel* label, const QString& text);
QString fullText(const QLabel* label);

// A tooltip that shows `text` as it stands: tooltips read markup-looking text as rich text, so
// names and other texts people typed go through this.
QString plainToolTip(const QString& text);

// An empty label (plain text) with a pixel size and a weight whose colour follows the theme's `role`.
QLabel* themedLabel(int pixelSize, QFont::Weight weight, QColor AppColors::*role);

// A text field's text and placeholder colours (a disabled field shows its text in the placeholder
// colour). Fields take them from the palette: a style sheet that names `color` would also fix the
// placeholder at half of that colour whenever the field is polished.
void setFieldTextColours(QWidget* field, const QColor& text, const QColor& placeholder);

// A filled button with an icon-font icon before its text.
QPushButton* makeFilledButton(const QString& icon, const QString& text, const QColor& fill, const QColor& textColor,
                              int radius, int padX, int padY, QWidget* parent, const QString& objectName);
QPushButton* makeOutlinedButton(const QString& icon, const QString& text, const QColor& color, int radius, int padY,
                                QWidget* parent, const QString& objectName);

// The same with the theme's colours: `fill` and `text` name colours of AppColors, or are empty
// for the brand blue and white.
QPushButton* makeThemedFilledButton(const QString& icon, const QString& text, int radius, int padX, int padY,
                                    QWidget* parent, const QString& objectName, QColor AppColors::*fill = nullptr);
QPushButton* makeThemedOutlinedButton(const QString& icon, const QString& text, QColor AppColors::*colour, int radius,
                                      int padY, QWidget* parent, const QString& objectName);

// Adds the installed Noto families (Latin, Chinese, Japanese and Korean, emoji) after the
// application font's own family, so a name in 北京 or 東京 never shows as boxes on a system whose
// default font lacks those letters. Called once at start, before the first screen.
void applyFontFallbacks();

// Fills the widget's background with a colour (the page background of the current look).
void fillBackground(QWidget* widget, const QColor& color);

}  // namespace dorv::core
