// The geometry of the template editor's zones step and of its canvas handles, without widgets:
// dragging a zone line by one of its three handles (an end tilts it, the middle moves it), keeping
// the start band and the feet and top lines apart, the section bounds in their order, moving and
// resizing a drawn area, the orientation and side of the zone lines, and the reach circle's radius
// from a dragged point. Every operation takes values and returns new ones; none changes its input.
//
//   const WallTemplate moved = TemplateZoneEdit::dragZone(t, /*feet=*/true, /*handle=*/0, 0.5);
//   // moved.feet.left == (0.5 - 0.84 * 0.08) / 0.92 for a feet line at 0.84
#pragma once

#include <QPointF>

#include <array>
#include <optional>

#include "features/generator/domain/wall_template.h"
#include "features/generator/presentation/screens/template_editor_model.h"

namespace dorv::generator {

struct TemplateZoneEdit {
  // Where the three handles of a line sit, as fractions along it.
  static constexpr std::array<double, 3> kHandleAt{0.08, 0.5, 0.92};
  // A horizontal start band is at least this high, a horizontal top line this far above the feet.
  static constexpr double kStartGap = 0.04;
  static constexpr double kFeetGap = 0.05;
  static constexpr double kBoundGap = 0.02;
  // Moved and resized areas stay within this range.
  static constexpr double kAreaMin = -0.5;
  static constexpr double kAreaMax = 1.5;
  // The points of an area drawn by hand.
  static constexpr int kAreaPoints = 40;

  // The lines a zone takes when it has none or its orientation changes.
  static ZoneLine startLoDefault(bool vertical);
  static ZoneLine startHiDefault(bool vertical);
  static ZoneLine topDefault(bool vertical);

  // The point at fraction t along the line: (t, height) across, (position, t) top to bottom.
  static QPointF pointAt(const ZoneLine& line, double t);
  // Handle 0 or 2 moves that end so that its handle lands on c; handle 1 moves the whole line by the
  // middle without changing its tilt. c is the dragged point's y (across) or x (top to bottom),
  // clamped to 0..1.
  static ZoneLine moveLine(const ZoneLine& line, int handle, double c);
  // The line moved by d, d cut so that both ends stay within 0..1.
  static ZoneLine shiftKeepTilt(const ZoneLine& line, double d);
  // The feet line (feet) or the top line dragged, a horizontal top kept 0.05 above the feet.
  static WallTemplate dragZone(const WallTemplate& tpl, bool feet, int handle, double c);
  // The upper start line (hi) or the lower one dragged; a horizontal band stays 0.04 high with the
  // lower line below, vertical lines may cross.
  static WallTemplate dragStart(const WallTemplate& tpl, bool hi, int handle, double c);
  // The section bounds with bound i at y, kept 0.02 from its neighbours; none when there is no room.
  static std::optional<QList<double>> dragBound(const QList<double>& bounds, int index, double y);

  // The lines of the start band as the editor shows them: the defaults for absent lines, the upper
  // one made to match the lower one's orientation.
  static std::pair<ZoneLine, ZoneLine> startLines(const WallTemplate& tpl);
  // Whether the zone's lines run top to bottom (the start zone after its lower line).
  static bool isVertical(const WallTemplate& tpl, ZoneEdit zone);
  // The zone's lines in the default position of the orientation; the same template when it already
  // has it. The feet line has no orientation.
  static WallTemplate withVertical(const WallTemplate& tpl, ZoneEdit zone, bool vertical);
  // A vertical top line at 0.75 with the zone to its right, or at 0.25 with it to its left.
  static WallTemplate withTopSide(const WallTemplate& tpl, bool toRight);

  // The zone's drawn area, none when it has none.
  static const std::optional<Polygon>& areaOf(const WallTemplate& tpl, ZoneEdit zone);
  // The template with the zone's area replaced, or removed for none.
  static WallTemplate withArea(const WallTemplate& tpl, ZoneEdit zone, const std::optional<Polygon>& area);
  // The mean point of an outline and its largest sideways distance from it (at least 0.02).
  struct AreaStats {
    double cx = 0;
    double cy = 0;
    double hw = 0.02;
  };
  static AreaStats areaStats(const Polygon& outline);
  // The outline moved by point - centre, the move cut so that every point stays within -0.5..1.5.
  static Polygon moveArea(const Polygon& outline, QPointF point, QPointF centre);
  // The outline grown or shrunk about its mean point by the sideways movement of the size handle
  // from hx to the point: a factor of 0.25..4 per update, cut so that no point leaves -0.5..1.5.
  static Polygon scaleArea(const Polygon& outline, QPointF point, double hx);

  // The holds whose centres lie in the zone.
  static int holdsIn(const WallTemplate& tpl, ZoneEdit zone);

  // The reach radius (a fraction of the photo's width) that puts the circle's edge at the point of a
  // photo of `aspect` (width / height; 0.75 when unknown); not clamped.
  static double reachRadius(const ReachCircle& reach, QPointF point, double aspect);
  // The photo's width / height, 0.75 when either is unknown.
  static double aspectOf(const WallTemplate& tpl);
};

}  // namespace dorv::generator
