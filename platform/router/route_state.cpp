/*
 * Converts between location text and its parts, and looks up the parameters a page was opened
 * with. The path stays percent-encoded until decodedSegments() splits it, while query names and
 * values are decoded as they are parsed. A missing path parameter throws, because the pattern
 * promises it; a missing query parameter is an ordinary result.
 */
#include "platform/router/route_state.h"

#include <QUrl>

#include "platform/router/router_error.h"

namespace dorv::platform::router {
namespace {

QString decodeQueryComponent(QString text) {
  // Must come before the percent-decoding: "a%2Bb" has to end as "a+b", not as "a b".
  text.replace(QLatin1Char('+'), QLatin1Char(' '));
  return QUrl::fromPercentEncoding(text.toUtf8());
}

QString encodeQueryComponent(const QString& text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); }

}  // namespace

Location Location::parse(const QString& text) {
  if (!text.startsWith(QLatin1Char('/')) || text.startsWith(QLatin1String("//")))
    throw RouterError(QStringLiteral("the location \"%1\" is not a path that begins with one \"/\"").arg(text));
  QString rest = text;
  // The fragment goes first, so that a "?" behind the "#" does not start a query.
  if (const auto hash = rest.indexOf(QLatin1Char('#')); hash >= 0) rest.truncate(hash);

  Location location;
  const auto question = rest.indexOf(QLatin1Char('?'));
  location.path = question >= 0 ? rest.left(question) : rest;
  while (location.path.size() > 1 && location.path.endsWith(QLatin1Char('/'))) location.path.chop(1);

  if (question >= 0) {
    const auto query = rest.mid(question + 1);
    for (const auto& part : query.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
      const auto equals = part.indexOf(QLatin1Char('='));
      // "tag" and "tag=" both give the name with an empty value; only the first "=" separates, so
      // "a=b=c" has the value "b=c".
      const auto name = equals >= 0 ? part.left(equals) : part;
      const auto value = equals >= 0 ? part.mid(equals + 1) : QString();
      location.query.append({decodeQueryComponent(name), decodeQueryComponent(value)});
    }
  }
  return location;
}

QString Location::toString() const { return buildLocation(path, query); }

QString buildLocation(const QString& path, const QueryItems& query) {
  QString text = path;
  for (qsizetype i = 0; i < query.size(); ++i) {
    text += QLatin1Char(i == 0 ? '?' : '&');
    text += encodeQueryComponent(query[i].first) + QLatin1Char('=') + encodeQueryComponent(query[i].second);
  }
  return text;
}

std::optional<QStringList> decodedSegments(const QString& path) {
  QStringList segments;
  if (path == QLatin1String("/")) return segments;
  // Splitting before decoding keeps an encoded slash inside its segment: "/a%2Fb" is the one
  // segment "a/b".
  const auto parts = path.mid(1).split(QLatin1Char('/'));
  for (const auto& part : parts) {
    if (part.isEmpty()) return std::nullopt;
    segments.append(QUrl::fromPercentEncoding(part.toUtf8()));
  }
  return segments;
}

QString RouteState::pathParameter(const QString& name) const {
  const auto found = pathParameters.constFind(name);
  if (found == pathParameters.constEnd())
    throw RouterError(QStringLiteral("the route \"%1\" has no path parameter \"%2\"").arg(matchedPattern, name));
  return *found;
}

std::optional<QString> RouteState::queryParameter(const QString& name) const {
  for (const auto& [key, value] : queryItems)
    if (key == name) return value;
  return std::nullopt;
}

QStringList RouteState::queryParameterAll(const QString& name) const {
  QStringList values;
  for (const auto& [key, value] : queryItems)
    if (key == name) values.append(value);
  return values;
}

}  // namespace dorv::platform::router
