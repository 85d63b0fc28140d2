/*
 * Checks slash-separated paths segment by segment and tells documents from collections by the
 * parity of the segment count, throwing "invalid-argument" on a bad path. The public factories go
 * through parse(), while validateDocumentPath() applies the same checks without building a list.
 * It also makes random document ids.
 */
#include "platform/docdb/path.h"

#include <QRandomGenerator>

#include "platform/docdb/error.h"

namespace dorv::platform::docdb {

namespace {

void checkSegment(QStringView segment, const QString& path) {
  if (segment.isEmpty())
    throwError(ErrorCode::InvalidArgument, QStringLiteral("Path \"%1\" has an empty segment").arg(path));
  if (segment == QLatin1String(".") || segment == QLatin1String(".."))
    throwError(ErrorCode::InvalidArgument, QStringLiteral("Path \"%1\" contains \".\" or \"..\"").arg(path));
  // The length test lets "____" through, where the leading and trailing underscores would be the
  // same ones; "__x__" is refused.
  if (segment.size() > 4 && segment.startsWith(QLatin1String("__")) && segment.endsWith(QLatin1String("__")))
    throwError(ErrorCode::InvalidArgument, QStringLiteral("Path \"%1\" uses a reserved id").arg(path));
  // A UTF-16 unit is at most three UTF-8 bytes: only long segments need converting to tell.
  if (segment.size() > 500 && segment.toUtf8().size() > 1500)
    throwError(ErrorCode::InvalidArgument, QStringLiteral("A path segment is longer than 1500 bytes"));
}

}  // namespace

// The split keeps empty parts, so a leading, trailing or doubled slash is refused as an empty
// segment.
ResourcePath ResourcePath::parse(const QString& path) {
  if (path.isEmpty()) throwError(ErrorCode::InvalidArgument, QStringLiteral("Empty path"));
  QStringList segments = path.split(QLatin1Char('/'));
  for (const QString& s : segments) checkSegment(s, path);
  return ResourcePath(std::move(segments));
}

// Segment errors are thrown before the count is judged, the same order as in
// ResourcePath::document(); the two must be changed together to keep their errors equal.
void validateDocumentPath(const QString& path) {
  if (path.isEmpty()) throwError(ErrorCode::InvalidArgument, QStringLiteral("Empty path"));
  qsizetype segments = 0;
  // The tokens are views into the text, so counting the segments needs no list of strings.
  for (QStringView segment : QStringView(path).tokenize(QLatin1Char('/'))) {
    checkSegment(segment, path);
    ++segments;
  }
  if (segments % 2 != 0)
    throwError(ErrorCode::InvalidArgument,
               QStringLiteral("\"%1\" is not a document path (odd number of segments)").arg(path));
}

// "walls/w1" has two segments and passes; "walls/w1/routes" has three and is refused.
ResourcePath ResourcePath::document(const QString& path) {
  ResourcePath p = parse(path);
  if (!p.isDocument())
    throwError(ErrorCode::InvalidArgument,
               QStringLiteral("\"%1\" is not a document path (odd number of segments)").arg(path));
  return p;
}

ResourcePath ResourcePath::collection(const QString& path) {
  ResourcePath p = parse(path);
  if (!p.isCollection())
    throwError(ErrorCode::InvalidArgument,
               QStringLiteral("\"%1\" is not a collection path (even number of segments)").arg(path));
  return p;
}

// "walls/w1/routes" gives "walls/w1", "walls" gives the empty path, and the empty path stays
// empty.
ResourcePath ResourcePath::parent() const {
  QStringList s = segments_;
  if (!s.isEmpty()) s.removeLast();
  return ResourcePath(std::move(s));
}

// The private constructor checks nothing, so the new segment is checked here; those already in the
// path are taken as they are.
ResourcePath ResourcePath::child(const QString& segment) const {
  checkSegment(segment, toString() + QLatin1Char('/') + segment);
  QStringList s = segments_;
  s.append(segment);
  return ResourcePath(std::move(s));
}

// The bound 62 leaves out the terminating zero of the array. Twenty picks out of 62 give about 119
// random bits; uniqueness rests on that alone, as no lookup is made.
QString newDocumentId() {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  QString id;
  id.reserve(20);
  QRandomGenerator* random = QRandomGenerator::system();
  for (int i = 0; i < 20; ++i) id.append(QLatin1Char(kAlphabet[random->bounded(62)]));
  return id;
}

}  // namespace dorv::platform::docdb
