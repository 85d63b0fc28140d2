/*
 * Parses route patterns once into typed segments, so that matching is a plain comparison segment
 * by segment against a decoded path. The constructor refuses malformed patterns, and join() builds
 * the full text that it is given for nested routes. When several patterns match one path,
 * moreSpecificThan() ranks them.
 */
#include "platform/router/path_pattern.h"

#include <QSet>

#include "platform/router/router_error.h"

namespace dorv::platform::router {

PathPattern::PathPattern(const QString& pattern) : text_(pattern) {
  if (!pattern.startsWith(QLatin1Char('/')))
    throw RouterError(QStringLiteral("the route pattern \"%1\" does not begin with \"/\"").arg(pattern));
  // The root keeps an empty segment list and so matches only an empty path; splitting the empty
  // rest would yield one empty part and throw.
  if (pattern == QLatin1String("/")) return;
  QSet<QString> names;
  for (const auto& part : pattern.mid(1).split(QLatin1Char('/'))) {
    if (part.isEmpty()) throw RouterError(QStringLiteral("the route pattern \"%1\" has an empty segment").arg(pattern));
    if (part.startsWith(QLatin1Char(':'))) {
      const auto name = part.mid(1);
      if (name.isEmpty())
        throw RouterError(QStringLiteral("the route pattern \"%1\" has a parameter without a name").arg(pattern));
      if (names.contains(name))
        throw RouterError(
            QStringLiteral("the route pattern \"%1\" names the parameter \"%2\" twice").arg(pattern, name));
      names.insert(name);
      segments_.append({name, true});
    } else {
      segments_.append({part, false});
    }
  }
}

std::optional<QHash<QString, QString>> PathPattern::match(const QStringList& segments) const {
  if (segments.size() != segments_.size()) return std::nullopt;
  QHash<QString, QString> parameters;
  for (qsizetype i = 0; i < segments.size(); ++i) {
    const auto& own = segments_[i];
    if (own.parameter)
      parameters.insert(own.text, segments[i]);
    else if (own.text != segments[i])
      return std::nullopt;
  }
  return parameters;
}

QString PathPattern::join(const QString& parent, const QString& child) {
  if (parent.isEmpty()) return child;
  if (child.startsWith(QLatin1Char('/')))
    throw RouterError(
        QStringLiteral("the route \"%1\" below \"%2\" must be relative (no leading \"/\")").arg(child, parent));
  // The general case would give "//walls" here, which the constructor refuses for its empty
  // segment.
  if (parent == QLatin1String("/")) return parent + child;
  return parent + QLatin1Char('/') + child;
}

bool PathPattern::moreSpecificThan(const PathPattern& other) const {
  const auto count = std::min(segments_.size(), other.segments_.size());
  for (qsizetype i = 0; i < count; ++i) {
    // Only the kinds are compared: "/walls/new" beats "/walls/:wallId" at the second segment.
    if (segments_[i].parameter != other.segments_[i].parameter) return !segments_[i].parameter;
  }
  return false;
}

}  // namespace dorv::platform::router
