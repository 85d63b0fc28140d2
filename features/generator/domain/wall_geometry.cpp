/*
 * Models the photo as taken by a camera standing in front of a wall profile of straight sections,
 * and uses that to convert between photo rows and metres. The constructor fixes the profile and
 * the lens, then solves tilt and distance; the later methods only read that state. _hit() casts
 * the ray of a row against the profile, sAt() and xScaleAt() turn the hit into metres or fall back
 * to linear estimates, and the remaining conversions build on those two. The way back to the photo
 * has no closed formula and is found by bisection over sAt().
 */
#include "features/generator/domain/wall_geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace dorv::generator {

namespace {

constexpr double kCameraHeight = 0.2;  // metres above the floor line
constexpr double kRadians = std::numbers::pi / 180;
constexpr int kSolveSteps = 90;
constexpr int kRowSteps = 40;
constexpr int kWideLensRounds = 6;
constexpr double kTypicalReach = 1.75;

// Angles are measured from the vertical, positive leaning towards the camera: 4 m at 30 degrees
// rise about 3.46 m and come 2 m closer.
double radians(const WallSection& s) { return s.angleDeg * kRadians; }

}  // namespace

WallGeometry::WallGeometry(WallTemplate tpl) : template_(std::move(tpl)) {
  aspect_ = template_.photoW >= 1 && template_.photoH >= 1 ? double(template_.photoW) / template_.photoH : 0.75;
  bounds_ = template_.bounds;
  sections_ = template_.sections;
  // A template read from its document always has n sections and n + 1 bounds; one built by hand
  // without them gets the document's fallback profile.
  if (sections_.isEmpty() || bounds_.size() != sections_.size() + 1) {
    bounds_ = {0.93, 0.07};
    sections_ = {WallSection{4.0, 30.0}};
  }
  // Must run before _solveCamera(), which needs tanHalfV_ to turn rows into angles.
  _setupLens();
  cumS_ = {0};
  cumV_ = {0};
  for (const WallSection& s : std::as_const(sections_)) {
    cumS_.append(cumS_.last() + s.length);
    cumV_.append(cumV_.last() + s.length * std::cos(radians(s)));
  }
  _solveCamera();
}

void WallGeometry::_setupLens() {
  // Used when neither focal length is in a plausible range; the 35 mm equivalent is preferred over
  // the real one.
  double f = 18;
  const std::optional<double>& f35 = template_.focal35;
  const std::optional<double>& mm = template_.focalMm;
  if (f35 && *f35 >= 8 && *f35 <= 300)
    f = *f35;
  else if (mm && *mm > 0.5 && *mm < 10)
    f = *mm * 4.7;  // a phone-sized sensor
  else if (mm && *mm >= 10 && *mm <= 300)
    f = *mm * 1.5;
  focal35_ = std::clamp(f, 10.0, 120.0);
  const double longSide = std::max(aspect_, 1 / aspect_);
  // For a 3:4 photo e is 0.75 and half is 21.633 / 1.25 = 17.31, so at 18 mm tanHalfV_ is about
  // 0.96 and tanHalfH_ about 0.72.
  const double e = 1 / longSide;
  // Half the long side, in millimetres, of a frame of the photo's proportions with the diagonal
  // of a 36 x 24 mm frame.
  const double half = 21.633 / std::sqrt(e * e + 1);
  if (aspect_ <= 1) {
    tanHalfV_ = half / focal35_;
    tanHalfH_ = e * half / focal35_;
  } else {
    tanHalfV_ = e * half / focal35_;
    tanHalfH_ = half / focal35_;
  }
}

// The tangent of a row's angle to the optical axis: 0 in the middle row, positive above it, since
// y grows downward.
double WallGeometry::_v(double y) const { return (0.5 - y) * 2 * tanHalfV_; }

