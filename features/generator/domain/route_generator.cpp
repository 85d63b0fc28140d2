/*
 * Stateless tuning curves: inputs are clamped or squashed so that out-of-range difficulty, angle
 * or density still gives bounded results. The output of `load` feeds `targetGap`, whose inverse,
 * scaled by density, gives `holdsPerSpan`.
 */
#include "features/generator/domain/route_generator.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "features/generator/domain/generator_options.h"

namespace dorv::generator {

double RouteGenerator::targetGap(HoldGrip from, HoldGrip to, double t, double load) {
  // A negative t would make the fractional power NaN.
  const double tc = std::clamp(t, 0.0, 1.0);
  double g = 0.2 + 0.5 * std::pow(tc, 0.85);
  if (from == HoldGrip::easy) g *= 1.12;
  if (from == HoldGrip::hard) g *= 0.92;
  if (to == HoldGrip::hard) g *= 0.88;
  if (to == HoldGrip::easy) g *= 1.04;
  // Overhang shortens the move, down to a factor of 0.616 from load 1.2; slab lengthens it.
  if (load > 0)
    g *= 1 - 0.32 * std::min(load, 1.2);
  else
    g *= 1 + 0.12 * std::min(-load, 1.0);
  return std::clamp(g, 0.12, 0.95);
}

double RouteGenerator::load(double angleDeg, double heightM) {
  // Height acts through a logistic centred at 1.55 m: 45° there gives 0.9 * 0.56 = 0.504.
  return std::clamp(angleDeg / 50, -0.5, 1.4) * (0.88 / (1 + std::exp(-(heightM - 1.55) / 0.28)) + 0.12);
}

double RouteGenerator::maxGap(double t) { return std::clamp(0.45 + 0.55 * t, 0.45, 1.0); }

double RouteGenerator::densityScale(double density) { return std::exp(0.5 - std::clamp(density, 0.0, 1.0)); }

double RouteGenerator::holdsPerSpan(double t, double density) {
  // At t 0 and density 0.5 this is 1 / 0.2 = 5 holds.
  return 1 / (targetGap(HoldGrip::medium, HoldGrip::medium, t, 0) * densityScale(density));
}

double RouteGenerator::bandHalf(const GeneratorOptions& options, double widthM, double s) {
  const double along = std::sin(std::numbers::pi * std::clamp(s, 0.0, 1.0));
  // The sine vanishes at both ends, so the bulge widens only the middle; a sum of 0.8 already
  // fills the width.
  return widthM * 0.5 * std::clamp((options.corridor + options.bulge * along) / 0.8, 0.1, 1.0);
}

std::array<double, 3> RouteGenerator::gripMix(double t) {
  const double tc = std::clamp(t, 0.0, 1.0);
  const double easy = std::exp(-std::pow(tc / 0.22, 2));
  const double medium = std::exp(-std::pow((tc - 0.38) / 0.27, 2));
  const double hard = 1 / (1 + std::exp(-(tc - 0.5) / 0.09));
  const double sum = easy + medium + hard;
  // The floor comes after normalising, so the shares can add up to slightly more than 1.
  return {std::max(easy / sum, 0.01), std::max(medium / sum, 0.01), std::max(hard / sum, 0.01)};
}

std::pair<double, double> RouteGenerator::trackingFootChances(double level) {
  const double first = level <= 3 ? 1.0 : std::clamp(1 - 0.1 * (level - 3), 0.05, 1.0);
  // Level 8 gives 0.5 and about 0.29; from 12 the second foot never comes.
  const double second = level <= 5 ? 0.5 : std::clamp(0.5 * (1 - (level - 5) / 7), 0.0, 0.5);
  return {first, second};
}

}  // namespace dorv::generator
