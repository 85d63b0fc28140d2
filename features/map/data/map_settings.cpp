/*
 * Resolves the map's outside addresses on each call, an environment variable taking precedence
 * over the value built in, and fills in tile URLs.
 */
#include "features/map/data/map_settings.h"

#include "dorv/build_settings.h"

namespace dorv::map {

namespace {
// A variable set to an empty text counts as unset, so it cannot blank out an address.
QString setting(const char* variable, const char* built) {
  const QString fromEnvironment = qEnvironmentVariable(variable);
  return fromEnvironment.isEmpty() ? QString::fromUtf8(built) : fromEnvironment;
}
QString withoutTrailingSlash(QString s) {
  while (s.endsWith(QLatin1Char('/'))) s.chop(1);
  return s;
}
}  // namespace

QString tileUrlTemplate() { return setting("DORV_TILE_URL", build::kTileUrl); }

// Tile 12, 2262, 1400 turns "/{z}/{x}/{y}.png" into "/12/2262/1400.png".
QUrl tileUrl(int z, int x, int y) {
  QString t = tileUrlTemplate();
  t.replace(QLatin1String("{z}"), QString::number(z));
  t.replace(QLatin1String("{x}"), QString::number(x));
  t.replace(QLatin1String("{y}"), QString::number(y));
  return QUrl(t);
}

QUrl placeSearchBase() { return QUrl(withoutTrailingSlash(setting("DORV_PLACE_SEARCH_URL", build::kPlaceSearchUrl))); }

QUrl mapCopyrightPage() {
  return QUrl(withoutTrailingSlash(setting("DORV_MAP_WEB_URL", build::kMapWebUrl)) + QStringLiteral("/copyright"));
}

}  // namespace dorv::map
