// Where the router is: a location split into its parts, and the state a page is built from.
#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <any>
#include <optional>
#include <utility>

namespace dorv::platform::router {

// Decoded query parameters in the order they were written; a name may occur more than once.
using QueryItems = QList<std::pair<QString, QString>>;

// A location as the router reads it: "/walls/w1?tag=x#top" -> path "/walls/w1", query tag=x. The
// fragment is dropped; trailing slashes of the path are removed ("/walls/" is "/walls").
struct Location {
  QString path;      // still percent-encoded, as written
  QueryItems query;  // decoded ("+" and "%20" both read as a space)

  // Throws RouterError when the text is not an absolute path ("/...").
  static Location parse(const QString& text);
  // The path and the query encoded as query components ("/login?from=%2Fwalls%2Fw1%3Ftag%3Dx").
  QString toString() const;
};

// "/login" + {from: "/walls/w1?tag=x"} -> "/login?from=%2Fwalls%2Fw1%3Ftag%3Dx".
QString buildLocation(const QString& path, const QueryItems& query = {});

// Splits a path into its segments, each percent-decoded; a segment may then hold a "/" of its own.
// Returns nothing for a path with an empty segment in the middle ("/walls//w1").
std::optional<QStringList> decodedSegments(const QString& path);

// What a page is built from: the location it shows and what matched it.
struct RouteState {
  QString uri;                             // path and query, as navigated to (after redirects)
  QString path;                            // the path part of uri
  QString matchedPattern;                  // the full pattern of the route, "/walls/:wallId"; empty on the error page
  QHash<QString, QString> pathParameters;  // decoded; each parameter of the pattern is present
  QueryItems queryItems;
  // The object handed along with a push or go. Never present when the location was entered as a
  // URL or reached through a redirect.
  std::any extra;
  QString pageKey;  // pages with equal keys at the same place are kept by go()
  QString error;    // the error page only: why no page could be shown

  // The value of a path parameter of the pattern; throws RouterError for a name the pattern lacks.
  QString pathParameter(const QString& name) const;
  // The first value of a query parameter, or nothing when it is absent.
  std::optional<QString> queryParameter(const QString& name) const;
  QStringList queryParameterAll(const QString& name) const;

  bool hasExtra() const { return extra.has_value(); }
  // The attached object when it is a T, else null.
  template <class T>
  const T* extraAs() const {
    return std::any_cast<T>(&extra);
  }
};

}  // namespace dorv::platform::router
