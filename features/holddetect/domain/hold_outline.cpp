/*
 * Polygon geometry for hold outlines, worked on as point lists and handed over as flat number
 * lists. A smooth outline comes about in two ways: closeAndSmooth thins and checks a drawn path,
 * while maskOutline resamples a probability mask onto a grid, labels its connected cells, has
 * traceBoundary walk round the largest group and passes that ring to smoothRing. Both ways then
 * average the ring twice and space points evenly along it.
 */
#include "features/holddetect/domain/hold_outline.h"

#include <QString>

#include <algorithm>
#include <cmath>

namespace dorv::holddetect {
namespace {

constexpr int kMaskSide = 28;

std::vector<QPointF> toPoints(const QList<double>& flat) {
  std::vector<QPointF> out;
  const qsizetype n = flat.size() / 2;
  out.reserve(size_t(n));
  for (qsizetype i = 0; i < n; ++i) out.emplace_back(flat[2 * i], flat[2 * i + 1]);
  return out;
}

QList<double> toFlat(const std::vector<QPointF>& points) {
  QList<double> out;
  out.reserve(qsizetype(points.size() * 2));
  for (const QPointF& p : points) out << p.x() << p.y();
  return out;
}

double areaOf(const std::vector<QPointF>& p) {
  const size_t n = p.size();
  if (n < 3) return 0;
  double sum = 0;
  for (size_t i = 0, j = n - 1; i < n; j = i++) sum += p[j].x() * p[i].y() - p[i].x() * p[j].y();
  return std::abs(sum) / 2;
}

double closedPerimeter(const std::vector<QPointF>& p) {
  double sum = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    const QPointF d = p[(i + 1) % p.size()] - p[i];
    sum += std::hypot(d.x(), d.y());
  }
  return sum;
}

// The mean of the 2k + 1 neighbours of every point, wrapping around the ring.
std::vector<QPointF> movingAverage(const std::vector<QPointF>& ring, int k) {
  const int n = int(ring.size());
  std::vector<QPointF> out(ring.size());
  for (int a = 0; a < n; ++a) {
    double sx = 0, sy = 0;
    for (int d = -k; d <= k; ++d) {
      // The double modulo keeps the index in range to the left of 0: with n = 10, a = 0 and d = -2
      // it is (-2 + 10) % 10 = 8.
      const QPointF& p = ring[size_t(((a + d) % n + n) % n)];
      sx += p.x();
      sy += p.y();
    }
    out[size_t(a)] = {sx / (2 * k + 1), sy / (2 * k + 1)};
  }
  return out;
}

// `count` points at equal arc lengths along the closed ring, starting at its first point.
std::vector<QPointF> resample(const std::vector<QPointF>& ring, int count, double tolerance) {
  // The ring must not be empty, because indices are taken modulo its size; both callers check this
  // first.
  const int n = int(ring.size());
  std::vector<double> cum(size_t(n) + 1, 0.0);
  for (int j = 0; j < n; ++j) {
    const QPointF d = ring[size_t((j + 1) % n)] - ring[size_t(j)];
    cum[size_t(j) + 1] = cum[size_t(j)] + std::hypot(d.x(), d.y());
  }
  const double length = cum[size_t(n)];
  std::vector<QPointF> out;
  out.reserve(size_t(count));
  int a = 0;
  for (int l = 0; l < count; ++l) {
    // Targets stop short of the full length, so the start is not repeated: length 8 and count 4
    // give 0, 2, 4, 6. As they only grow, a moves forward once through the ring.
    const double t = l * length / count;
    while (a < n - 1 && cum[size_t(a) + 1] < t) ++a;
    const int b = (a + 1) % n;
    const double seg = cum[size_t(a) + 1] - cum[size_t(a)];
    const double f = seg < tolerance ? 0.0 : (t - cum[size_t(a)]) / seg;
    out.push_back(ring[size_t(a)] + (ring[size_t(b)] - ring[size_t(a)]) * f);
  }
  return out;
}

int roundHalfAway(double v) { return int(std::round(v)); }

// The coordinate formatted with three decimals and read back, as the stored form is.
double round3(double v) { return QString::number(v, 'f', 3).toDouble(); }

}  // namespace

bool polygonContains(const QList<double>& outline, double x, double y) {
  const std::vector<QPointF> p = toPoints(outline);
  if (p.size() < 3) return false;
  bool inside = false;
  for (size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) {
    const double xi = p[i].x(), yi = p[i].y(), xj = p[j].x(), yj = p[j].y();
    // A corner exactly at y is treated like one with a smaller y, so a boundary that crosses y at
    // a corner toggles once, and horizontal edges are skipped.
    if ((y < yi) != (y < yj)) {
      const double cross = (xj - xi) * (y - yi) / (yj - yi + 1e-12) + xi;
      if (x < cross) inside = !inside;
    }
  }
  return inside;
}

