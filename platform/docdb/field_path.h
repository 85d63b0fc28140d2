// A path to a field inside a document ("address.city"), and reading and changing maps along one.
#pragma once

#include <QStringList>
#include <optional>

#include "platform/docdb/value.h"

namespace dorv::platform::docdb {

class FieldPath {
 public:
  FieldPath() = default;
  // Segments taken literally (may contain dots); refuses empty segments with "invalid-argument".
  explicit FieldPath(QStringList segments);
  // "a.b.c" split at the dots; refuses empty segments and the characters ~*/[] with "invalid-argument".
  static FieldPath fromDotted(const QString& dotted);
  // The special path that orders and filters by document id (or full path in collection groups).
  static FieldPath documentId();
  // The form written by canonical(); used in stored index definitions.
  static FieldPath fromCanonical(const QString& canonical);

  bool isDocumentId() const;
  const QStringList& segments() const { return segments_; }
  bool isEmpty() const { return segments_.isEmpty(); }
  // Segments joined by dots, segments that are not plain identifiers quoted in backticks.
  const QString& canonical() const { return canonical_; }
  bool isPrefixOf(const FieldPath& other) const;
  FieldPath child(const QString& segment) const;

  bool operator==(const FieldPath&) const = default;
  bool operator<(const FieldPath& other) const;

 private:
  static QString makeCanonical(const QStringList& segments);
  QStringList segments_;
  QString canonical_;  // kept: it names key columns and indexes on every query
};

// The value at a path, or nothing when the path is absent (null is a value).
std::optional<Value> fieldValue(const Map& data, const FieldPath& path);
// Sets a value, creating or replacing intermediate maps.
void setFieldValue(Map& data, const FieldPath& path, const Value& value);
// Removes a field; missing intermediate maps are left alone.
void removeFieldValue(Map& data, const FieldPath& path);

}  // namespace dorv::platform::docdb
