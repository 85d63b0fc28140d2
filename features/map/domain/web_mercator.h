// Spherical Web Mercator (EPSG:3857) in the pixel space of 256-pixel tiles: a position at a zoom
// is a point in a world of 256 * 2^zoom pixels, x growing east from the antimeridian and y south
// from the northern limit. The map view, its tiles and its markers all meet here.
#pragma once

#include <QPointF>
#include <QtGlobal>

namespace dorv::map {

// A position in degrees.
struct LatLng {
  double lat = 0;
  double lng = 0;
  bool operator==(const LatLng&) const = default;
};

inline constexpr double kMinZoom = 3;
inline constexpr double kMaxZoom = 18;
inline constexpr int kTileSize = 256;
// The latitude at which the square world ends.
inline constexpr double kMaxLatitude = 85.0511287798066;

double clampZoom(double zoom);
// The width (= height) of the world in pixels at a zoom.
double worldSize(double zoom);
// The longitude brought into -180..180 (180 stays 180, -180 stays -180).
double wrapLongitude(double lng);
// The world pixel of a position (latitude clamped to the square world).
QPointF project(const LatLng& position, double zoom);
// The position of a world pixel; x is taken around the world, y clamped to it.
LatLng unproject(const QPointF& pixel, double zoom);

// The tile column taken around the world (negative and past-the-end columns wrap).
int wrapTileX(qint64 x, int tileZoom);
// The zoom of the tiles drawn for a camera zoom: the nearest whole level within the limits.
int tileZoomFor(double zoom);

}  // namespace dorv::map
