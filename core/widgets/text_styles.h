// Small helpers for the labels and buttons of the app shell's pages.
#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QPushButton>

namespace dorv::core {

// A label with a pixel size, a weight, a colour and an optional line height (multiple of the size).
QLabel* makeLabel(const QString& text, int pixelSize, QFont::Weight weight, const QColor& color,
                  QWidget* parent, Qt::Alignment alignment = Qt::AlignCenter, qreal lineHeight = 0);

// A filled button with an icon-font icon before its text.
QPushButton* makeFilledButton(const QString& icon, const QString& text, const QColor& fill, const QColor& textColor,
                              int radius, int padX, int padY, QWidget* parent, const QString& objectName);
QPushButton* makeOutlinedButton(const QString& icon, const QString& text, const QColor& color, int radius, int padY,
                                QWidget* parent, const QString& objectName);

// Fills the widget's background with a colour (the page background of the current look).
void fillBackground(QWidget* widget, const QColor& color);

}  // namespace dorv::core
