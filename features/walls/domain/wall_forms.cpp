/*
 * Carries a wall into the form fields and the fields back into a wall to save. Editing starts with
 * editFormOf; editFormHasChanges later works out the starting photos and hours again from the
 * stored wall, through the same helpers that filled the form, so both sides have to keep using
 * them. Saving goes through newWallFrom or editedWallFrom, which trim the typed texts and keep
 * only the days that have hours. Apart from the constant day key lists, nothing is kept between
 * calls.
 */
#include "features/walls/domain/wall_forms.h"

#include <algorithm>

namespace dorv::walls {

// The position in the list is the weekday minus 1, which editFormHours relies on, so the order
// must not change.
const QStringList& wallFormDayKeys() {
  static const QStringList keys{QStringLiteral("Pondelok"), QStringLiteral("Utorok"), QStringLiteral("Streda"),
                                QStringLiteral("Štvrtok"),  QStringLiteral("Piatok"), QStringLiteral("Sobota"),
                                QStringLiteral("Nedeľa")};
  return keys;
}

const QStringList& openingDayKeys(int weekday) {
  static const QList<QStringList> days{{QStringLiteral("Pondelok")},
                                       {QStringLiteral("Utorok")},
                                       {QStringLiteral("Streda")},
                                       {QStringLiteral("Štvrtok"), QStringLiteral("Stvrtok")},
                                       {QStringLiteral("Piatok")},
                                       {QStringLiteral("Sobota")},
                                       {QStringLiteral("Nedeľa"), QStringLiteral("Nedela")}};
  // Weekdays 1 to 6 give index 0 to 5 and every other number gives 6, so the index cannot leave
  // the list: 4 reads entry 3, while 7, 0 and -1 read entry 6.
  return days.at(weekday >= 1 && weekday <= 6 ? weekday - 1 : 6);
}

QMap<QString, QString> openingHoursToWrite(const QMap<QString, QString>& typed) {
  QMap<QString, QString> out;
  // Walks the seven fixed keys and not the typed map, so an entry under another spelling, such as
  // "Stvrtok", is not carried over. editFormHours has to move such hours to the fixed key first.
  for (const QString& key : wallFormDayKeys()) {
    const QString text = typed.value(key).trimmed();
    if (!text.isEmpty()) out.insert(key, text);
  }
  return out;
}

std::optional<QString> openingHoursOfDay(const QMap<QString, QString>& hours, int weekday) {
  for (const QString& key : openingDayKeys(weekday)) {
    const auto it = hours.constFind(key);
    // A blank value does not end the search: with "Štvrtok" blank and "Stvrtok" holding "9-21",
    // the answer is "9-21".
    if (it != hours.constEnd() && !it->trimmed().isEmpty()) return *it;
  }
  return std::nullopt;
}

QMap<QString, QString> editFormHours(const QMap<QString, QString>& stored) {
  QMap<QString, QString> out;
  for (int weekday = 1; weekday <= 7; ++weekday) {
    const QString key = wallFormDayKeys().at(weekday - 1);
    const QString own = stored.value(key);
    // When neither spelling has text, the key's own value is put back, so the result has an entry
    // for each of the seven days.
    out.insert(key, own.trimmed().isEmpty() ? openingHoursOfDay(stored, weekday).value_or(own) : own);
  }
  return out;
}

// A list already above the maximum gives 0 and not a negative number: 12 photos with a maximum of
// 10 give max(0, -2).
int photosStillAllowed(qsizetype count, int maxPhotos) { return std::max(0, maxPhotos - int(count)); }

// Works on its own copy of the list, so the caller has to take the returned one; the same goes for
// makeCoverAt.
QList<WallPhotoDraft> removePhotoAt(QList<WallPhotoDraft> photos, qsizetype index) {
  if (index >= 0 && index < photos.size()) photos.removeAt(index);
  return photos;
}

QList<WallPhotoDraft> makeCoverAt(QList<WallPhotoDraft> photos, qsizetype index) {
  if (index > 0 && index < photos.size()) photos.move(index, 0);
  return photos;
}

QStringList pickedFiles(const QList<WallPhotoDraft>& photos) {
  QStringList files;
  for (const WallPhotoDraft& photo : photos)
    if (photo.file) files.append(*photo.file);
  return files;
}

// A position counts only with both coordinates; a latitude alone is not yet input.
bool createFormHasInput(const CreateWallForm& form) {
  return !form.name.trimmed().isEmpty() || !form.description.trimmed().isEmpty() ||
         !form.location.trimmed().isEmpty() || !form.photos.isEmpty() || form.mapPicked ||
         (form.lat.has_value() && form.lng.has_value());
}

// A blank description or location becomes an optional that holds an empty text, whereas
// editedWallFrom turns it into none.
WallEntity newWallFrom(const CreateWallForm& form, const QString& uid, const QString& displayName,
                       const QDateTime& now) {
  WallEntity wall;
  wall.name = form.name.trimmed();
  wall.description = form.description.trimmed();
  wall.location = form.location.trimmed();
  const QString country = form.country.trimmed();
  wall.country = country.isEmpty() ? WallEntity::kDefaultCountry : country;
  wall.openingHours = openingHoursToWrite(form.hours);
  wall.creatorId = uid;
  wall.creatorName = displayName;
  wall.createdAt = now;
  wall.routeCount = 0;
  wall.hidden = form.hidden;
  wall.lat = form.lat;
  wall.lng = form.lng;
  return wall;
}

QStringList initialPhotoUrls(const WallEntity& wall) {
  if (!wall.photoUrls.isEmpty()) return wall.photoUrls;
  if (wall.imageUrl && !wall.imageUrl->isEmpty()) return {*wall.imageUrl};
  return {};
}

EditWallForm editFormOf(const WallEntity& wall) {
  EditWallForm form;
  form.name = wall.name;
  form.description = wall.description.value_or(QString());
  form.location = wall.location.value_or(QString());
  form.country = wall.country;
  // A wall with the "none" marker shows an empty field, just like one without a place.
  // editFormHasChanges compares with the same linkedPlaceId, so the marker alone is no change.
  form.placeLink = wall.linkedPlaceId().value_or(QString());
  form.rock = wall.rock.value_or(QString());
  form.hours = editFormHours(wall.openingHours);
  // Half a stored position is not taken over: the form starts with both coordinates or with
  // neither.
  if (wall.lat && wall.lng) {
    form.lat = wall.lat;
    form.lng = wall.lng;
  }
  for (const QString& url : initialPhotoUrls(wall)) form.photos.append(WallPhotoDraft::stored(url));
  return form;
}

bool photosDirty(const QList<WallPhotoDraft>& photos, const QStringList& initial) {
  if (photos.size() != initial.size()) return true;
  for (qsizetype i = 0; i < photos.size(); ++i) {
    if (photos.at(i).file) return true;
    // The sizes are known to be equal here, so the index is valid in both lists. Swapping [a, b]
    // to [b, a] already differs at position 0.
    if (photos.at(i).url.value_or(QString()) != initial.at(i)) return true;
  }
  return false;
}

bool editFormHasChanges(const EditWallForm& form, const WallEntity& wall) {
  if (photosDirty(form.photos, initialPhotoUrls(wall))) return true;
  if (form.mapPicked || form.mapRemoved) return true;
  // An empty field equals a stored none, so a wall without a description does not count as changed
  // by opening the form.
  const auto differs = [](const QString& typed, const std::optional<QString>& stored) {
    return typed.trimmed() != stored.value_or(QString());
  };
  if (form.name.trimmed() != wall.name) return true;
  if (differs(form.description, wall.description) || differs(form.location, wall.location) ||
      differs(form.rock, wall.rock))
    return true;
  if (form.country.trimmed() != wall.country) return true;
  if (differs(form.placeLink, wall.linkedPlaceId())) return true;
  // Against what the fields started with, so that hours read from another spelling are no change.
  const QMap<QString, QString> started = editFormHours(wall.openingHours);
  for (const QString& key : wallFormDayKeys())
    if (form.hours.value(key).trimmed() != started.value(key)) return true;
  const bool storedPair = wall.lat && wall.lng;
  const bool formPair = form.lat && form.lng;
  // Past this test both pairs exist or neither does, so formPair alone is enough to read all four
  // coordinates on the next line.
  if (storedPair != formPair) return true;
  if (formPair && (*form.lat != *wall.lat || *form.lng != *wall.lng)) return true;
  return false;
}

WallEntity editedWallFrom(const WallEntity& loaded, const EditWallForm& form, const QStringList& photoUrls,
                          const std::optional<QString>& mapImageUrl, const std::optional<QString>& placeId) {
  const auto orNone = [](const QString& text) {
    const QString t = text.trimmed();
    return t.isEmpty() ? std::nullopt : std::optional<QString>(t);
  };
  // Starts from a fresh wall and not from a copy of the loaded one, so a member not assigned below
  // has its default in the result, competitionId and sectorCovers among them. A new member that
  // should survive in the returned wall needs its own line here.
  WallEntity wall;
  wall.id = loaded.id;
  wall.name = form.name.trimmed();
  wall.description = orNone(form.description);
  // The first photo doubles as the main picture, so moving a photo to the front with makeCoverAt
  // also changes imageUrl.
  wall.imageUrl = photoUrls.isEmpty() ? std::nullopt : std::optional<QString>(photoUrls.first());
  wall.photoUrls = photoUrls;
  wall.mapImageUrl = mapImageUrl;
  wall.openingHours = openingHoursToWrite(form.hours);
  wall.location = orNone(form.location);
  const QString country = form.country.trimmed();
  wall.country = country.isEmpty() ? WallEntity::kDefaultCountry : country;
  wall.creatorId = loaded.creatorId;
  wall.creatorName = loaded.creatorName;
  wall.createdAt = loaded.createdAt;
  wall.routeCount = loaded.routeCount;
  if (form.lat && form.lng) {
    wall.lat = form.lat;
    wall.lng = form.lng;
  }
  wall.sectors = loaded.sectors;
  wall.district = loaded.district;
  wall.tint = loaded.tint;
  wall.rock = capitalizeRock(form.rock);
  wall.placeId = placeId;
  wall.hidden = false;
  return wall;
}

// The number tells apart uploads that share one time value: "w1", 1700 and 2 give
// "walls/w1/gallery/1700_2.jpg".
QString editGalleryPath(const QString& wallId, qint64 millis, int n) {
  return QStringLiteral("walls/%1/gallery/%2_%3.jpg").arg(wallId).arg(millis).arg(n);
}

QString editMapPath(const QString& wallId, qint64 millis) {
  return QStringLiteral("walls/%1/map_%2.jpg").arg(wallId).arg(millis);
}

QUrl spraywallReportMail(const QString& address, const std::optional<QString>& userName, const QString& wallName) {
  const QString user = userName && !userName->trimmed().isEmpty() ? *userName : QStringLiteral("Neznámy používateľ");
  const QString subject = QStringLiteral("Zmena spraywallu");
  const QString body = QStringLiteral("Používateľ ") + user + QStringLiteral(" nahlásil, že na stene ") + wallName +
                       QStringLiteral(", je už zmenený spraywall a žiada o archiváciu.");
  // Encoding each part by itself keeps a character such as "&" in a wall name from ending the body
  // parameter: "A & B" becomes "A%20%26%20B".
  const auto component = [](const QString& text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); };
  return QUrl(QStringLiteral("mailto:") + address + QStringLiteral("?subject=") + component(subject) +
                  QStringLiteral("&body=") + component(body),
              QUrl::StrictMode);
}

}  // namespace dorv::walls
