// One attempt at a route on a prepared wall: start hands, hand moves along the route path until the
// tops are in reach, an optional jump, the feet, the zone and the score. Most choices are noisy
// best picks, so attempts on the same wall differ; every draw comes from the generation's one
// random source, in the order the steps need it. Only the generation driver builds attempts; the
// steps are open so that tests can drive one of them on a hand-made wall.
#pragma once

#include <QList>

#include <optional>
#include <vector>

#include "features/generator/domain/generator_options.h"
#include "features/generator/domain/prepared_wall.h"
#include "features/generator/domain/route_path.h"

namespace dorv::core {
class RandomSource;
}

namespace dorv::generator {

// A successful attempt.
struct RouteAttempt {
  QList<GenPoint> points;
  QList<GenNote> notes;
  double score = 0;
  QList<FootArea> areas;
  std::optional<DynoInfo> dyno;
};

class RouteBuilder {
 public:
  using Hold = const PreparedHold*;
  using Holds = std::vector<Hold>;

  // The wall, the path and the random source outlive the builder.
  RouteBuilder(const PreparedWall& wall, const GeneratorOptions& options, const RoutePath& path,
               core::RandomSource& random, int relax, double t);

  // None when the attempt fails.
  std::optional<RouteAttempt> build();

  // A found jump: its length, feet, description, wanted length and target.
  struct Jump {
    double length = 0;
    Holds feet;
    DynoInfo info;
    double want = 0;
    Hold target = nullptr;
  };

  // The steps and their shared operations.
  RoutePath::Projection _on(Hold h);
  double progress(Hold h) { return _on(h).t; }
  double _half(double s) const;
  double _toEnd(Hold h) const;
  static double _gripLog(HoldGrip grip, double t);
  bool _clear(Hold h, double gap = 0.13) const;
  static Hold _nearest(Hold h, const Holds& candidates);
  static Hold _nearestTo(double x, double y, const Holds& candidates);
  // The candidate with the highest score plus Gumbel noise (one draw each, in order; the first of
  // equal totals), or none without candidates.
  template <typename ScoreOf>
  Hold _pick(const Holds& candidates, ScoreOf scoreOf, double noise = 0.45) {
    Hold best = nullptr;
    double bestTotal = 0;
    for (Hold c : candidates) {
      const double score = scoreOf(c);  // before the candidate's draw
      const double total = score + noise * gumbel();
      if (!best || total > bestTotal) {
        best = c;
        bestTotal = total;
      }
    }
    return best;
  }
  // −ln(−ln u) of one uniform draw u, kept inside (0, 1).
  double gumbel();
  bool easyOnly() const;
  Holds _gripFilter(const Holds& holds);
  // A hold chosen by nearness alone, where the grip filter had nothing to offer.
  Hold fallback(Hold h);
  void take(Hold h);
  bool isUsed(Hold h) const;

  // The holds the first start hand is picked from.
  Holds startCandidates() const;
  Holds _pickTops(Hold c, const Holds& reachable);
  std::optional<Jump> _dynoMove(Hold c, Hold prev, double s);
  Holds _startFeet(const Holds& starts);
  Holds _trackingFeet(Holds placedFeet, const Holds& hands);
  // The zone among the moves, or none (noting when the route is too short for one).
  Hold _pickZone(const Holds& moves);

  double footGap() const { return 0.25 * reach_; }
  double moveCap() const;
  double gapScale();
  double dynoAt();
  double slope() const;
  bool mediumUsed() const { return mediumUsed_; }
  const QList<GenNote>& notes() const { return notes_; }
  const QList<FootArea>& areas() const { return areas_; }

 private:
  static double _dist(Hold a, Hold b);
  Holds along(Hold c, RoutePath::Projection p, double maxDist, double factor);
  void addArea(double x0, double y0, double nearM, double farM, double halfWidth, bool used);

  const PreparedWall& wall_;
  const GeneratorOptions& options_;
  const RoutePath& path_;
  core::RandomSource& random_;
  const int relax_;
  const double t_;
  const double reach_;
  const QPointF end_;
  const double baseGap_;

  QList<GenNote> notes_;
  std::vector<char> used_;  // by hold index
  Holds usedList_;
  QList<FootArea> areas_;
  std::vector<std::optional<RoutePath::Projection>> projections_;  // by hold index
  bool mediumUsed_ = false;
  std::optional<double> gapScale_;
  std::optional<double> dynoAt_;
  Holds all_;
  Holds hands_;
  Holds tops_;
};

}  // namespace dorv::generator
