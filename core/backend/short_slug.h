// The slug of a route's short link, a pure function of the wall and route ids shared by the client
// that writes `shortLinks/{slug}` and the access rule that keeps each slug on its own route.
#pragma once

#include <QString>

class QRegularExpression;

namespace dorv::core {

struct ShortSlugUtils {
  // Ten lower-case letters, five consonant-vowel pairs from the SHA-256 of "<wallId>/<routeId>"
  // (the route id alone when the wall id is empty).
  static QString forRoute(const QString& routeId, const QString& wallId);
};

// "^[A-Za-z0-9_-]{1,128}$": the ids a short link may name.
const QRegularExpression& shortLinkIdRegex();

}  // namespace dorv::core
