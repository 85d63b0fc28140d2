/*
 * Converts between degrees and world pixels, and between camera zooms and tile levels. project and
 * unproject undo each other within the square world, and both wrap longitude around it.
 */
#include "features/map/domain/web_mercator.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace dorv::map {

double clampZoom(double zoom) { return std::clamp(zoom, kMinZoom, kMaxZoom); }

double worldSize(double zoom) { return kTileSize * std::exp2(zoom); }

double wrapLongitude(double lng) {
  if (lng >= -180 && lng <= 180) return lng;
  // 190 gives 10 - 180 = -170. fmod keeps the sign, so -190 leaves -10, which needs the added 360
  // to reach 170.
  const double wrapped = std::fmod(lng + 180, 360);
  return (wrapped < 0 ? wrapped + 360 : wrapped) - 180;
}

QPointF project(const LatLng& position, double zoom) {
  const double size = worldSize(zoom);
  // Without the clamp, y would run off towards infinity near the poles.
  const double lat = std::clamp(position.lat, -kMaxLatitude, kMaxLatitude) * std::numbers::pi / 180;
  const double x = (wrapLongitude(position.lng) + 180) / 360 * size;
  const double y = (1 - std::log(std::tan(lat) + 1 / std::cos(lat)) / std::numbers::pi) / 2 * size;
  return {x, y};
}

LatLng unproject(const QPointF& pixel, double zoom) {
  const double size = worldSize(zoom);
  const double y = std::clamp(pixel.y(), 0.0, size);
  const double lng = wrapLongitude(pixel.x() / size * 360 - 180);
  const double n = std::numbers::pi * (1 - 2 * y / size);
  const double lat = std::atan(std::sinh(n)) * 180 / std::numbers::pi;
  return {lat, lng};
}

int wrapTileX(qint64 x, int tileZoom) {
  const qint64 count = qint64(1) << tileZoom;
  // Column -1 at zoom 3 leaves -1 and becomes 7.
  const qint64 wrapped = x % count;
  return int(wrapped < 0 ? wrapped + count : wrapped);
}

int tileZoomFor(double zoom) { return int(std::lround(clampZoom(zoom))); }

}  // namespace dorv::map
