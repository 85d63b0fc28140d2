// Paths of collections and documents ("walls", "walls/w1", "walls/w1/routes") and database-made ids.
#pragma once

#include <QString>
#include <QStringList>

namespace dorv::platform::docdb {

class ResourcePath {
 public:
  ResourcePath() = default;
  // Refuses empty paths, empty segments and reserved ids with "invalid-argument".
  static ResourcePath parse(const QString& path);
  // A path with an even number of segments.
  static ResourcePath document(const QString& path);
  // A path with an odd number of segments.
  static ResourcePath collection(const QString& path);

  const QStringList& segments() const { return segments_; }
  bool isEmpty() const { return segments_.isEmpty(); }
  bool isDocument() const { return !segments_.isEmpty() && segments_.size() % 2 == 0; }
  bool isCollection() const { return segments_.size() % 2 == 1; }
  QString lastSegment() const { return segments_.isEmpty() ? QString() : segments_.last(); }
  // The collection of a document, the document of a sub-collection (empty for a root collection).
  ResourcePath parent() const;
  ResourcePath child(const QString& segment) const;
  QString toString() const { return segments_.join(QLatin1Char('/')); }

  bool operator==(const ResourcePath&) const = default;

 private:
  explicit ResourcePath(QStringList segments) : segments_(std::move(segments)) {}
  QStringList segments_;
};

// Refuses what ResourcePath::document refuses, with the same errors, without building the path.
void validateDocumentPath(const QString& path);

// A new document id: 20 characters of [A-Za-z0-9] from the system's secure random source.
QString newDocumentId();

}  // namespace dorv::platform::docdb
