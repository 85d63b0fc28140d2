// The generation driver: rounds of builder attempts on one path with one random source, the jump
// relaxed when none fits, and the best attempt as the route.
#include <algorithm>

#include "core/utils/random_source.h"
#include "features/generator/domain/generator_options.h"
#include "features/generator/domain/prepared_wall.h"
#include "features/generator/domain/route_builder.h"
#include "features/generator/domain/route_generator.h"
#include "features/generator/domain/route_path.h"

namespace dorv::generator {

namespace {

// Holds references to the wall, path and random source, so a Round may not outlive the locals of
// generate(). Each attempt draws on from the same random source, so attempts differ from one
// another while the seed fixes the whole sequence.
struct Round {
  const PreparedWall& wall;
  const RoutePath& path;
  core::RandomSource& random;
  double t;
  GenerationStats* stats;

  QList<RouteAttempt> run(const GeneratorOptions& options, int relax) const {
    QList<RouteAttempt> found;
    if (stats) ++stats->rounds;
    // Ends at whichever limit is met first; a failed build uses up an attempt but adds no success.
    for (int i = 0; i < RouteGenerator::kAttemptsPerRound && found.size() < RouteGenerator::kSuccessesPerRound; ++i) {
      if (stats) ++stats->attempts;
      RouteBuilder builder(wall, options, path, random, relax, t);
      if (std::optional<RouteAttempt> attempt = builder.build()) found.append(std::move(*attempt));
    }
    return found;
  }
};

}  // namespace

GeneratedRoute RouteGenerator::generate(const PreparedWall& given, const GeneratorOptions& asked, qint64 seed,
                                        GenerationStats* stats) {
  GeneratorOptions options = asked;
  // Campus overrides dyno, and the route reports the options with dyno already off.
  if (options.campus && options.dyno) options = options.copyWith({.dyno = false});
  const PreparedWall wall = options.campus ? given.withoutHardHolds() : given;
  if (wall.handHolds.size() + wall.topHolds.size() < 3)
    return GeneratedRoute::failedWith(GenFailure::fewHolds, seed, options);

  core::RandomSource random{quint64(seed)};
  const double t = options.t();
  // The path may draw from the random source before the first builder does, so a change in its
  // number of draws changes every attempt for the same seed.
  const RoutePath path = RoutePath::forWall(options.shape, wall, random, options.customPath);
  const Round round{wall, path, random, t, stats};

  QList<RouteAttempt> found = round.run(options, 0);
  // A relaxed round starts only while nothing has been found.
  for (int relax = 1; found.isEmpty() && options.dyno && relax <= 2; ++relax) found = round.run(options, relax);
  bool dynoMissing = false;
  if (found.isEmpty() && options.dyno) {
    // Last resort without the jump. The copy serves this round only: the route's options still ask
    // for a dyno, and the dynoMissing note tells that it was left out.
    found = round.run(options.copyWith({.dyno = false}), 0);
    dynoMissing = !found.isEmpty();
  }
  if (found.isEmpty()) return GeneratedRoute::failedWith(GenFailure::cannotBuild, seed, options);
  if (stats)
    for (const RouteAttempt& a : std::as_const(found)) stats->kept.append(a.score);

  // Stable, so of equally scored attempts the one built first wins.
  std::stable_sort(found.begin(), found.end(),
                   [](const RouteAttempt& a, const RouteAttempt& b) { return a.score > b.score; });
  RouteAttempt& best = found.first();
  GeneratedRoute route;
  route.pathPoints = path.points();
  route.areas = std::move(best.areas);
  route.dyno = std::move(best.dyno);
  route.seed = seed;
  route.options = options;
  route.points = std::move(best.points);
  route.notes = std::move(best.notes);
  if (dynoMissing) route.notes.append(GenNote::dynoMissing);
  route.score = best.score;
  return route;
}

}  // namespace dorv::generator
