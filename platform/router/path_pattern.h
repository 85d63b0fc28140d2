// A route's path pattern: literal segments and ":name" parameters.
#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace dorv::platform::router {

class PathPattern {
 public:
  struct Segment {
    QString text;  // the literal, or the parameter's name
    bool parameter = false;
  };

  // Throws RouterError for a pattern that is not absolute, has an empty segment, an unnamed
  // parameter or one name twice.
  explicit PathPattern(const QString& pattern);

  // The parameters when the decoded segments match, else nothing. Literals compare exactly
  // (case-sensitive).
  std::optional<QHash<QString, QString>> match(const QStringList& segments) const;

  // Joins a child's relative pattern to its parent's: "/walls/:wallId" + "info".
  static QString join(const QString& parent, const QString& child);

  // True when this pattern is preferred over `other` for a path both match: at the first segment
  // where one has a literal and the other a parameter, the literal wins.
  bool moreSpecificThan(const PathPattern& other) const;

  const QString& text() const { return text_; }
  const QList<Segment>& segments() const { return segments_; }

 private:
  QString text_;
  QList<Segment> segments_;
};

}  // namespace dorv::platform::router