double polygonArea(const QList<double>& outline) { return areaOf(toPoints(outline)); }

QList<double> compactOutline(const QList<double>& outline) {
  constexpr int kMaxPoints = 24;
  const std::vector<QPointF> p = toPoints(outline);
  const int n = int(p.size());
  // With 60 points the step is 2.5 and the indices taken are 0, 2, 5, 7, 10 and so on; up to 24
  // points are all kept.
  const double step = n > kMaxPoints ? double(n) / kMaxPoints : 1.0;
  QList<double> out;
  int taken = 0;
  for (double t = 0; t < n && taken < kMaxPoints; t += step, ++taken) {
    const QPointF& q = p[size_t(std::floor(t))];
    out << round3(q.x()) << round3(q.y());
  }
  return out;
}

std::optional<QList<double>> closeAndSmooth(const QList<double>& points, int count) {
  const std::vector<QPointF> drawn = toPoints(points);
  if (drawn.size() <= 7) return std::nullopt;
  std::vector<QPointF> kept{drawn.front()};
  for (size_t i = 1; i < drawn.size(); ++i) {
    const QPointF d = drawn[i] - kept.back();
    // The distance is squared, so points within 0.001 of the last kept one are dropped. Comparing
    // with the kept point, not the previous raw one, lets a slow drift add up until it counts.
    if (d.x() * d.x() + d.y() * d.y() > 1e-6) kept.push_back(drawn[i]);
  }
  const int m = int(kept.size());
  if (m <= 5) return std::nullopt;
  if (areaOf(kept) < 2e-5) return std::nullopt;
  // The window grows with the drawing: 40 kept points give 40 / 16 = 2.5, rounded to 3, thus a
  // mean of 7 points; 56 or more reach the limit of 4.
  const int k = std::clamp(roundHalfAway(m / 16.0), 1, 4);
  const std::vector<QPointF> smooth = movingAverage(movingAverage(kept, k), k);
  if (closedPerimeter(smooth) < 1e-4) return std::nullopt;
  // Half as many points as were kept, at least 10, but count wins: 30 points give 15, 12 give 10,
  // and with count 8 either gives 8.
  const int c = std::min(count, std::max(m / 2, 10));
  if (c <= 0) return std::nullopt;
  std::vector<QPointF> out = resample(smooth, c, 1e-12);
  for (QPointF& q : out) q = {std::clamp(q.x(), 0.0, 1.0), std::clamp(q.y(), 0.0, 1.0)};
  return toFlat(out);
}

QList<double> smoothRing(const std::vector<QPointF>& ring, int gridWidth, int gridHeight, double centreX,
                         double centreY) {
  if (ring.empty()) return {};
  const int k = std::clamp(roundHalfAway(closedPerimeter(ring) / 28.0), 1, 12);
  const std::vector<QPointF> smooth = movingAverage(movingAverage(ring, k), k);
  const int c = std::clamp(roundHalfAway(closedPerimeter(smooth) / 3.0), 10, 56);
  QList<double> out;
  out.reserve(2 * c);
  for (const QPointF& q : resample(smooth, c, 1e-9)) {
    // Half a cell and a little more outwards: the traced ring runs through the centres of the
    // boundary cells, inside the mask's true edge.
    const double d = std::hypot(q.x() - centreX, q.y() - centreY);
    // Moves the point 0.8 cells away from the centre whatever its distance; one lying on the
    // centre has no direction and stays.
    const double s = d >= 1e-6 ? 0.8 / d : 0.0;
    const double x = q.x() + (q.x() - centreX) * s;
    const double y = q.y() + (q.y() - centreY) * s;
    // Adds half a cell to reach the cell's centre, removes the empty border and divides by the
    // inner size: in a grid 30 wide, x = 1 becomes 0.5 / 28. The grid must therefore be wider and
    // higher than 2.
    out << (x + 0.5 - 1) / (gridWidth - 2) << (y + 0.5 - 1) / (gridHeight - 2);
  }
  return out;
}