void WallGeometry::_solveCamera() {
  ox_ = {0};
  oz_ = {0};
  for (const WallSection& s : std::as_const(sections_)) {
    // The corners of the profile seen from the side: ox_ is the depth relative to the floor line,
    // negative towards the camera, and oz_ the height.
    ox_.append(ox_.last() - std::sin(radians(s)) * s.length);
    oz_.append(oz_.last() + std::cos(radians(s)) * s.length);
  }
  const double height = oz_.last();
  const double depth = ox_.last();
  if (height <= 0.25 || !(bounds_.first() > bounds_.last())) return;
  const double af = std::atan(_v(bounds_.first()));
  const double at = std::atan(_v(bounds_.last()));
  // The distance at which the ray through the floor bound, with tilt t, comes down exactly on the
  // floor line.
  const auto distFor = [af](double t) { return -kCameraHeight / std::tan(t + af); };
  // How far the ray through the top bound passes above the real top edge at that tilt; the wanted
  // tilt is where this is zero.
  const auto g = [&](double t) { return std::tan(t + at) * (depth + distFor(t)) - (height - kCameraHeight); };
  // Within these limits the floor ray points below the horizontal and the top ray above it, both
  // by less than 90 degrees.
  double lo = std::max(-at, -std::numbers::pi / 2 - af) + 1e-7;
  double hi = std::min(-af, std::numbers::pi / 2 - at) - 1e-7;
  // Bisection needs a change of sign between the ends. The negated comparisons also turn away NaN.
  if (lo >= hi || !(g(lo) < 0) || !(g(hi) > 0)) return;
  for (int i = 0; i < kSolveSteps; ++i) {
    const double mid = (lo + hi) / 2;
    const double value = g(mid);
    if (value >= 0 || std::isnan(value))
      hi = mid;
    else
      lo = mid;
  }
  const double tilt = (lo + hi) / 2;
  const double dist = distFor(tilt);
  // The camera fields are set only after this check, so a rejected solution leaves camSolved_
  // false and the linear estimates in use.
  if (!std::isfinite(dist) || dist <= 0.05 || dist > 60 || depth + dist <= 0.05) return;
  pitch_ = tilt;
  camDist_ = dist;
  camSolved_ = true;
}

// Bounds fall from the floor upward, so a row exactly on a shared bound belongs to the lower
// section, and a row above the top to the last one.
int WallGeometry::_sectionOf(double y) const {
  const int n = int(sections_.size());
  for (int i = 0; i < n; ++i)
    if (bounds_[i + 1] <= y) return i;
  return n - 1;
}

double WallGeometry::_slope(int i) const {
  const double span = std::abs(bounds_[i] - bounds_[i + 1]);
  return span < 1e-6 ? 1.0 : sections_[i].length / span;
}

// Solves for the point where the ray and the line of a section cross: ray is the length from the
// camera, u the distance up the section. A level ray against a vertical first section gives u =
// 0.2, the camera height.
std::optional<WallGeometry::Hit> WallGeometry::_hit(double y) const {
  if (!camSolved_) return std::nullopt;
  const double a = pitch_ + std::atan(_v(y));
  const int n = int(sections_.size());
  std::optional<Hit> fallback;
  for (int i = 0; i < n; ++i) {
    const double p = radians(sections_[i]);
    const double length = sections_[i].length;
    const double l = -std::cos(a - p);
    if (std::abs(l) < 1e-9) continue;  // the ray runs along the section
    const double ahead = camDist_ + ox_[i];
    const double above = oz_[i] - kCameraHeight;
    const double ray = (-ahead * std::cos(p) - above * std::sin(p)) / l;
    const double u = (above * std::cos(a) - ahead * std::sin(a)) / l;
    // The crossing lies behind the camera.
    if (ray <= 0) continue;
    const double t = u / length;
    const Hit hit{a, cumS_[i] + u, ray};
    if (t >= -1e-9 && t <= 1.000000001) return hit;
    // Rows below the floor line or above the top meet the extension of the first or last section;
    // this counts only if no section is really hit.
    if (!fallback && ((i == 0 && t < 0) || (i == n - 1 && t > 1))) fallback = hit;
  }
  return fallback;
}

double WallGeometry::sAt(double y) const {
  const double floor = bounds_.first();
  // Beyond the marked bounds the average scale of the outer section is carried on. With bounds
  // 0.93 and 0.07 and 4 m, row 0.95 gives about -0.093.
  if (y >= floor) return -(y - floor) * _slope(0);
  if (y > bounds_.last()) {
    const int i = _sectionOf(y);
    const double e = bounds_[i];
    const double d = bounds_[i + 1];
    const double length = sections_[i].length;
    const std::optional<Hit> he = _hit(e);
    const std::optional<Hit> hd = _hit(d);
    const std::optional<Hit> hy = _hit(y);
    // The ray hits are rescaled between those of the section's two bounds, so a marked bound gets
    // exactly its summed length even where the camera model disagrees with the mark.
    if (he && hd && hy && std::abs(hd->s - he->s) > 1e-6) {
      const double f = std::clamp((hy->s - he->s) / (hd->s - he->s), 0.0, 1.0);
      return cumS_[i] + f * length;
    }
    return cumS_[i] + (e - y) / (e - d) * length;
  }
  return cumS_.last() + (bounds_.last() - y) * _slope(int(sections_.size()) - 1);
}

