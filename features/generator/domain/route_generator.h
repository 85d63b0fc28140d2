// The route generator: its seeded search (`generate`) and the tuning curves that steer it, closed
// formulas that turn the difficulty fraction t (0 for V0, 1 for V15) and the options into move
// lengths, band widths, grip shares and foot chances. Lengths are fractions of the reach (the
// climber's arm span in metres) unless told otherwise. The curves allocate nothing but gripMix's
// result, so the search can call them for every candidate.
//
//   const GeneratedRoute route = RouteGenerator::generate(wall, options, seed);  // on a worker
#pragma once

#include <QList>
#include <QtGlobal>

#include <array>
#include <utility>

#include "features/generator/domain/wall_template.h"

namespace dorv::generator {

class GeneratorOptions;
struct GeneratedRoute;
struct PreparedWall;

// What one generation did, counted for tests and benchmarks.
struct GenerationStats {
  int rounds = 0;
  int attempts = 0;    // builder attempts, successful or not
  QList<double> kept;  // the scores of the successful attempts the route was chosen from, as found
};

class RouteGenerator {
 public:
  // A round of attempts ends after this many attempts or this many successes.
  static constexpr int kAttemptsPerRound = 70;
  static constexpr int kSuccessesPerRound = 6;

  // The best of up to four rounds of attempts: a pure function of the wall, the options and the
  // seed, so it can run on any worker. An unusable wall or a hopeless search is a failed result,
  // never an error. `stats`, when given, receives the counts of the work done.
  static GeneratedRoute generate(const PreparedWall& wall, const GeneratorOptions& options, qint64 seed,
                                 GenerationStats* stats = nullptr);

  // The wanted length of a hand move between holds of these grips; `load` from load().
  static double targetGap(HoldGrip from, HoldGrip to, double t, double load);
  // How much a hold loads the climber: its section's angle (positive overhangs) and its height.
  static double load(double angleDeg, double heightM);
  // The longest hand move.
  static double maxGap(double t);
  // The factor on every wanted move length: 1 at the neutral density 0.5.
  static double densityScale(double density);
  // Hand holds per reach length.
  static double holdsPerSpan(double t, double density);
  // Half the band's width in metres at path fraction s (0 start, 1 end), for a band of `widthM`.
  static double bandHalf(const GeneratorOptions& options, double widthM, double s);
  // The wanted shares of easy, medium and hard holds, each at least 0.01.
  static std::array<double, 3> gripMix(double t);
  // The chance of a foot under a hand hold and of a second one there, at effective level L.
  static std::pair<double, double> trackingFootChances(double level);
};

}  // namespace dorv::generator
