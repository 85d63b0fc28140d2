// A wall (a climbing gym or spray wall), its sectors and its owner's deletion request, decoded from
// `walls/{wallId}` and `deleteRequests/{wallId}`. Reading is tolerant: a missing or mistyped field
// gives its default, never an error. The values hold no handle to the backend.
//
//   const WallEntity wall = WallEntity::fromMap(doc.id(), doc.data());
//   batch.set(ref, wall.toMap());
#pragma once

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

#include "platform/docdb/value.h"

namespace dorv::walls {

using platform::docdb::Map;
using platform::docdb::Value;

struct WallSector {
  QString id;
  QString name;
  std::optional<QString> imageUrl;

  // The sectors of a wall from the stored value of "sectors": map entries in stored order; an
  // entry whose id comes out empty is skipped.
  static QList<WallSector> listFrom(const Value& value);
};

struct WallEntity {
  // The marker of a wall whose owner switched place photos off.
  static inline const QString kNoPlace = QStringLiteral("none");
  // The country of walls that name none.
  static inline const QString kDefaultCountry = QStringLiteral("Slovensko");

  QString id;
  QString name;
  std::optional<QString> description;
  std::optional<QString> imageUrl;
  QStringList photoUrls;
  std::optional<QString> placeId;
  std::optional<QString> mapImageUrl;
  QMap<QString, QString> openingHours;
  std::optional<QString> location;
  QString country = kDefaultCountry;
  QString creatorId;
  QString creatorName;
  QDateTime createdAt;
  qint64 routeCount = 0;
  bool hidden = false;
  std::optional<QDateTime> visibleSince;
  std::optional<double> lat;
  std::optional<double> lng;
  // Read only: nothing in the application writes these.
  std::optional<QString> competitionId;
  QList<WallSector> sectors;
  std::optional<QString> rock;
  std::optional<QString> district;
  std::optional<double> tint;
  std::optional<QString> autoImageUrl;
  QMap<QString, QString> sectorCovers;
  std::optional<QString> communityImageUrl;
  QMap<QString, QString> sectorCommunity;

  // Never fails; `now` stands in for a missing or unreadable "createdAt" (default: the
  // application clock).
  static WallEntity fromMap(const QString& id, const Map& data, std::optional<QDateTime> now = std::nullopt);
  // The fields written on create and update, in their stored order.
  Map toMap() const;

  // The photo that represents the wall: the community picture, else the first non-empty photo,
  // else the main picture, else the automatic one.
  std::optional<QString> coverPhotoUrl() const;
  // Every distinct photo in display order (community, photos, main, automatic).
  QStringList coverPhotoCandidates() const;
  std::optional<QString> sectorCoverUrl(const WallSector& sector) const;
  const WallSector* sectorById(const std::optional<QString>& sectorId) const;
  // The linked place: none when unset, blank or the "none" marker.
  std::optional<QString> linkedPlaceId() const;
  bool googlePhotosOff() const { return placeId == kNoPlace; }
};

struct DeletionRequest {
  QString wallId;
  QString status = QStringLiteral("pending");

  static DeletionRequest fromMap(const QString& wallId, const Map& data);
  bool isPending() const { return status == QStringLiteral("pending"); }
  bool isRejected() const { return status == QStringLiteral("rejected"); }
};

// The trimmed rock name with its first character upper-cased; none when blank.
std::optional<QString> capitalizeRock(const QString& text);

}  // namespace dorv::walls