std::vector<QPoint> traceBoundary(const std::vector<int>& labels, int label, int gridWidth, int gridHeight, int start) {
  // 0 west, then clockwise on screen (y grows downwards).
  static constexpr int dx[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
  static constexpr int dy[8] = {0, -1, -1, -1, 0, 1, 1, 1};
  const QPoint first(start % gridWidth, start / gridWidth);
  std::vector<QPoint> ring{first};
  QPoint at = first;
  // Arrival is taken as eastward, which suits the first cell in scan order. The search begins one
  // step clockwise from the cell just left: for dir = 4 that is (4 + 5) % 8 = 1, north-west.
  int dir = 4;
  const int maxSteps = 32 * (gridWidth + gridHeight);
  for (int step = 0; step < maxSteps; ++step) {
    std::optional<QPoint> next;
    for (int j = 0; j < 8; ++j) {
      const int d = (dir + 5 + j) % 8;
      const int nx = at.x() + dx[d], ny = at.y() + dy[d];
      if (nx < 0 || ny < 0 || nx >= gridWidth || ny >= gridHeight) continue;
      if (labels[size_t(ny * gridWidth + nx)] != label) continue;
      next = QPoint(nx, ny);
      dir = d;
      break;
    }
    // A lone cell has no neighbour and gives a ring of one; otherwise the first return to the
    // start closes the ring, and the start is not repeated.
    if (!next || *next == first) break;
    ring.push_back(*next);
    at = *next;
  }
  return ring;
}

std::optional<QList<double>> maskOutline(std::span<const float> masks, int offset, double boxWidth, double boxHeight) {
  if (offset < 0 || size_t(offset) + kMaskSide * kMaskSide > masks.size()) return std::nullopt;
  const int cols = std::clamp(roundHalfAway(boxWidth), 8, 96);
  const int rows = std::clamp(roundHalfAway(boxHeight), 8, 96);
  // One empty cell on each side keeps a component off the grid's edge.
  const int gw = cols + 2, gh = rows + 2;
  std::vector<unsigned char> grid(size_t(gw * gh), 0);
  auto mask = [&](int y, int x) {
    return double(masks[size_t(offset + kMaskSide * std::clamp(y, 0, 27) + std::clamp(x, 0, 27))]);
  };
  for (int r = 0; r < rows; ++r) {
    // Maps the cell's centre to mask coordinates whose whole numbers are pixel centres: with 56
    // rows, row 0 falls at -0.25, between rows -1 and 0, which the clamp in mask makes the same
    // row.
    const double fy = (r + 0.5) / rows * kMaskSide - 0.5;
    const int y0 = int(std::floor(fy));
    const double wy = fy - y0;
    for (int c = 0; c < cols; ++c) {
      const double fx = (c + 0.5) / cols * kMaskSide - 0.5;
      const int x0 = int(std::floor(fx));
      const double wx = fx - x0;
      const double v = mask(y0, x0) * (1 - wx) * (1 - wy) + mask(y0, x0 + 1) * wx * (1 - wy) +
                       mask(y0 + 1, x0) * (1 - wx) * wy + mask(y0 + 1, x0 + 1) * wx * wy;
      if (v >= 0.5) grid[size_t((r + 1) * gw + c + 1)] = 1;
    }
  }
  std::vector<int> labels(grid.size(), 0);
  int next = 0, best = 0, bestCells = 0, bestFirst = -1;
  std::vector<int> stack;
  for (int i = 0; i < gw * gh; ++i) {
    if (!grid[size_t(i)] || labels[size_t(i)]) continue;
    const int label = ++next;
    int cells = 0;
    // Labelled when pushed, not when popped, so no cell enters the stack twice.
    labels[size_t(i)] = label;
    stack.assign(1, i);
    while (!stack.empty()) {
      const int cell = stack.back();
      stack.pop_back();
      ++cells;
      const int cx = cell % gw, cy = cell / gw;
      for (int ny = cy - 1; ny <= cy + 1; ++ny)
        for (int nx = cx - 1; nx <= cx + 1; ++nx) {
          if (nx < 0 || ny < 0 || nx >= gw || ny >= gh) continue;
          const int n = ny * gw + nx;
          if (grid[size_t(n)] && !labels[size_t(n)]) {
            labels[size_t(n)] = label;
            stack.push_back(n);
          }
        }
    }
    // Strictly greater, so the first of equal components wins; i is its first cell in scan order,
    // the start traceBoundary expects.
    if (cells > bestCells) {
      best = label;
      bestCells = cells;
      bestFirst = i;
    }
  }
  if (best == 0 || bestCells < 4) return std::nullopt;
  const std::vector<QPoint> ring = traceBoundary(labels, best, gw, gh, bestFirst);
  if (ring.size() < 4) return std::nullopt;
  double sx = 0, sy = 0;
  std::vector<QPointF> cells;
  cells.reserve(ring.size());
  for (const QPoint& p : ring) {
    sx += p.x();
    sy += p.y();
    cells.emplace_back(p);
  }
  return smoothRing(cells, gw, gh, sx / double(ring.size()), sy / double(ring.size()));
}

}  // namespace dorv::holddetect
