// A path pattern of the access rules and triggers: literal segments, "{name}" for one segment and a
// final "{name=**}" for one or more remaining segments ("users/{uid}", "walls/{wallId}/{rest=**}").
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

namespace dorv::platform::backend {

using PathParams = QHash<QString, QString>;

class PathPattern {
 public:
  explicit PathPattern(const QString& pattern);

  // The captured segments when the path matches ("{rest=**}" captures "a/b/c").
  std::optional<PathParams> match(const QString& path) const;
  std::optional<PathParams> match(const QStringList& segments) const;
  const QString& text() const { return text_; }
  // Orders patterns that match the same path from the broadest to the narrowest: segment by
  // segment from the left, a literal is narrower than "{name}", which is narrower than "{rest=**}".
  // "users/{uid}/blocks/{id}" is narrower than "users/{uid}/{sub}/{id}".
  bool narrowerThan(const PathPattern& other) const;
  bool sameBreadthAs(const PathPattern& other) const { return !narrowerThan(other) && !other.narrowerThan(*this); }

 private:
  struct Segment {
    QString literal;
    QString name;  // set for wildcards
    bool rest = false;
  };
  QString text_;
  QList<Segment> segments_;
};

}  // namespace dorv::platform::backend
