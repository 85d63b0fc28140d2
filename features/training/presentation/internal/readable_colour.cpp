/*
 * Turns two colours into a contrast ratio through their relative luminance, and picks or mixes an
 * ink by that ratio.
 */
#include "features/training/presentation/internal/readable_colour.h"

#include <algorithm>
#include <cmath>

namespace dorv::training {

namespace {
double channel(double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }
double luminance(const QColor& c) {
  return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}
QColor mix(const QColor& a, const QColor& b, double t) {
  return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t),
                          float(a.greenF() + (b.greenF() - a.greenF()) * t),
                          float(a.blueF() + (b.blueF() - a.blueF()) * t));
}
}  // namespace

double contrastRatio(const QColor& a, const QColor& b) {
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor readableOn(const QColor& colour, const QColor& background, double minRatio) {
  const QColor toward = luminance(background) > 0.4 ? QColor(Qt::black) : QColor(Qt::white);
  for (int step = 0; step <= 20; ++step) {
    const QColor candidate = mix(colour, toward, step / 20.0);
    // The extra 0.05 leaves room for the rounding to 8-bit channels when a caller writes the
    // colour as hex: a request for 4.5 needs 4.55 here. Step 0 is the colour itself, so one that
    // already reads well comes back unmixed.
    if (contrastRatio(candidate, background) >= minRatio + 0.05) return candidate;
  }
  // Reached when even pure black or white misses the margin, so the result can lie below
  // `minRatio`.
  return toward;
}

QColor blend(const QColor& base, const QColor& over, double opacity) { return mix(base, over, opacity); }

QColor bestInkOn(const QColor& colour) {
  return contrastRatio(Qt::black, colour) >= contrastRatio(Qt::white, colour) ? QColor(Qt::black) : QColor(Qt::white);
}

}  // namespace dorv::training
