/*
 * Builds one random attempt at a route along a given path and scores it. build() picks the start
 * hands, then moves from hold to hold until it can finish on a top, with a jump on the way if
 * asked for, and adds the other feet last. Scored choices go through _pick, behind filters that
 * widen when nothing fits. What is taken goes into used_ and usedList_, which later searches
 * check, so the order of the steps decides who gets a hold. Notes, areas and the drawn pace also
 * stay in the object: one builder serves one attempt.
 */
#include "features/generator/domain/route_builder.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "core/utils/random_source.h"
#include "features/generator/domain/route_generator.h"

namespace dorv::generator {

namespace {

// An upper bound on the moves, so a search that wanders still ends. From round 28 build() tries to
// finish on a reachable top, which leaves it the last two rounds.
constexpr int kMoveRounds = 30;
constexpr double kClearGap = 0.13;
const double kWiderCorridors[] = {1.6, 2.5, 4.0};
const double kJumpCorridors[] = {1.6, 2.5};

using Hold = RouteBuilder::Hold;
using Holds = RouteBuilder::Holds;

double sq(double v) { return v * v; }

int signOf(double v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

// Keeps addresses inside the wall's lists, so the wall must stay alive and unchanged while the
// builder works. A hold that is in several lists has a different address in each; across lists,
// compare index, not the pointer.
Holds pointersTo(const QList<PreparedHold>& list) {
  Holds out;
  out.reserve(size_t(list.size()));
  for (const PreparedHold& h : list) out.push_back(&h);
  return out;
}

// Goes by index and not by the number of holds, because a filtered wall keeps the template's
// indexes: holds 0, 4 and 9 need 10 slots in used_ and projections_. An empty wall gives -1 and so
// no slots.
int largestIndex(const PreparedWall& wall) {
  int top = -1;
  for (const QList<PreparedHold>* list :
       {&wall.holds, &wall.handHolds, &wall.topHolds, &wall.startHolds, &wall.feetHolds})
    for (const PreparedHold& h : *list) top = std::max(top, h.index);
  return top;
}

GenPoint pointOf(Hold h, GenRole role) { return GenPoint{h->x, h->y, role, h->outline, h->size}; }

QPointF photoOf(Hold h) { return {h->x, h->y}; }

// A move's actual and wanted length, as the score compares them.
struct Move {
  Hold hold;
  double actual;
  double wanted;
};

}  // namespace

RouteBuilder::RouteBuilder(const PreparedWall& wall, const GeneratorOptions& options, const RoutePath& path,
                           core::RandomSource& random, int relax, double t)
    : wall_(wall),
      options_(options),
      path_(path),
      random_(random),
      relax_(relax),
      t_(t),
      reach_(wall.reachM),
      end_(path.at(1)),
      baseGap_(RouteGenerator::targetGap(HoldGrip::medium, HoldGrip::medium, t, 0)) {
  const auto count = size_t(largestIndex(wall) + 1);
  used_.assign(count, 0);
  projections_.assign(count, std::nullopt);
  all_ = pointersTo(wall.holds);
  hands_ = pointersTo(wall.handHolds);
  tops_ = pointersTo(wall.topHolds);
}

// ---- shared operations ----

double RouteBuilder::_dist(Hold a, Hold b) { return std::hypot(a->mx - b->mx, a->my - b->my); }

// The path stays the same for the whole attempt, so a hold is projected once and then looked up by
// its index. d is its distance from the path, t its place on it from 0 to 1.
RoutePath::Projection RouteBuilder::_on(Hold h) {
  std::optional<RoutePath::Projection>& cached = projections_[size_t(h->index)];
  if (!cached) cached = path_.project(h->mx, h->my);
  return *cached;
}

double RouteBuilder::_half(double s) const { return RouteGenerator::bandHalf(options_, reach_, s); }

double RouteBuilder::_toEnd(Hold h) const { return std::hypot(h->mx - end_.x(), h->my - end_.y()); }

double RouteBuilder::_gripLog(HoldGrip grip, double t) { return std::log(RouteGenerator::gripMix(t)[size_t(grip)]); }

// Distance is measured between edges: two plain dots (radius 0) need 0.13 m under kClearGap, while
// a hold with radius 0.2 raises that to 0.33 m. Holds not yet taken do not count.
bool RouteBuilder::_clear(Hold h, double gap) const {
  for (Hold u : usedList_)
    if (_dist(u, h) < u->radius + gap + h->radius) return false;
  return true;
}

Hold RouteBuilder::_nearest(Hold h, const Holds& candidates) { return _nearestTo(h->mx, h->my, candidates); }

Hold RouteBuilder::_nearestTo(double x, double y, const Holds& candidates) {
  Hold best = nullptr;
  double bestD = std::numeric_limits<double>::infinity();
  for (Hold c : candidates) {
    const double d = std::hypot(c->mx - x, c->my - y);
    if (d < bestD) {
      bestD = d;
      best = c;
    }
  }
  return best;
}

// Gumbel noise from a uniform number; adding it to scores and taking the largest draws with
// weights that grow as the exponential of the score. The clamp keeps both logarithms finite at 0
// and 1.
double RouteBuilder::gumbel() {
  const double u = std::clamp(random_.nextDouble(), 1e-9, 1 - 1e-9);
  return -std::log(-std::log(u));
}

bool RouteBuilder::easyOnly() const { return options_.effectiveLevel() < 0.5; }

// Takes effect below effective level 0.5 and otherwise returns the list as it is. Easy holds go
// first, then anything but hard, then the full list, and as soon as no easy hold is there
// mediumUsed_ is set for the note in build(). An empty list comes back without setting it, so
// build() can test for empty and search wider.
Holds RouteBuilder::_gripFilter(const Holds& holds) {
  if (!easyOnly() || holds.empty()) return holds;
  Holds easy;
  for (Hold h : holds)
    if (h->grip == HoldGrip::easy) easy.push_back(h);
  if (!easy.empty()) return easy;
  mediumUsed_ = true;
  Holds notHard;
  for (Hold h : holds)
    if (h->grip != HoldGrip::hard) notHard.push_back(h);
  return notHard.empty() ? holds : notHard;
}

Hold RouteBuilder::fallback(Hold h) {
  // Taken by nearness alone, past the grip filter: at V0 a hold that is not easy is still noted.
  if (h && easyOnly() && h->grip != HoldGrip::easy) mediumUsed_ = true;
  return h;
}

void RouteBuilder::take(Hold h) {
  if (isUsed(h)) return;
  used_[size_t(h->index)] = 1;
  usedList_.push_back(h);
}

bool RouteBuilder::isUsed(Hold h) const { return used_[size_t(h->index)] != 0; }

double RouteBuilder::moveCap() const { return options_.campus ? 0.75 * reach_ : reach_; }

// Drawn at first use and kept, so the whole attempt has one pace. The draw takes a number from
// random_, so moving the first call changes the route a seed gives.
double RouteBuilder::gapScale() {
  if (!gapScale_) {
    double scale = RouteGenerator::densityScale(options_.density) * (0.9 + 0.2 * random_.nextDouble());
    // A campus route keeps its neutral move within 0.7 of the reach.
    if (options_.campus) scale = std::min(scale, 0.7 / std::max(baseGap_, 0.05));
    gapScale_ = scale;
  }
  return *gapScale_;
}

double RouteBuilder::dynoAt() {
  if (!dynoAt_) dynoAt_ = 0.3 + 0.25 * random_.nextDouble();
  return *dynoAt_;
}

// Sideways metres per metre down for half the opening angle: 40 degrees give tan 20° = 0.364. The
// clamp keeps the half angle at 85 degrees or less, away from the point where the tangent runs to
// infinity.
double RouteBuilder::slope() const {
  return std::tan(std::clamp(options_.feetAngle, 10.0, 170.0) / 2 * std::numbers::pi / 180);
}

// A trapezoid that widens downwards, from nearM to farM below (x0, y0). With 0.3, 1.6, a half
// width of 0.12 and a slope of 0.364, its half widths are 0.23 m at the upper edge and 0.70 m at
// the lower.
void RouteBuilder::addArea(double x0, double y0, double nearM, double farM, double halfWidth, bool used) {
  const double k = slope();
  areas_.append(
      FootArea{{QPointF(x0 - halfWidth - k * nearM, y0 - nearM), QPointF(x0 + halfWidth + k * nearM, y0 - nearM),
                QPointF(x0 + halfWidth + k * farM, y0 - farM), QPointF(x0 - halfWidth - k * farM, y0 - farM)},
               used});
}

// ---- the attempt ----

Holds RouteBuilder::startCandidates() const {
  if (!wall_.startHolds.isEmpty()) return pointersTo(wall_.startHolds);
  Holds low;
  for (Hold h : hands_)
    if (h->height >= 0.45 && h->height <= 1.8) low.push_back(h);
  if (low.size() >= 2) return low;
  Holds sorted = hands_;
  std::stable_sort(sorted.begin(), sorted.end(), [](Hold a, Hold b) { return a->my < b->my; });
  // Keeps the lowest 30 %, but at least three: 20 holds leave 6, 5 leave 3. The size check
  // matters, because resize on a shorter list would append null pointers.
  const auto keep = std::max<size_t>(size_t(std::round(0.3 * double(sorted.size()))), 3);
  if (sorted.size() > keep) sorted.resize(keep);
  return sorted;
}

// Free hand holds one move ahead of c. The gain is progress along the path in metres: for a
// distance of 0.8 m it must lie between 0.24 and 1.45, which drops sideways steps and holds that
// are near but project far ahead on the path. factor widens the band alone, not the distance.
Holds RouteBuilder::along(Hold c, RoutePath::Projection p, double maxDist, double factor) {
  Holds out;
  for (Hold h : hands_) {
    if (isUsed(h) || !_clear(h, kClearGap)) continue;
    const double dist = _dist(c, h);
    if (dist > maxDist) continue;
    const RoutePath::Projection on = _on(h);
    if (on.d > _half(on.t) * factor) continue;
    const double gain = (on.t - p.t) * path_.length();
    if (gain >= std::max(0.3 * dist, 0.1) && gain <= 1.5 * dist + 0.25) out.push_back(h);
  }
  return out;
}

// Gives nothing when there is no start hold, when a round finds neither a top to finish on nor a
// next hold, when the rounds run out, or when a wanted jump was not found. Taken holds are not
// released on failure, so another try needs a new builder.
std::optional<RouteAttempt> RouteBuilder::build() {
  const Holds candidates = startCandidates();
  if (candidates.empty()) return std::nullopt;
  const QPointF p0 = path_.at(0);
  const double hs = std::max(_half(0), 0.25);

  const Hold first = _pick(_gripFilter(candidates), [&](Hold h) {
    const double d2 = sq(h->mx - p0.x()) + sq(h->my - p0.y());
    return -2.5 * d2 / (hs * hs) + 0.8 * _gripLog(h->grip, t_ - 0.15) +
           (h->height >= 0.8 && h->height <= 1.45 ? 0.3 : 0.0);
  });
  if (!first) return std::nullopt;
  take(first);
  Holds starts{first};

  if (options_.startHands == 2) {
    Holds pool = wall_.startHolds.isEmpty() ? hands_ : pointersTo(wall_.startHolds);
    std::erase_if(pool, [first](Hold h) { return h->index == first->index; });
    Holds close;
    for (Hold h : pool) {
      const double d = _dist(first, h);
      if (d >= 0.15 && d <= std::min(0.5 * reach_, 0.65) && std::abs(h->my - first->my) <= 0.35) close.push_back(h);
    }
    Hold second = _pick(_gripFilter(close), [&](Hold h) {
      const double dx = std::abs(h->mx - first->mx);
      const double dy = std::abs(h->my - first->my);
      return -sq((_dist(first, h) - 0.35) / 0.25) + (dx > dy ? 0.6 : 0.0) + 0.6 * _gripLog(h->grip, t_ - 0.15);
    });
    if (!second) second = fallback(_nearest(first, pool));
    if (second) {
      starts.push_back(second);
      take(second);
    }
  }

  Hold c = starts.size() == 2 && progress(starts[1]) > progress(starts[0]) ? starts[1] : starts[0];
  // The longest normal move allowed: the level's maximum gap or one and a half neutral steps,
  // whichever is more, but not beyond moveCap(), which is 0.75 of the reach on campus routes.
  const double C = std::min(moveCap(), reach_ * std::max(RouteGenerator::maxGap(t_), 1.5 * gapScale() * baseGap_));

  Holds topPool;
  const double nearEnd = std::max(0.6 * reach_, _half(1) + 0.4);
  for (Hold h : tops_)
    if (_toEnd(h) <= nearEnd) topPool.push_back(h);
  if (topPool.empty()) topPool = tops_;

  const bool wantJump = options_.dyno;
  const bool strictLevel = options_.effectiveLevel() <= 6;
  std::vector<Move> moves;
  Holds tops;
  std::optional<Jump> jump;
  for (int i = 0; i < kMoveRounds; ++i) {
    const RoutePath::Projection p = _on(c);
    Holds reachable;
    for (Hold h : topPool)
      if (!isUsed(h) && _dist(c, h) <= C && h->my > c->my - 0.15) reachable.push_back(h);

    Holds K = along(c, p, C, 1);
    if (easyOnly() && std::none_of(K.begin(), K.end(), [](Hold h) { return h->grip == HoldGrip::easy; })) {
      Holds easy;
      for (Hold h : along(c, p, std::min(0.85 * reach_, moveCap()), 1))
        if (h->grip == HoldGrip::easy) easy.push_back(h);
      if (!easy.empty()) K = std::move(easy);
    }
    Holds J = _gripFilter(K);
    // The band widens step by step and stops at the first width that yields a hold. If even four
    // times the width fails, the block after it drops the band and takes what is further along the
    // path and within moveCap().
    for (double factor : kWiderCorridors) {
      if (!J.empty()) break;
      J = _gripFilter(along(c, p, C, factor));
    }
    if (J.empty()) {
      Holds ahead;
      for (Hold h : hands_)
        if (!isUsed(h) && progress(h) > p.t && _dist(c, h) <= moveCap() && _clear(h, 0.1)) ahead.push_back(h);
      J = _gripFilter(ahead);
    }

    if (!reachable.empty()) {
      // A reachable top ends the route when there is no next hold, at the path's end or in the
      // last rounds. From 0.6 of the path it also does when the nearest top is within 1.3 wanted
      // steps; otherwise climbing goes on past reachable tops.
      bool finish = J.empty() || p.t >= 0.97 || i >= 28;
      if (!finish && p.t >= 0.6) {
        const Hold nearestTop = _nearest(c, reachable);
        finish = _dist(c, nearestTop) <=
                 RouteGenerator::targetGap(c->grip, HoldGrip::medium, t_, 0) * reach_ * gapScale() * 1.3;
      }
      if (finish) {
        tops = _pickTops(c, reachable);
        if (!tops.empty()) break;
      }
    }

    if (wantJump && !jump && p.t >= dynoAt()) {
      Hold prev = nullptr;
      for (auto it = moves.rbegin(); it != moves.rend() && !prev; ++it)
        if (it->hold->index != c->index) prev = it->hold;
      for (auto it = starts.rbegin(); it != starts.rend() && !prev; ++it)
        if ((*it)->index != c->index) prev = *it;
      // Tried before a normal move. If it fails, this round goes on with a normal move and a later
      // one tries again from the new hold. _dynoMove takes the jump feet itself but leaves the
      // target to be taken here.
      if (std::optional<Jump> found = _dynoMove(c, prev, p.t)) {
        jump = std::move(found);
        take(jump->target);
        moves.push_back(Move{jump->target, jump->length, jump->want});
        c = jump->target;
        continue;
      }
    }

    if (!J.empty()) {
      // Up to level 6 a strict jump starts from an easy hold, so from 0.2 of the path before the
      // jump point easy holds get a bonus.
      const bool preferEasy = wantJump && !jump && strictLevel && p.t >= dynoAt() - 0.2;
      const Hold h = _pick(
          J,
          [&](Hold h) {
            const double dist = _dist(c, h);
            const RoutePath::Projection on = _on(h);
            const double want =
                std::min(RouteGenerator::targetGap(c->grip, h->grip, t_, RouteGenerator::load(h->angle, h->height)) *
                             reach_ * gapScale(),
                         C);
            return -4 * sq((dist - want) / (0.12 * reach_ + 0.2 * want)) + _gripLog(h->grip, t_) -
                   1.2 * sq(on.d / std::max(_half(on.t), 0.05)) +
                   0.5 * (on.t - p.t) * path_.length() / std::max(dist, 0.05) +
                   (preferEasy && h->grip == HoldGrip::easy ? 1.0 : 0.0);
          },
          0.6);
      take(h);
      // Worked out again without the cap C, so a move shortened by the cap still counts as a
      // deviation in the score.
      const double wanted = RouteGenerator::targetGap(c->grip, h->grip, t_, RouteGenerator::load(h->angle, h->height)) *
                            reach_ * gapScale();
      moves.push_back(Move{h, _dist(c, h), wanted});
      c = h;
      continue;
    }
    return std::nullopt;
  }
  if (tops.empty() || (wantJump && !jump)) return std::nullopt;

  Holds startFeet;
  if (options_.usesFeet()) startFeet = _startFeet(starts);

  Holds moveHolds;
  moveHolds.reserve(moves.size());
  for (const Move& m : moves) moveHolds.push_back(m.hold);
  const Hold zone = options_.zone ? _pickZone(moveHolds) : nullptr;

  Holds trackingFeet;
  if (options_.usesFeet()) {
    Holds placed = startFeet;
    if (jump) placed.insert(placed.end(), jump->feet.begin(), jump->feet.end());
    Holds hands = moveHolds;
    hands.insert(hands.end(), tops.begin(), tops.end());
    trackingFeet = _trackingFeet(std::move(placed), hands);
  }
  if (mediumUsed_) notes_.append(GenNote::mediumGripUsed);

  // The score: the negated sum of the penalties.
  double dev = 0.3;
  double band = 0;
  // With no moves dev stays at 0.3, so a route straight from start to top does not pass for a
  // perfect one.
  if (!moves.empty()) {
    dev = 0;
    for (const Move& m : moves) {
      dev += sq((m.actual - m.wanted) / (0.2 * m.wanted + 0.12 * reach_));
      const RoutePath::Projection on = _on(m.hold);
      band += sq(on.d / std::max(_half(on.t), 0.05));
    }
    dev /= double(moves.size());
    band /= double(moves.size());
  }
  std::array<int, 3> grips{};
  for (Hold h : starts) ++grips[size_t(h->grip)];
  for (Hold h : moveHolds) ++grips[size_t(h->grip)];
  for (Hold h : tops) ++grips[size_t(h->grip)];
  const double handCount = double(starts.size() + moveHolds.size() + tops.size());
  const std::array<double, 3> wantedMix = RouteGenerator::gripMix(t_);
  double mix = 0;
  // Summed differences of shares: 10 holds split 5, 4, 1 against a wanted 0.5, 0.3, 0.2 give 0 +
  // 0.1 + 0.1 = 0.2, which costs 0.24. handCount is at least 1, as a start hold is certain here.
  for (size_t g = 0; g < 3; ++g) mix += std::abs(grips[g] / handCount - wantedMix[g]);
  const double few = moves.size() < 2 ? 0.6 : (moves.size() == 2 ? 0.2 : 0.0);
  const double lastProgress = moves.empty() ? 0.0 : progress(moves.back().hold);
  const double shortfall = sq(std::max(0.0, 0.7 - lastProgress));

  RouteAttempt attempt;
  attempt.score = -(2.5 * dev + 1.2 * mix + 0.6 * band + few + 1.5 * shortfall);
  for (Hold h : starts) attempt.points.append(pointOf(h, GenRole::start));
  for (Hold h : moveHolds) attempt.points.append(pointOf(h, h == zone ? GenRole::zone : GenRole::move));
  for (Hold h : tops) attempt.points.append(pointOf(h, GenRole::top));
  for (Hold h : startFeet) attempt.points.append(pointOf(h, GenRole::foot));
  for (Hold h : trackingFeet) attempt.points.append(pointOf(h, GenRole::foot));
  if (jump)
    for (Hold h : jump->feet) attempt.points.append(pointOf(h, GenRole::dynoFoot));
  attempt.notes = notes_;
  attempt.areas = areas_;
  if (jump) attempt.dyno = jump->info;
  return attempt;
}

// Prefers a move near 0.55 of the path that is not hard. With none between 0.3 and 0.8 it takes
// the middle of the list, index 2 of 5, unless there are fewer than three moves; then it notes
// that and gives no zone.
Hold RouteBuilder::_pickZone(const Holds& moves) {
  Holds middle;
  for (Hold h : moves) {
    const double s = progress(h);
    if (s >= 0.3 && s <= 0.8) middle.push_back(h);
  }
  if (!middle.empty())
    return _pick(
        middle,
        [&](Hold h) {
          return -4 * sq(progress(h) - 0.55) + (h->grip == HoldGrip::hard ? -1.2 : 0.0) +
                 (h->grip == HoldGrip::easy ? 0.4 : 0.0);
        },
        0.3);
  if (moves.size() < 3) {
    notes_.append(GenNote::zoneTooShort);
    return nullptr;
  }
  return moves[moves.size() / 2];
}

// ---- tops, jump and feet ----

Holds RouteBuilder::_pickTops(Hold c, const Holds& reachable) {
  const double lim = std::min(RouteGenerator::maxGap(t_) * reach_, moveCap());
  const double hw = std::max(_half(1), 0.3);
  const Hold first = _pick(
      _gripFilter(reachable),
      [&](Hold h) {
        const double dist = _dist(c, h);
        const double want = std::min(RouteGenerator::targetGap(c->grip, h->grip, t_, 0) * reach_ * gapScale(), lim);
        return -3 * sq((dist - want) / (0.12 * reach_ + 0.2 * want)) + 0.8 * _gripLog(h->grip, t_ - 0.1) -
               1.5 * sq(_toEnd(h) / hw) + 0.4 * (h->my - c->my) / std::max(dist, 0.05);
      },
      0.5);
  if (!first) return {};
  take(first);
  Holds tops{first};
  if (options_.tops != 2) return tops;

  // The second top is sought in stages: a top 0.08 to 0.45 m away at a similar height, then the
  // nearest free top, then the nearest free hand hold not far below. If these fail, one top is
  // accepted.
  Holds free;
  Holds close;
  for (Hold h : tops_) {
    if (isUsed(h)) continue;
    free.push_back(h);
    const double d = _dist(first, h);
    if (d >= 0.08 && d <= 0.45 && std::abs(h->my - first->my) <= 0.3) close.push_back(h);
  }
  Hold second = _pick(
      _gripFilter(close), [&](Hold h) { return -sq((_dist(first, h) - 0.25) / 0.2); }, 0.45);
  if (!second) second = fallback(_nearest(first, free));
  if (!second) {
    Holds higher;
    for (Hold h : hands_)
      if (!isUsed(h) && h->my > first->my - 0.4) higher.push_back(h);
    second = fallback(_nearest(first, higher));
  }
  if (second) {
    take(second);
    tops.push_back(second);
  }
  return tops;
}

std::optional<RouteBuilder::Jump> RouteBuilder::_dynoMove(Hold c, Hold prev, double s) {
  // At t = 0.2 the jump aims at 0.64 of the reach, 1.12 m for a reach of 1.75 m. relax_ loosens
  // the length tolerance and the foot radius step by step, and at 2 also the progress asked for.
  const double want = (0.7 * t_ + 0.5) * reach_;
  const bool strict = relax_ == 0 && options_.effectiveLevel() <= 6;
  if (strict && c->grip != HoldGrip::easy) return std::nullopt;
  const double tol = (relax_ == 0 ? 0.12 : relax_ == 1 ? 0.2 : 0.3) * reach_;
  const double q = relax_ == 2 ? 0.1 : 0.3;

  using Grips = std::array<bool, 3>;
  constexpr Grips easy{true, false, false};
  constexpr Grips easyMedium{true, true, false};
  constexpr Grips every{true, true, true};
  std::vector<Grips> gripSets;
  if (relax_ == 0)
    gripSets.push_back(t_ < 0.55 ? easy : t_ < 0.8 ? easyMedium : every);
  else
    gripSets.push_back(relax_ == 1 ? easyMedium : every);
  if (!strict) {
    gripSets.push_back(easyMedium);
    gripSets.push_back(every);
  }

  Holds candidates;
  // For a set of grips the band is widened first; grips are relaxed after that, and in the strict
  // search not at all.
  for (const Grips& allowed : gripSets) {
    for (double factor : kJumpCorridors) {
      for (Hold h : hands_) {
        if (isUsed(h) || !allowed[size_t(h->grip)] || !_clear(h, kClearGap)) continue;
        const RoutePath::Projection on = _on(h);
        const double dist = _dist(c, h);
        if (on.d <= _half(on.t) * factor && std::abs(dist - want) <= tol && (on.t - s) * path_.length() >= q * dist)
          candidates.push_back(h);
      }
      if (!candidates.empty()) break;
    }
    if (!candidates.empty()) break;
  }
  if (candidates.empty()) return std::nullopt;

  const Hold target = _pick(
      candidates,
      [&](Hold h) {
        const RoutePath::Projection on = _on(h);
        return -4 * sq((_dist(c, h) - want) / tol) - 0.9 * int(h->grip) - 1.2 * sq(on.d / std::max(_half(on.t), 0.05));
      },
      0.4);
  const int dir = target->mx >= c->mx + 0.05 ? 1 : (target->mx <= c->mx - 0.05 ? -1 : 0);
  const double rf = relax_ == 0 ? 0.2 : relax_ == 1 ? 0.3 : 0.45;

  // The free hold nearest to (px, py) within the given share of the reach. The target and the feet
  // chosen so far are not taken yet, so _clear does not see them and their spacing is checked
  // here.
  const auto foot = [&](double px, double py, const Holds& excluded, double radiusFactor) -> Hold {
    Hold best = nullptr;
    double bestD = radiusFactor * reach_;
    for (Hold h : all_) {
      if (isUsed(h) || h->inTop || !_clear(h, footGap())) continue;
      if (std::find(excluded.begin(), excluded.end(), h) != excluded.end()) continue;
      if (_dist(h, target) < footGap() + h->radius + target->radius) continue;
      if (std::any_of(excluded.begin(), excluded.end(),
                      [&](Hold e) { return _dist(h, e) < footGap() + h->radius + e->radius; }))
        continue;
      const double d = std::hypot(h->mx - px, h->my - py);
      if (d < bestD) {
        bestD = d;
        best = h;
      }
    }
    return best;
  };

  const Hold main = foot(c->mx, c->my - 0.75 * reach_, {}, rf);
  if (!main) return std::nullopt;
  const double w = random_.nextDouble();
  const Hold second = foot(c->mx + dir * 0.12 * reach_, c->my - (0.2 + 0.3 * w) * reach_, {main}, rf);
  if (!second && relax_ == 0) return std::nullopt;
  bool twoHands = false;
  if (prev) {
    const double b = random_.nextDouble();
    twoHands = b < 0.5 && _dist(prev, c) <= 0.6 * reach_ && std::abs(prev->my - c->my) <= 0.5 * reach_;
  }
  Hold belowTarget = nullptr;
  if (random_.nextDouble() < 0.9) {
    Holds excluded{main};
    if (second) excluded.push_back(second);
    belowTarget = foot(target->mx, target->my - 0.6 * reach_, excluded, rf + 0.05);
  }

  Jump jump;
  // Holds are taken at this point, after the last way to fail, so an early return leaves them free
  // for the normal move that follows.
  for (Hold f : {main, second, belowTarget}) {
    if (!f) continue;
    take(f);
    jump.feet.push_back(f);
    jump.info.feet.append(photoOf(f));
  }
  jump.length = _dist(c, target);
  jump.info.from = photoOf(c);
  jump.info.to = photoOf(target);
  if (twoHands) jump.info.otherHand = photoOf(prev);
  jump.info.spans = jump.length / reach_;
  jump.info.relax = relax_;
  jump.want = want;
  jump.target = target;
  return jump;
}

Holds RouteBuilder::_startFeet(const Holds& starts) {
  double x0 = 0;
  double H = std::numeric_limits<double>::infinity();
  double y0 = std::numeric_limits<double>::infinity();
  for (Hold h : starts) {
    x0 += h->mx;
    H = std::min(H, h->height);
    y0 = std::min(y0, h->my);
  }
  x0 /= double(starts.size());

  Holds pool = pointersTo(wall_.feetHolds);
  if (pool.empty())
    for (Hold h : all_)
      if (!h->inTop && h->height < H - 0.3) pool.push_back(h);
  if (pool.empty()) {
    notes_.append(GenNote::noFeetHolds);
    return {};
  }
  const double k = slope();
  addArea(x0, y0, 0.3, 1.6, 0.12, true);

  const auto isFree = [&](Hold h) { return !isUsed(h) && _clear(h, footGap()); };
  // dh is the height below the lower hand. f = 1 allows 0.3 to 1.6 m; f = 1.8 allows 0.17 to 2.88
  // m and a wider side limit, and is tried when the first finds nothing.
  const auto inPyramid = [&](Hold h, double f) {
    const double dh = H - h->height;
    return dh >= 0.3 / f && dh <= 1.6 * f && std::abs(h->mx - x0) <= (k * dh + 0.12) * f;
  };
  Holds candidates;
  for (double f : {1.0, 1.8}) {
    for (Hold h : pool)
      if (isFree(h) && inPyramid(h, f)) candidates.push_back(h);
    if (!candidates.empty()) break;
  }
  if (candidates.empty()) {
    for (Hold h : pool)
      if (isFree(h)) candidates.push_back(h);
    std::stable_sort(candidates.begin(), candidates.end(), [&](Hold a, Hold b) {
      return sq(a->mx - x0) + sq(H - a->height) < sq(b->mx - x0) + sq(H - b->height);
    });
    if (candidates.size() > 4) candidates.resize(4);
  }

  const auto footScore = [&](Hold h) {
    const double dh = H - h->height;
    return -2 * sq((dh - 0.85) / 0.6) - 1.5 * sq((h->mx - x0) / (0.6 * std::abs(dh) + 0.3));
  };
  const Hold first = _pick(candidates, footScore, 0.35);
  if (!first) return {};
  take(first);
  Holds feet{first};
  if (options_.startFeet != 2) return feet;

  const int side = signOf(first->mx - x0);
  Holds seconds;
  for (Hold h : candidates)
    if (isFree(h) && _dist(first, h) >= footGap() + first->radius + h->radius) seconds.push_back(h);
  const Hold second = _pick(
      seconds,
      [&](Hold h) {
        return footScore(h) + (signOf(h->mx - x0) != side ? 0.8 : 0.0) - sq((_dist(first, h) - 0.45) / 0.4);
      },
      0.35);
  if (!second) {
    notes_.append(GenNote::secondFootMissing);
    return feet;
  }
  take(second);
  feet.push_back(second);
  return feet;
}

// Goes through the hands in climbing order and may give a hand a foot when no placed one is in its
// area. Feet placed here join placedFeet, so a foot can also serve later hands. Each hand leaves
// one area record, used or not.
Holds RouteBuilder::_trackingFeet(Holds placedFeet, const Holds& hands) {
  const auto [p1, p2] = RouteGenerator::trackingFootChances(options_.effectiveLevel());
  const double k = slope();
  const double c = reach_;
  const auto below = [&](Hold hand, Hold h) {
    const double dy = hand->my - h->my;
    return dy >= 0.33 * c && dy <= c && std::abs(h->mx - hand->mx) <= k * dy + 0.1;
  };

  Holds result;
  for (Hold hand : hands) {
    const double hx = hand->mx;
    const double hy = hand->my;
    const auto area = [&](bool used) { addArea(hx, hy, 0.33 * c, c, 0.1, used); };
    if (std::any_of(placedFeet.begin(), placedFeet.end(),
                    [&](Hold f) { return f->index != hand->index && below(hand, f); })) {
      area(false);
      continue;
    }
    if (!(random_.nextDouble() < p1)) {
      area(false);
      continue;
    }
    Holds candidates;
    for (Hold h : all_)
      if (!isUsed(h) && !h->inTop && below(hand, h) && _clear(h, footGap())) candidates.push_back(h);
    if (candidates.empty()) {
      Holds loose;
      for (Hold h : all_) {
        if (isUsed(h) || h->inTop) continue;
        const double dy = hy - h->my;
        if (dy >= 0.2 * c && dy <= 1.3 * c && std::abs(h->mx - hx) <= 0.6 * c && _clear(h, footGap()))
          loose.push_back(h);
      }
      // The wider search adds one hold, the nearest to 0.65 of the reach below the hand; once that
      // is taken, no second foot is possible for this hand.
      if (const Hold nearest = _nearestTo(hx, hy - 0.65 * c, loose)) candidates.push_back(nearest);
    }
    if (candidates.empty()) {
      area(false);
      continue;
    }
    area(true);
    const Hold foot = candidates[size_t(random_.nextInt(int(candidates.size())))];
    take(foot);
    result.push_back(foot);
    placedFeet.push_back(foot);
    if (random_.nextDouble() < p2) {
      Holds seconds;
      for (Hold h : candidates)
        if (!isUsed(h) && _dist(foot, h) >= footGap() + foot->radius + h->radius) seconds.push_back(h);
      if (!seconds.empty()) {
        const Hold second = seconds[size_t(random_.nextInt(int(seconds.size())))];
        take(second);
        result.push_back(second);
        placedFeet.push_back(second);
      }
    }
  }
  return result;
}

}  // namespace dorv::generator
