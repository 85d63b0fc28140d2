// Rendering a widget to a PNG file, for a person to look at what a test built.
#pragma once

#include <QString>

class QWidget;

namespace dorv::test {

// Lays the widget out at its current size (or the given one), renders it with QWidget::grab() and
// writes it below the build's test-output folder. Returns the absolute path of the file, or an
// empty string when it could not be written.
QString renderToPng(QWidget* widget, const QString& name, int width = 0, int height = 0);

}  // namespace dorv::test
