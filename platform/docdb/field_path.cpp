/*
 * Builds field paths from literal segments, dotted text or canonical text, and reads, sets or
 * removes the value a path leads to in nested maps. Every non-empty path keeps its segments
 * together with a canonical text made from them, and fromCanonical() parses that text back into
 * the same segments. The map functions walk the segments from the outermost map inwards.
 */
#include "platform/docdb/field_path.h"

#include "platform/docdb/error.h"

namespace dorv::platform::docdb {

namespace {

// Plain means ASCII letters, digits and underscores without a leading digit: "a_1" is plain, while
// "1a", "a-b" and "é" need quoting.
bool isPlainSegment(const QString& s) {
  if (s.isEmpty() || s[0].isDigit()) return false;
  for (QChar c : s)
    if (!(c == QLatin1Char('_') || (c.unicode() < 128 && c.isLetterOrNumber()))) return false;
  return true;
}

}  // namespace

// The argument has been moved from by the time the body runs, so the checks read segments_.
FieldPath::FieldPath(QStringList segments) : segments_(std::move(segments)) {
  if (segments_.isEmpty()) throwError(ErrorCode::InvalidArgument, QStringLiteral("Empty field path"));
  for (const QString& s : segments_)
    if (s.isEmpty()) throwError(ErrorCode::InvalidArgument, QStringLiteral("Field path with an empty name"));
  canonical_ = makeCanonical(segments_);
}

// Empty text and doubled dots are refused by the constructor: "a..b" splits into "a", "" and "b",
// and the middle segment fails its check.
FieldPath FieldPath::fromDotted(const QString& dotted) {
  for (QChar c : dotted)
    if (c == QLatin1Char('~') || c == QLatin1Char('*') || c == QLatin1Char('/') || c == QLatin1Char('[') ||
        c == QLatin1Char(']'))
      throwError(ErrorCode::InvalidArgument, QStringLiteral("Invalid field path \"%1\"").arg(dotted));
  if (dotted == QLatin1String("__name__")) return documentId();
  // A top-level name keeps sharing the caller's text.
  if (!dotted.contains(QLatin1Char('.'))) return FieldPath(QStringList{dotted});
  return FieldPath(dotted.split(QLatin1Char('.')));
}

FieldPath FieldPath::documentId() {
  FieldPath p;
  p.segments_ = QStringList{QStringLiteral("__name__")};
  p.canonical_ = p.segments_[0];
  return p;
}

bool FieldPath::isDocumentId() const { return segments_.size() == 1 && segments_[0] == QLatin1String("__name__"); }

// Quoting keeps different paths apart: the segments "a.b" and "c" give `a.b`.c, while "a", "b" and
// "c" give a.b.c.
QString FieldPath::makeCanonical(const QStringList& segments) {
  // The common top-level field is its own canonical form.
  if (segments.size() == 1 && isPlainSegment(segments[0])) return segments[0];
  QStringList parts;
  for (const QString& s : segments) {
    if (isPlainSegment(s)) {
      parts << s;
    } else {
      QString escaped = s;
      // Backslashes are doubled first. In the other order the backslash added before a backtick
      // would itself be doubled, and fromCanonical() would end the quoted segment too early.
      escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('`'), QLatin1String("\\`"));
      parts << QLatin1Char('`') + escaped + QLatin1Char('`');
    }
  }
  return parts.join(QLatin1Char('.'));
}

// Reads one character at a time with a quoted flag: inside backticks a dot is ordinary text and a
// backslash takes the next character literally; outside them a dot ends the segment.
FieldPath FieldPath::fromCanonical(const QString& canonical) {
  QStringList segments;
  QString current;
  bool quoted = false;
  for (qsizetype i = 0; i < canonical.size(); ++i) {
    const QChar c = canonical[i];
    if (quoted) {
      if (c == QLatin1Char('\\') && i + 1 < canonical.size()) {
        current += canonical[++i];
      } else if (c == QLatin1Char('`')) {
        quoted = false;
      } else {
        current += c;
      }
    } else if (c == QLatin1Char('`')) {
      quoted = true;
    } else if (c == QLatin1Char('.')) {
      segments << current;
      current.clear();
    } else {
      current += c;
    }
  }
  // The last segment has no dot after it, so it is added here. Empty input leaves one empty
  // segment, which the constructor refuses.
  segments << current;
  if (segments.size() == 1 && segments[0] == QLatin1String("__name__")) return documentId();
  return FieldPath(segments);
}

// A path is a prefix of itself, and the empty path is a prefix of every path.
bool FieldPath::isPrefixOf(const FieldPath& other) const {
  if (segments_.size() > other.segments_.size()) return false;
  for (qsizetype i = 0; i < segments_.size(); ++i)
    if (segments_[i] != other.segments_[i]) return false;
  return true;
}

FieldPath FieldPath::child(const QString& segment) const {
  QStringList s = segments_;
  s << segment;
  return FieldPath(std::move(s));
}

// The first differing segment decides; when one path is a prefix of the other, the shorter sorts
// first, so "a" comes before "a.b".
bool FieldPath::operator<(const FieldPath& other) const {
  const qsizetype n = std::min(segments_.size(), other.segments_.size());
  for (qsizetype i = 0; i < n; ++i)
    if (int c = compareStrings(segments_[i], other.segments_[i])) return c < 0;
  return segments_.size() < other.segments_.size();
}

// Follows a pointer into the nested maps rather than copying them. An empty path, a missing key or
// a non-map value before the last segment gives nothing.
std::optional<Value> fieldValue(const Map& data, const FieldPath& path) {
  const Map* map = &data;
  const qsizetype n = path.segments().size();
  for (qsizetype i = 0; i < n; ++i) {
    auto it = map->constFind(path.segments()[i]);
    if (it == map->constEnd()) return std::nullopt;
    if (i == n - 1) return it.value();
    if (it.value().type() != ValueType::Map) return std::nullopt;
    map = &it.value().toMap();
  }
  return std::nullopt;
}

namespace {

// Works on a copy of each inner map and stores it back on the way out, which keeps the siblings:
// setting a.b to 1 in {a: {c: 2}} gives {a: {b: 1, c: 2}}.
void setAt(Map& map, const QStringList& segments, qsizetype index, const Value& value) {
  const QString& key = segments[index];
  if (index == segments.size() - 1) {
    map.insert(key, value);
    return;
  }
  Map child = map.value(key).toMap();  // a non-map intermediate is replaced by a map
  setAt(child, segments, index + 1, value);
  map.insert(key, Value(std::move(child)));
}

// A map emptied by the removal stays in place: removing a.b from {a: {b: 1}} leaves {a: {}}.
void removeAt(Map& map, const QStringList& segments, qsizetype index) {
  const QString& key = segments[index];
  if (index == segments.size() - 1) {
    map.remove(key);
    return;
  }
  auto it = map.find(key);
  if (it == map.end() || it.value().type() != ValueType::Map) return;
  Map child = it.value().toMap();
  removeAt(child, segments, index + 1);
  it.value() = Value(std::move(child));
}

}  // namespace

// The empty path is skipped because setAt() reads segments[index] before any size check;
// removeFieldValue() guards removeAt() for the same reason.
void setFieldValue(Map& data, const FieldPath& path, const Value& value) {
  if (!path.isEmpty()) setAt(data, path.segments(), 0, value);
}

void removeFieldValue(Map& data, const FieldPath& path) {
  if (!path.isEmpty()) removeAt(data, path.segments(), 0);
}

}  // namespace dorv::platform::docdb
