// Turns points of a template photo into positions in metres on the wall and back. The wall is
// unrolled into a flat sheet: s runs in metres along the wall's surface upward from the floor line
// (negative below it), x in metres sideways from the photo's vertical centre line. A row's s comes
// from a camera model (its lens from the photo's focal lengths, its tilt and distance solved so
// that the floor line and the top bound fall on their marked rows) whose viewing ray is cast
// against the wall's profile; where the camera cannot be solved or a ray misses, s runs linearly
// between the marked bounds. Ultra-wide lenses get a radial correction. Built once per template;
// nothing changes afterwards and nothing is cached.
//
//   const WallGeometry geometry(tpl);
//   const auto [s, mx] = geometry.toMeters(hold.x, hold.y);
#pragma once

#include <QList>
#include <QPointF>

#include <optional>
#include <utility>

#include "features/generator/domain/wall_template.h"

namespace dorv::generator {

class WallGeometry {
 public:
  explicit WallGeometry(WallTemplate tpl);

  const WallTemplate& templateOf() const { return template_; }
  double aspect() const { return aspect_; }
  const QList<double>& bounds() const { return bounds_; }
  const QList<WallSection>& sections() const { return sections_; }
  // The focal length used, as a 35 mm equivalent, 10..120.
  double focal35() const { return focal35_; }
  double pitch() const { return pitch_; }
  double camDist() const { return camDist_; }
  bool camSolved() const { return camSolved_; }
  // 0, then the running sums of the section lengths.
  const QList<double>& cumS() const { return cumS_; }
  double tanHalfV() const { return tanHalfV_; }
  double tanHalfH() const { return tanHalfH_; }

  // s at photo row y.
  double sAt(double y) const;
  // The vertical height above the floor line at row y; 0 below it.
  double heightAt(double y) const;
  double totalHeight() const { return cumV_.isEmpty() ? 0 : cumV_.last(); }
  // Metres of wall per unit of photo width at row y.
  double xScaleAt(double y) const;
  // Metres of surface per unit of photo height at row y.
  double dsDy(double y) const;
  // (s, x in metres) of a photo point.
  std::pair<double, double> toMeters(double x, double y) const;
  // The photo point of a metric position (x in metres, s).
  QPointF toPhoto(double mx, double s) const;
  // The reach in metres of a circle (the template's own when none), 0.6..4.0.
  double reachMeters(const std::optional<ReachCircle>& circle = std::nullopt) const;
  // The circle radius (a fraction of the photo width, 0.05..0.75) at centre (x, y) whose reach is
  // a typical arm span.
  double radiusForMeters(double x, double y) const;

  // Where the viewing ray of row y meets the profile: its angle above the horizontal, s and its length.
  struct Hit {
    double angle = 0;
    double s = 0;
    double length = 0;
  };
  std::optional<Hit> _hit(double y) const;
  // The index of the section that row y lies in.
  int _sectionOf(double y) const;

 private:
  void _setupLens();
  void _solveCamera();
  double _v(double y) const;
  double _slope(int section) const;
  double _lensScale(double x, double y) const;
  // The row whose s is `s`, by bisection.
  double _rowOf(double s) const;
  QPointF _toPhotoPlain(double mx, double s) const;

  WallTemplate template_;
  double aspect_ = 0.75;
  QList<double> bounds_;
  QList<WallSection> sections_;
  double focal35_ = 18;
  double tanHalfV_ = 0;
  double tanHalfH_ = 0;
  QList<double> cumS_;
  QList<double> cumV_;
  double pitch_ = 0;
  double camDist_ = 0;
  bool camSolved_ = false;
  QList<double> ox_;
  QList<double> oz_;
};

}  // namespace dorv::generator
