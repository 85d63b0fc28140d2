// Rendering a widget to a PNG file, for a person to look at what a test built.
#pragma once

#include <QColor>
#include <QRect>
#include <QString>

class QWidget;

namespace dorv::test {

// Lays the widget out at its current size (or the given one), renders it with QWidget::grab() and
// writes it below the build's test-output folder. Returns the absolute path of the file, or an
// empty string when it could not be written.
QString renderToPng(QWidget* widget, const QString& name, int width = 0, int height = 0);
// The folder the tests write their pictures and files to (made when missing): the build's
// test-output folder, or the one DORV_TEST_OUTPUT_DIR names for a run that goes on beside other
// runs of the same tests, so that no two processes write one file at once.
QString testOutputDir();

// The colour of most pixels of the picture in the PNG file at `path`, counted exactly; an invalid
// colour when the file holds no picture. A picture test compares it with the colour the screen's
// theme gives its background, which a blank, cut or wrongly themed picture does not have.
// `area` (in the picture's pixels) limits the count to a part of it.
QColor mostFrequentColour(const QString& path, const QRect& area = {});
// Whether every channel of `seen` lies within `tolerance` of `expected` (JPEG and blending move
// colours a little).
bool coloursNear(const QColor& seen, const QColor& expected, int tolerance = 4);

}  // namespace dorv::test
