// A route (one boulder problem on a wall), its marked holds and the crop backups of its photos,
// decoded tolerantly from `walls/{wallId}/routes/{routeId}`: a missing or mistyped field gives its
// default, never an error. toMap is the map the route repository writes (it adds the visibility,
// co-author, backup and synchronisation fields each write needs).
//
//   const ClimbingRoute route = ClimbingRoute::fromMap(doc.id(), doc.data());
//   const ClimbingRoute renamed = route.copyWith({.name = "Crimpy"});
#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

#include "platform/docdb/value.h"

namespace dorv::routes {

using platform::docdb::Map;
using platform::docdb::Value;

// Stored by name, in this order.
enum class HoldType { start, movement, top, feet, zone, forbidden };
enum class HoldMarkerSize { small, medium, large };

QString holdTypeName(HoldType type);
QString holdMarkerSizeName(HoldMarkerSize size);

// A crop rectangle as fractions 0..1 of the uncropped photo's width and height, measured from its
// top-left corner. Equal when all four edges are (so a NaN edge equals nothing).
struct CropRect {
  double l = 0, t = 0, r = 1, b = 1;
  // The narrowest crop the crop screen allows, as a fraction of the photo's width or height.
  static constexpr double kMinSpan = 0.1;

  static CropRect full() { return {}; }
  // The stored form {"l", "t", "r", "b"}; a missing or non-number edge reads as the full photo's.
  static CropRect fromMap(const Map& data);
  Map toMap() const;
  // The same form as JSON, with the same reading rule.
  static CropRect fromJson(const QJsonObject& json);
  QJsonObject toJson() const;

  struct Changes {
    std::optional<double> l, t, r, b;
  };
  CropRect copyWith(const Changes& changes) const;

  // A rectangle every crop computation can rely on, whatever was stored or handed in: edges
  // clamped to 0..1 (a non-finite edge takes the full photo's), each pair ordered, and at least
  // kMinSpan apart (widened about its middle, kept inside the photo).
  CropRect normalized() const;
  // The whole photo within half a thousandth on every edge.
  bool coversWholePhoto() const { return l <= 0.0005 && t <= 0.0005 && r >= 0.9995 && b >= 0.9995; }

  bool operator==(const CropRect&) const = default;
};

struct RoutePoint {
  double x = 0.5, y = 0.5;
  HoldType type = HoldType::movement;
  HoldMarkerSize size = HoldMarkerSize::medium;
  int photoIndex = 0;
  // A closed polygon around the hold: x0, y0, x1, y1, ... (3 to 120 vertices), same coordinates.
  std::optional<QList<double>> outline;

  static constexpr int kMinOutlineNumbers = 6;
  static constexpr int kMaxOutlineNumbers = 240;

  // Only maps whose "x" and "y" read as numbers become holds, in stored order.
  static QList<RoutePoint> listFrom(const Value& value);
  static RoutePoint fromMap(const Map& data);
  Map toMap() const;

  struct Changes {
    std::optional<double> x, y;
    std::optional<HoldType> type;
    std::optional<HoldMarkerSize> size;
    std::optional<int> photoIndex;
  };
  // A moved hold takes its outline along (each number clamped to 0..1).
  RoutePoint copyWith(const Changes& changes) const;
};

// The holds of photo `photoIndex`, in their order.
QList<RoutePoint> holdsOfPhoto(const QList<RoutePoint>& points, int photoIndex);
// The holds of the other photos first, in their order, then `holds` with their photo index set to
// `photoIndex`.
QList<RoutePoint> replaceHoldsOfPhoto(const QList<RoutePoint>& points, int photoIndex, const QList<RoutePoint>& holds);

// The state of a photo before it was cropped: re-cropping from `url` is offered until `until`.
struct PhotoBackupInfo {
  QString url;
  QString cropped;  // the cropped photo's URL, which took the original's place in imageUrls
  CropRect rect;
  qint64 until = 0;  // epoch milliseconds

  static QList<PhotoBackupInfo> listFrom(const Value& value);
  Map toMap() const;
};

// A backup made while editing, before the cropped photo is uploaded: `croppedPath` is the local
// file that becomes the stored backup's "cropped" URL once uploaded.
struct PhotoBackupDraft {
  QString url;
  QString croppedPath;
  CropRect rect;
  qint64 until = 0;
};

struct ClimbingRoute {
  // The tag of routes made by the route generator.
  static inline const QString kGeneratorTag = QStringLiteral("✨");
  static inline const QString kNoGrade = QStringLiteral("?");

  QString id;
  QString wallId;
  QString name;
  QString grade;
  std::optional<QString> description;
  QList<RoutePoint> points;
  QStringList imageUrls;
  std::optional<QString> communityPhotoUrl;
  std::optional<double> mapX, mapY;
  std::optional<QString> customMapImageUrl;
  QStringList tags;
  bool noMatching = false;
  bool allFeet = false;
  bool campus = false;
  std::optional<QDateTime> routeDate;
  QString creatorId;
  QString creatorName;
  QDateTime createdAt;
  bool hidden = false;
  std::optional<QDateTime> visibleSince;
  bool generator = false;
  std::optional<QString> templateId;
  QStringList coAuthorIds;
  QStringList coAuthorNames;
  std::optional<QString> sectorId;
  std::optional<QString> sectorName;
  qint64 order = 0;
  std::optional<QString> authorGrade;
  std::optional<QDateTime> gradeSetAt;
  QList<PhotoBackupInfo> photoBackups;

  // Never fails; `now` stands in for a missing or unreadable "createdAt" (default: the
  // application clock).
  static ClimbingRoute fromMap(const QString& id, const Map& data, std::optional<QDateTime> now = std::nullopt);
  Map toMap() const;

  struct Changes {
    std::optional<QString> name, grade, description;
    std::optional<QList<RoutePoint>> points;
    std::optional<QStringList> imageUrls, tags;
    std::optional<bool> noMatching, allFeet, campus;
    std::optional<QDateTime> routeDate;
    bool clearRouteDate = false;
    std::optional<double> mapX, mapY;
    std::optional<QString> creatorId, creatorName, sectorId, sectorName;
    std::optional<QStringList> coAuthorIds, coAuthorNames;
  };
  // A change that is not given keeps the current value; only the setting date can be cleared.
  ClimbingRoute copyWith(const Changes& changes) const;

  bool isGenerated() const { return generator || tags.contains(kGeneratorTag); }
  // (id, name) per co-author; a missing name is empty.
  QList<QPair<QString, QString>> coAuthors() const;
  // The creator or a co-author.
  bool isAuthor(const QString& uid) const;
};

}  // namespace dorv::routes
