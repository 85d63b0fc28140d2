/*
 * Computes where markers sit over a picture, how they move and what colour they get, from the
 * arguments alone: nothing is kept between calls, so the caller holds the shown positions and the
 * zoom they were spread for. transformZoom yields the kind of zoom that needsRespread and
 * drawsLeader take. spreadMarkers returns its points in input order, which lets glidePositions
 * pair old and new positions by index.
 */
#include "features/walls/domain/wall_map_markers.h"

#include <QLineF>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/theme/app_colors.h"
#include "core/utils/grade_levels.h"

namespace dorv::walls {

QList<QPointF> spreadMarkers(const QList<QPointF>& points, const QSizeF& size, double diameter,
                             const MarkerSpread& rule) {
  QList<QPointF> p = points;
  const qsizetype n = p.size();
  if (n <= 1) return p;
  const double half = diameter / 2;
  const double maxX = std::max(half, size.width() - half);
  const double maxY = std::max(half, size.height() - half);
  const double minDistance = rule.minDistanceFactor * diameter;
  for (int pass = 0; pass < rule.maxPasses; ++pass) {
    bool moved = false;
    for (qsizetype i = 0; i < n; ++i) {
      for (qsizetype j = i + 1; j < n; ++j) {
        QPointF v = p[j] - p[i];
        double d = std::hypot(v.x(), v.y());
        if (d >= minDistance) continue;
        // A near-zero vector gives no usable direction, so a unit vector at an angle made from the
        // indices takes its place, 0.7 rad for points 0 and 1.
        if (d < 0.01) {
          const double a = std::fmod(0.7 * double(j) + 2.399963 * double(i), 2 * std::numbers::pi);
          v = QPointF(std::cos(a), std::sin(a));
          d = 1;
        }
        // With diameter 20 and the default rule the minimum is 17; a gap of 10 moves each point
        // 3.5 + 0.2 = 3.7, which leaves 17.4 between them.
        const double push = (minDistance - d) / 2 + rule.extraPush;
        const QPointF step = v / d * push;
        p[i] -= step;
        p[j] += step;
        moved = true;
      }
    }
    // Clamping can bring points together again, so a pass that moved a pair is followed by another
    // check while passes remain.
    for (QPointF& q : p) q = QPointF(std::clamp(q.x(), half, maxX), std::clamp(q.y(), half, maxY));
    if (!moved) break;
  }
  return p;
}

QColor gradeMarkerColor(const QString& grade) {
  const QString g = grade.trimmed();
  constexpr QRgb kSlate = 0xFF7A869A;
  if (g == QLatin1String("?")) return QColor::fromRgba(kSlate);
  const std::optional<int> level = core::GradeUtils::toLevel(g);
  if (!level) return QColor::fromRgba(kSlate);
  if (*level <= 2) return QColor::fromRgba(0xFF1FA463);
  if (*level <= 6) return QColor::fromRgba(core::kBrandBlue);
  if (*level <= 10) return QColor::fromRgba(0xFFF08A24);
  return QColor::fromRgba(0xFFD64550);
}

double transformZoom(const QTransform& t) {
  // The length of a matrix row survives rotation, unlike m11 alone, which is 0 after a quarter
  // turn.
  const double sx = std::hypot(t.m11(), t.m12());
  const double sy = std::hypot(t.m21(), t.m22());
  return std::max(sx, sy);
}

bool needsRespread(double zoom, double spreadScale, const MarkerMotion& motion) {
  if (spreadScale <= 0) return true;
  // A hair of tolerance, so that a zoom of exactly 1.08 against 1 counts as the 8 % it is.
  return std::abs(zoom / spreadScale - 1) >= motion.respreadThreshold - 1e-9;
}

double easeOutCubic(double t) {
  const double u = 1 - std::clamp(t, 0.0, 1.0);
  return 1 - u * u * u;
}

QList<QPointF> glidePositions(const QList<QPointF>& from, const QList<QPointF>& to, double t) {
  const double e = easeOutCubic(t);
  QList<QPointF> out;
  out.reserve(to.size());
  for (qsizetype i = 0; i < to.size(); ++i) out.append(i < from.size() ? from[i] + (to[i] - from[i]) * e : to[i]);
  return out;
}

bool drawsLeader(const QPointF& spot, const QPointF& marker, double zoom, const MarkerMotion& motion) {
  const double z = zoom > 0 ? zoom : 1;
  return QLineF(spot, marker).length() * z >= motion.leaderMinScreenPixels - 1e-9;
}

}  // namespace dorv::walls