double WallGeometry::heightAt(double y) const {
  const double s = sAt(y);
  if (s <= 0) return 0;
  const int n = int(sections_.size());
  int i = n - 1;
  for (int k = 0; k < n; ++k) {
    if (cumS_[k + 1] >= s) {
      i = k;
      break;
    }
  }
  return cumV_[i] + (s - cumS_[i]) * std::cos(radians(sections_[i]));
}

double WallGeometry::dsDy(double y) const {
  const double lo = std::clamp(y - 0.004, 0.0, 1.0);
  const double hi = std::clamp(y + 0.004, 0.0, 1.0);
  // For a row well outside the photo both ends clamp to the same edge and there is nothing to
  // difference.
  if (hi - lo < 1e-9) return _slope(_sectionOf(y));
  return std::abs(sAt(lo) - sAt(hi)) / (hi - lo);
}

double WallGeometry::xScaleAt(double y) const {
  if (const std::optional<Hit> hit = _hit(y)) {
    // Ray length times the cosine of the angle to the optical axis is the depth, and the depth
    // times 2 * tanHalfH_ is the width the photo covers there.
    const double w = hit->length * std::cos(hit->angle - pitch_) * 2 * tanHalfH_;
    if (std::isfinite(w) && w > 0) return w;
  }
  return dsDy(y) * aspect_;
}

double WallGeometry::_lensScale(double x, double y) const {
  // Relative to the squared distance of a corner, so the scale goes from 1 in the centre to 0.9 in
  // the corners.
  const double r2 = ((x - 0.5) * (x - 0.5) + (y - 0.5) * (y - 0.5)) / 0.5;
  return 1 - 0.1 * std::clamp(r2, 0.0, 1.0);
}

std::pair<double, double> WallGeometry::toMeters(double x, double y) const {
  const double s = sAt(y);
  const double mx = (x - 0.5) * xScaleAt(y);
  if (!template_.wideLens) return {s, mx};
  const double k = _lensScale(x, y);
  const double s0 = sAt(0.5);
  return {s0 + (s - s0) * k, mx * k};
}

// Relies on s falling as y grows. An s outside the photo ends up at its top or bottom edge.
double WallGeometry::_rowOf(double s) const {
  double lo = 0;
  double hi = 1;
  for (int i = 0; i < kRowSteps; ++i) {
    const double mid = (lo + hi) / 2;
    const double at = sAt(mid);
    if (at <= s || std::isnan(at))
      hi = mid;
    else
      lo = mid;
  }
  return (lo + hi) / 2;
}

QPointF WallGeometry::_toPhotoPlain(double mx, double s) const {
  const double y = _rowOf(s);
  return QPointF(mx / xScaleAt(y) + 0.5, y);
}

QPointF WallGeometry::toPhoto(double mx, double s) const {
  QPointF p = _toPhotoPlain(mx, s);
  if (!template_.wideLens) return p;
  const double s0 = sAt(0.5);
  // The lens scale depends on the photo point being looked for, so the point is refined round by
  // round, starting from the uncorrected one.
  for (int round = 0; round < kWideLensRounds; ++round) {
    const double k = _lensScale(p.x(), p.y());
    const double y = _rowOf((s - s0) / k + s0);
    p = QPointF(mx / k / xScaleAt(y) + 0.5, y);
  }
  return p;
}

double WallGeometry::reachMeters(const std::optional<ReachCircle>& circle) const {
  const ReachCircle c = circle.value_or(template_.reach);
  const double across = xScaleAt(c.y);
  const double d = c.r * aspect_;  // the radius as a fraction of the photo's height
  const double along = std::abs(sAt(std::clamp(c.y - d, 0.0, 1.0)) - sAt(std::clamp(c.y + d, 0.0, 1.0)));
  // The mean of the circle's width and height in metres: twice the horizontal radius plus the
  // vertical extent, halved.
  const double reach = across * c.r + along / 2;
  // Needed before the clamp, which would let NaN through.
  if (std::isnan(reach)) return 0.6;
  return std::clamp(reach, 0.6, 4.0);
}

// Bisects on the reach growing with the radius; if no radius in the range gives the typical reach,
// the result lies at one end of the range.
double WallGeometry::radiusForMeters(double x, double y) const {
  double lo = 0.05;
  double hi = 0.75;
  for (int i = 0; i < kRowSteps; ++i) {
    const double mid = (lo + hi) / 2;
    const double reach = reachMeters(ReachCircle{x, y, mid});
    if (reach >= kTypicalReach || std::isnan(reach))
      hi = mid;
    else
      lo = mid;
  }
  return (lo + hi) / 2;
}

}  // namespace dorv::generator
