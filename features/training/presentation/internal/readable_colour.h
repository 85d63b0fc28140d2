// Text colours drawn from the phase colours that still read on what is behind them.
#pragma once

#include <QColor>

namespace dorv::training {

// WCAG contrast ratio of two opaque colours (1..21).
double contrastRatio(const QColor& a, const QColor& b);
// The colour mixed towards black (on a light background) or white (on a dark one) just until
// it reaches `minRatio` against the background.
QColor readableOn(const QColor& colour, const QColor& background, double minRatio);
// `over` laid on `base` at the opacity, as one opaque colour.
QColor blend(const QColor& base, const QColor& over, double opacity);
// Black or white, whichever reads better on the colour.
QColor bestInkOn(const QColor& colour);

}  // namespace dorv::training
