/*
 * Turns drags on the template's zone lines, section bounds and drawn areas into new templates or
 * outlines, in coordinates that are fractions of the photo with y growing downwards. A dragged
 * line first goes through the handle arithmetic, which keeps it on the photo, and is then held at
 * a gap from its partner line; the partner itself does not give way. Areas are flat lists of x and
 * y pairs, and their moves and resizes are cut as a whole so that the shape survives at the
 * border. No state is kept between calls, so the caller passes in the current template each time.
 */
#include "features/generator/presentation/screens/template_zone_edit.h"

#include <algorithm>
#include <cmath>

namespace dorv::generator {

namespace {

constexpr double kTinyOffset = 0.000001;
constexpr double kMinHalfWidth = 0.02;

ZoneLine zoneLine(double at, bool vertical, bool toRight = true) { return ZoneLine{at, at, vertical, toRight}; }

// The largest factor, at most `f`, that keeps a point g away from the mean c within the area range.
double cappedFactor(double f, double g, double c) {
  // Solves c + g * f = limit for f. With c = 0.5 and g = 0.5 the upper limit 1.5 allows at most f
  // = 2. Offsets within kTinyOffset of zero set no limit, which also avoids dividing by almost
  // nothing.
  if (g > kTinyOffset) return std::min(f, (TemplateZoneEdit::kAreaMax - c) / g);
  if (g < -kTinyOffset) return std::min(f, (TemplateZoneEdit::kAreaMin - c) / g);
  return f;
}

}  // namespace

ZoneLine TemplateZoneEdit::startLoDefault(bool vertical) {
  // A larger y is lower on the photo, so the horizontal band runs from 0.9 up to 0.66.
  return vertical ? zoneLine(0.04, true) : zoneLine(0.9, false);
}

ZoneLine TemplateZoneEdit::startHiDefault(bool vertical) {
  return vertical ? zoneLine(0.3, true) : zoneLine(0.66, false);
}

ZoneLine TemplateZoneEdit::topDefault(bool vertical) { return vertical ? zoneLine(0.75, true) : zoneLine(0.2, false); }

QPointF TemplateZoneEdit::pointAt(const ZoneLine& line, double t) {
  const double v = line.left + (line.right - line.left) * t;
  return line.vertical ? QPointF(v, t) : QPointF(t, v);
}

ZoneLine TemplateZoneEdit::moveLine(const ZoneLine& line, int handle, double c) {
  c = std::clamp(c, 0.0, 1.0);
  // Inverts the interpolation at t = 0.08, where c = left * 0.92 + right * 0.08. With right = 0.5
  // and c = 0.96, left becomes 0.92 / 0.92 = 1. When the clamp cuts the end, the handle stops
  // short of c.
  if (handle == 0) return line.copyWith({.left = std::clamp((c - line.right * 0.08) / 0.92, 0.0, 1.0)});
  if (handle == 2) return line.copyWith({.right = std::clamp((c - line.left * 0.08) / 0.92, 0.0, 1.0)});
  return shiftKeepTilt(line, c - (line.left + (line.right - line.left) * 0.5));
}

ZoneLine TemplateZoneEdit::shiftKeepTilt(const ZoneLine& line, double d) {
  // The comparisons with 0 keep lowest <= highest, which std::clamp requires even for a line that
  // already lies partly outside. For ends 0.2 and 0.6, d may run from -0.2 to 0.4.
  const double lowest = std::min(-std::min(line.left, line.right), 0.0);
  const double highest = std::max(1 - std::max(line.left, line.right), 0.0);
  d = std::clamp(d, lowest, highest);
  return line.copyWith({.left = line.left + d, .right = line.right + d});
}

WallTemplate TemplateZoneEdit::dragZone(const WallTemplate& tpl, bool feet, int handle, double c) {
  const ZoneLine moved = moveLine(feet ? tpl.feet : tpl.top, handle, c);
  // With a vertical top the two lines measure different axes, so no gap applies.
  if (tpl.top.vertical) return feet ? tpl.copyWith({.feet = moved}) : tpl.copyWith({.top = moved});
  if (feet) {
    // Each end is held separately: with the top at 0.2, feet dragged to 0.1 stop at 0.25. The
    // limit itself is capped at 1, so a top below 0.95 leaves less than kFeetGap.
    const ZoneLine kept{std::max(moved.left, std::min(tpl.top.left + kFeetGap, 1.0)),
                        std::max(moved.right, std::min(tpl.top.right + kFeetGap, 1.0)), false, true};
    return tpl.copyWith({.feet = kept});
  }
  const ZoneLine kept{std::min(moved.left, std::max(tpl.feet.left - kFeetGap, 0.0)),
                      std::min(moved.right, std::max(tpl.feet.right - kFeetGap, 0.0)), false, true};
  return tpl.copyWith({.top = kept});
}

std::pair<ZoneLine, ZoneLine> TemplateZoneEdit::startLines(const WallTemplate& tpl) {
  const ZoneLine lo = tpl.startLo.value_or(startLoDefault(false));
  ZoneLine hi = tpl.startHi.value_or(startHiDefault(false));
  // Both lines must share an orientation before their ends can be compared, so a mismatched upper
  // line is replaced, not converted.
  if (hi.vertical != lo.vertical) hi = startHiDefault(lo.vertical);
  return {lo, hi};
}

WallTemplate TemplateZoneEdit::dragStart(const WallTemplate& tpl, bool hi, int handle, double c) {
  // Works on the lines as shown and stores both at the end, so the first drag also writes defaults
  // into a template that had no start lines.
  auto [lo, up] = startLines(tpl);
  if (lo.vertical) {
    if (hi)
      up = moveLine(up, handle, c);
    else
      lo = moveLine(lo, handle, c);
  } else if (!hi) {
    const ZoneLine moved = moveLine(lo, handle, c);
    // The same per-end rule as in dragZone: with the upper line at 0.66, the lower one stops at
    // 0.7.
    lo = ZoneLine{std::max(moved.left, std::min(up.left + kStartGap, 1.0)),
                  std::max(moved.right, std::min(up.right + kStartGap, 1.0)), false, true};
  } else {
    const ZoneLine moved = moveLine(up, handle, c);
    up = ZoneLine{std::min(moved.left, std::max(lo.left - kStartGap, 0.0)),
                  std::min(moved.right, std::max(lo.right - kStartGap, 0.0)), false, true};
  }
  return tpl.copyWith({.startLo = lo, .startHi = up});
}

std::optional<QList<double>> TemplateZoneEdit::dragBound(const QList<double>& bounds, int index, double y) {
  if (index < 0 || index >= bounds.size()) return std::nullopt;
  // Bounds are stored in descending order, so the next index is the lower neighbour. For {0.7,
  // 0.4}, index 0 may move within 0.42..1 and index 1 within 0..0.68.
  const double lower = index + 1 < bounds.size() ? bounds[index + 1] + kBoundGap : 0.0;
  const double upper = index > 0 ? bounds[index - 1] - kBoundGap : 1.0;
  // Must come before the clamp, whose result is undefined when the limits are reversed.
  if (lower > upper) return std::nullopt;
  QList<double> out = bounds;
  out[index] = std::clamp(y, lower, upper);
  return out;
}

bool TemplateZoneEdit::isVertical(const WallTemplate& tpl, ZoneEdit zone) {
  switch (zone) {
    case ZoneEdit::start:
      return tpl.startLo.value_or(startLoDefault(false)).vertical;
    case ZoneEdit::feet:
      return tpl.feet.vertical;
    case ZoneEdit::top:
      return tpl.top.vertical;
  }
  return false;
}

WallTemplate TemplateZoneEdit::withVertical(const WallTemplate& tpl, ZoneEdit zone, bool vertical) {
  // Choosing the current orientation again returns early, so dragged positions are not reset to
  // the defaults.
  if (zone == ZoneEdit::feet || isVertical(tpl, zone) == vertical) return tpl;
  if (zone == ZoneEdit::start)
    return tpl.copyWith({.startLo = startLoDefault(vertical), .startHi = startHiDefault(vertical)});
  return tpl.copyWith({.top = topDefault(vertical)});
}

WallTemplate TemplateZoneEdit::withTopSide(const WallTemplate& tpl, bool toRight) {
  const double at = toRight ? 0.75 : 0.25;
  // Both ends get the same position, so any tilt is lost when the side is chosen.
  return tpl.copyWith({.top = tpl.top.copyWith({.left = at, .right = at, .toRight = toRight})});
}

// The result refers into tpl, so the template must outlive it.
const std::optional<Polygon>& TemplateZoneEdit::areaOf(const WallTemplate& tpl, ZoneEdit zone) {
  switch (zone) {
    case ZoneEdit::start:
      return tpl.startArea;
    case ZoneEdit::feet:
      return tpl.feetArea;
    case ZoneEdit::top:
      break;
  }
  return tpl.topArea;
}

WallTemplate TemplateZoneEdit::withArea(const WallTemplate& tpl, ZoneEdit zone, const std::optional<Polygon>& area) {
  WallTemplate::Changes c;
  switch (zone) {
    case ZoneEdit::start:
      c.startArea = area;
      // Removal is requested through the clear flag as well as the empty optional.
      c.clearStartArea = !area;
      break;
    case ZoneEdit::feet:
      c.feetArea = area;
      c.clearFeetArea = !area;
      break;
    case ZoneEdit::top:
      c.topArea = area;
      c.clearTopArea = !area;
      break;
  }
  return tpl.copyWith(c);
}

TemplateZoneEdit::AreaStats TemplateZoneEdit::areaStats(const Polygon& outline) {
  AreaStats s;
  const qsizetype n = outline.size() / 2;
  // An empty outline keeps the default statistics, which avoids dividing by zero.
  if (n == 0) return s;
  double sx = 0, sy = 0;
  for (qsizetype i = 0; i < n; ++i) {
    sx += outline[2 * i];
    sy += outline[2 * i + 1];
  }
  s.cx = sx / double(n);
  s.cy = sy / double(n);
  double hw = 0;
  for (qsizetype i = 0; i < n; ++i) hw = std::max(hw, std::abs(outline[2 * i] - s.cx));
  // The floor keeps scaleArea's division by hw finite for an outline without width.
  s.hw = std::max(hw, kMinHalfWidth);
  return s;
}

Polygon TemplateZoneEdit::moveArea(const Polygon& outline, QPointF point, QPointF centre) {
  double dx = point.x() - centre.x(), dy = point.y() - centre.y();
  const qsizetype n = outline.size() / 2;
  for (qsizetype i = 0; i < n; ++i) {
    const double x = outline[2 * i], y = outline[2 * i + 1];
    // For a point inside the range these limits enclose 0, so each further point can only shorten
    // the move. With x values 0.2 and 1.3, a dx of 0.5 is cut to 0.2 by the second point.
    dx = std::clamp(dx, kAreaMin - x, kAreaMax - x);
    dy = std::clamp(dy, kAreaMin - y, kAreaMax - y);
  }
  Polygon out = outline;
  for (qsizetype i = 0; i < n; ++i) {
    out[2 * i] += dx;
    out[2 * i + 1] += dy;
  }
  return out;
}

Polygon TemplateZoneEdit::scaleArea(const Polygon& outline, QPointF point, double hx) {
  const AreaStats s = areaStats(outline);
  // Dragging the handle 0.1 to the right with hw = 0.2 gives 0.1 / 0.2 + 1 = 1.5.
  double f = std::clamp((point.x() - hx) / s.hw + 1, 0.25, 4.0);
  const qsizetype n = outline.size() / 2;
  for (qsizetype i = 0; i < n; ++i) {
    // One factor serves both axes and all points, so the tightest limit applies to the whole
    // outline and its proportions stay.
    f = cappedFactor(f, outline[2 * i] - s.cx, s.cx);
    f = cappedFactor(f, outline[2 * i + 1] - s.cy, s.cy);
  }
  Polygon out = outline;
  for (qsizetype i = 0; i < n; ++i) {
    out[2 * i] = s.cx + (outline[2 * i] - s.cx) * f;
    out[2 * i + 1] = s.cy + (outline[2 * i + 1] - s.cy) * f;
  }
  return out;
}

int TemplateZoneEdit::holdsIn(const WallTemplate& tpl, ZoneEdit zone) {
  switch (zone) {
    case ZoneEdit::start:
      return tpl.countWhere([&tpl](const TemplateHold& h) { return tpl.inStartZone(h.x, h.y); });
    case ZoneEdit::feet:
      return tpl.feetHolds();
    case ZoneEdit::top:
      break;
  }
  return tpl.topHolds();
}

double TemplateZoneEdit::aspectOf(const WallTemplate& tpl) {
  return tpl.photoW >= 1 && tpl.photoH >= 1 ? double(tpl.photoW) / double(tpl.photoH) : 0.75;
}

double TemplateZoneEdit::reachRadius(const ReachCircle& reach, QPointF point, double aspect) {
  const double a = aspect > 0 ? aspect : 0.75;
  // y is a fraction of the height, and dividing by the aspect turns it into a fraction of the
  // width. At aspect 0.75, a dy of 0.3 counts as 0.4, so with dx = 0.3 the radius is 0.5.
  const double dx = point.x() - reach.x, dy = (point.y() - reach.y) / a;
  return std::sqrt(dx * dx + dy * dy);
}

}  // namespace dorv::generator
