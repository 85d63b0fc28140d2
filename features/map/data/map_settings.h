// The outside hosts of the maps: the tile URL template, the place search service and the map's
// web site (its copyright page). Build settings, overridden by DORV_TILE_URL, DORV_PLACE_SEARCH_URL
// and DORV_MAP_WEB_URL, so that tests and users can point them elsewhere.
#pragma once

#include <QString>
#include <QUrl>

namespace dorv::map {

// "https://host/{z}/{x}/{y}.png"
QString tileUrlTemplate();
QUrl tileUrl(int z, int x, int y);
// The search service's base; the search path is "/search" below it.
QUrl placeSearchBase();
QUrl mapCopyrightPage();

// The User-Agent of tile requests: the map component and the application id in parentheses.
inline constexpr const char kTileUserAgent[] = "DorvMap/1.0 (com.dorv.sk)";

}  // namespace dorv::map
