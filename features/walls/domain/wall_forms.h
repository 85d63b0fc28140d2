// The rules the wall forms (create and edit) share and the values they write: the seven day keys
// of the opening hours, the photo list of a form, which input counts as unsaved, the wall a save
// hands to the repository, and the e-mail that reports a replaced spray wall. Pure values, so the
// screens only place fields and call these.
//
//   const QMap<QString, QString> hours = openingHoursToWrite(typed);   // trimmed, blank days left out
//   photos = makeCoverAt(photos, 2);                                    // 3, 1, 2, 4
#pragma once

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

#include "features/walls/domain/wall_entity.h"

namespace dorv::walls {

// The Slovak day names the documents use as keys of "openingHours", Monday first, whatever the
// display language.
const QStringList& wallFormDayKeys();
// The keys a weekday's hours may be stored under (1 = Monday .. 7 = Sunday), in the order they are
// read: Thursday and Sunday also have a spelling without the diacritic. Any other number: Sunday's.
const QStringList& openingDayKeys(int weekday);

// One entry per day whose text, trimmed, is not empty; the value is the trimmed text.
QMap<QString, QString> openingHoursToWrite(const QMap<QString, QString>& typed);
// The stored text of a weekday: the first of its keys whose value is not blank, untrimmed.
std::optional<QString> openingHoursOfDay(const QMap<QString, QString>& hours, int weekday);
// What the edit form's seven day fields start with, by day key: the stored text of the key, or of
// the day's other spelling when the key holds nothing, so that hours stored under "Stvrtok" or
// "Nedela" survive an edit (a save writes only the seven keys).
QMap<QString, QString> editFormHours(const QMap<QString, QString>& stored);

// One photo of a form: a stored one by its address, or a file picked in this form.
struct WallPhotoDraft {
  std::optional<QString> url;
  std::optional<QString> file;

  static WallPhotoDraft stored(QString url) { return {std::move(url), std::nullopt}; }
  static WallPhotoDraft picked(QString file) { return {std::nullopt, std::move(file)}; }
  bool operator==(const WallPhotoDraft&) const = default;
};

inline constexpr int kWallMaxPhotos = 10;

// How many more photos a list of `count` may take (none once it holds the maximum).
int photosStillAllowed(qsizetype count, int maxPhotos = kWallMaxPhotos);
// The list without the photo at the index; an index outside the list changes nothing.
QList<WallPhotoDraft> removePhotoAt(QList<WallPhotoDraft> photos, qsizetype index);
// The photo at the index moved to the front, the others in their order; index 0 and any index
// outside the list change nothing.
QList<WallPhotoDraft> makeCoverAt(QList<WallPhotoDraft> photos, qsizetype index);
// The picked files of the list, in order.
QStringList pickedFiles(const QList<WallPhotoDraft>& photos);

// What the create form holds when it is saved or left.
struct CreateWallForm {
  QString name;
  QString description;
  QString location;
  QString country = WallEntity::kDefaultCountry;
  QMap<QString, QString> hours;  // by day key, as typed
  std::optional<double> lat;
  std::optional<double> lng;
  QList<WallPhotoDraft> photos;
  bool mapPicked = false;
  bool hidden = false;
};

// Whether leaving would lose input: a name, description or location, a photo, a wall-map photo or a
// position. The country, the hours and the hide switch do not count.
bool createFormHasInput(const CreateWallForm& form);
// The wall handed to the repository's create (its id empty; photos are passed beside it).
WallEntity newWallFrom(const CreateWallForm& form, const QString& uid, const QString& displayName,
                       const QDateTime& now);

// What the edit form holds.
struct EditWallForm {
  QString name;
  QString description;
  QString location;
  QString country;
  QString placeLink;
  QString rock;
  QMap<QString, QString> hours;  // by day key
  std::optional<double> lat;
  std::optional<double> lng;
  QList<WallPhotoDraft> photos;
  bool mapPicked = false;
  bool mapRemoved = false;
};

// The photo addresses the edit form starts with: the photo list, or the single cover when the list
// is empty.
QStringList initialPhotoUrls(const WallEntity& wall);
// The edit form as the stored wall fills it.
EditWallForm editFormOf(const WallEntity& wall);
// Whether the photo list differs from the initial addresses: its length, a picked file, or another
// address at a position (a new order counts).
bool photosDirty(const QList<WallPhotoDraft>& photos, const QStringList& initial);
// Whether leaving the edit form would lose a change against the stored wall.
bool editFormHasChanges(const EditWallForm& form, const WallEntity& wall);
// The wall the edit save writes: the loaded wall's identity, counters and outdoor fields with the
// form's texts, the uploaded photo list, the wall-map address and the place id.
WallEntity editedWallFrom(const WallEntity& loaded, const EditWallForm& form, const QStringList& photoUrls,
                          const std::optional<QString>& mapImageUrl, const std::optional<QString>& placeId);

// Storage paths of the edit save's uploads.
QString editGalleryPath(const QString& wallId, qint64 millis, int n);
QString editMapPath(const QString& wallId, qint64 millis);

// The mailto link that reports a replaced spray wall; the subject and body are Slovak whatever the
// display language, each percent-encoded as a URI component. A blank or missing user name reads
// "Neznámy používateľ".
QUrl spraywallReportMail(const QString& address, const std::optional<QString>& userName, const QString& wallName);

}  // namespace dorv::walls
