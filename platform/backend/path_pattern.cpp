/*
 * Parses a slash-separated pattern once into segments, then matches paths against them and ranks
 * patterns by how specific they are. Matching walks from the left and collects captures as it
 * goes. A rest wildcard takes whatever remains and ends the walk, which is why the constructor
 * accepts it only in last place.
 */
#include "platform/backend/path_pattern.h"

#include <algorithm>

#include <stdexcept>

namespace dorv::platform::backend {

PathPattern::PathPattern(const QString& pattern) : text_(pattern) {
  const QStringList parts = pattern.split(QLatin1Char('/'));
  for (qsizetype i = 0; i < parts.size(); ++i) {
    const QString& p = parts[i];
    Segment s;
    if (p.startsWith(QLatin1Char('{')) && p.endsWith(QLatin1Char('}'))) {
      QString inner = p.mid(1, p.size() - 2);
      // "{rest=**}" leaves "rest=**" once the braces are gone, and chopping three characters
      // leaves the name "rest".
      if (inner.endsWith(QLatin1String("=**"))) {
        if (i != parts.size() - 1) throw std::invalid_argument("a {name=**} wildcard must come last");
        s.rest = true;
        inner.chop(3);
      }
      s.name = inner;
    } else {
      s.literal = p;
    }
    if (p.isEmpty()) throw std::invalid_argument("empty segment in a path pattern");
    segments_.append(s);
  }
}

std::optional<PathParams> PathPattern::match(const QString& path) const { return match(path.split(QLatin1Char('/'))); }

std::optional<PathParams> PathPattern::match(const QStringList& segments) const {
  PathParams params;
  for (qsizetype i = 0; i < segments_.size(); ++i) {
    const Segment& s = segments_[i];
    if (s.rest) {
      // The rest wildcard needs at least one segment: "walls/{id}/{rest=**}" does not match
      // "walls/w1".
      if (i >= segments.size()) return std::nullopt;
      params.insert(s.name, segments.mid(i).join(QLatin1Char('/')));
      return params;
    }
    if (i >= segments.size()) return std::nullopt;
    if (s.name.isEmpty()) {
      if (segments[i] != s.literal) return std::nullopt;
    } else {
      params.insert(s.name, segments[i]);
    }
  }
  // The loop checks only as many segments as the pattern has; this refuses a longer path, such as
  // "users/u1/x" for "users/{uid}".
  if (segments.size() != segments_.size()) return std::nullopt;
  return params;
}

bool PathPattern::narrowerThan(const PathPattern& other) const {
  const auto rank = [](const Segment& s) { return s.rest ? 0 : s.name.isEmpty() ? 2 : 1; };
  const qsizetype n = std::min(segments_.size(), other.segments_.size());
  for (qsizetype i = 0; i < n; ++i) {
    const int mine = rank(segments_[i]), theirs = rank(other.segments_[i]);
    // The first difference from the left decides: "a/b/{y}" is narrower than "a/{x}/c", whatever
    // follows the second segment.
    if (mine != theirs) return mine > theirs;
  }
  // Equal so far: the pattern without a trailing "{rest=**}" in the rest is the narrower one.
  return segments_.size() > other.segments_.size() && !other.segments_.isEmpty() && other.segments_.last().rest;
}

}  // namespace dorv::platform::backend
