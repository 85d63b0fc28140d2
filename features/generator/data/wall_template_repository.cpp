/*
 * Maps wall templates to database documents and their photos to stored files. Reads are live
 * streams that rebuild template values from each snapshot they let through; writes turn a template
 * into a field map and merge it. Ids become parts of paths, so they are checked first: a bad one
 * gives a stream with a single empty result, or a task that fails as not found. A new photo is
 * uploaded before the save, because the template carries its URL.
 */
#include "features/generator/data/wall_template_repository.h"

#include <QDateTime>
#include <QRandomGenerator>

#include <algorithm>

#include "core/utils/doc_ids.h"
#include "core/utils/dorv_link.h"
#include "features/generator/backend/template_photo_url.h"
#include "platform/docdb/client/database.h"
#include "platform/docdb/client/references.h"
#include "platform/docdb/client/snapshots.h"
#include "platform/docdb/error.h"
#include "platform/storage/storage.h"

namespace dorv::generator {

namespace {

namespace docdb = platform::docdb;
using platform::async::Stream;
using platform::async::Task;

const QString kCollection = QStringLiteral("wallTemplates");

// Kept in the document only while the template has them.
const QStringList& optionalKeys() {
  // A key that toMap can leave out belongs in this list. Otherwise clearing it would keep the old
  // value, since a merge leaves unlisted fields alone.
  static const QStringList keys = {QStringLiteral("wideLens"), QStringLiteral("startArea"), QStringLiteral("feetArea"),
                                   QStringLiteral("topArea"),  QStringLiteral("startLo"),   QStringLiteral("startHi")};
  return keys;
}

bool isId(const QString& id) { return core::DorvLink::isDocId(id); }

docdb::DocdbError notFound() {
  return docdb::DocdbError(docdb::ErrorCode::NotFound, QStringLiteral("no such template"));
}

}  // namespace

// Neither handle is owned, so both must outlive the repository. Storage may be null: only
// uploadPhoto uses it.
WallTemplateRepository::WallTemplateRepository(docdb::Database& db, platform::storage::Storage* storage)
    : db_(db), storage_(storage) {}

Stream<std::optional<WallTemplate>> WallTemplateRepository::watch(const QString& templateId) const {
  if (!isId(templateId)) return Stream<std::optional<WallTemplate>>::value(std::nullopt);
  // A cached document passes at once, while a cached absence is dropped and the listener keeps
  // waiting. Without the filter, a template not yet loaded would briefly look deleted.
  return db_.doc(kCollection + QLatin1Char('/') + templateId)
      .snapshots()
      .where([](const docdb::DocumentSnapshot& doc) { return doc.exists() || !doc.metadata().isFromCache; })
      .map([](const docdb::DocumentSnapshot& doc) -> std::optional<WallTemplate> {
        if (!doc.exists()) return std::nullopt;
        return WallTemplate::fromMap(doc.id(), doc.data());
      });
}

void WallTemplateRepository::sortNewestFirst(QList<WallTemplate>& list) {
  static const QDateTime unstamped(QDate(2100, 1, 1), QTime(0, 0), Qt::LocalTime);
  std::stable_sort(list.begin(), list.end(), [](const WallTemplate& a, const WallTemplate& b) {
    return a.createdAt.value_or(unstamped) > b.createdAt.value_or(unstamped);
  });
}

Stream<QList<WallTemplate>> WallTemplateRepository::watchForWall(const QString& wallId) const {
  if (!isId(wallId)) return Stream<QList<WallTemplate>>::value(QList<WallTemplate>());
  return db_.collection(kCollection)
      .where(QStringLiteral("wallId"), QStringLiteral("=="), wallId)
      .snapshots()
      .map([](const docdb::QuerySnapshot& snapshot) {
        // The query sets no order, so each snapshot gets a fresh list that is sorted here.
        QList<WallTemplate> list;
        list.reserve(qsizetype(snapshot.docs().size()));
        for (const docdb::DocumentSnapshot& doc : snapshot.docs())
          list.append(WallTemplate::fromMap(doc.id(), doc.data()));
        sortNewestFirst(list);
        return list;
      });
}

docdb::Map WallTemplateRepository::saveFields(const WallTemplate& tpl, bool isNew) {
  docdb::Map fields = tpl.toMap();
  // A template without startLo yields a map without that key, and the marker added here makes the
  // merge delete the stored value.
  for (const QString& key : optionalKeys())
    if (!fields.contains(key)) fields.insert(key, docdb::Value::deleteField());
  // Passing isNew for an existing template would stamp it again and move it to the top of the
  // wall's list.
  if (isNew) fields.insert(QStringLiteral("createdAt"), docdb::Value::serverTimestamp());
  fields.insert(QStringLiteral("updatedAt"), docdb::Value::serverTimestamp());
  return fields;
}

Task<void> WallTemplateRepository::save(WallTemplate tpl, bool isNew) const {
  // Both ids are needed: the template's names the document, the wall's decides which photo folder
  // is accepted below.
  if (!isId(tpl.id) || !isId(tpl.wallId)) throw notFound();
  // As the backend's rules read it: a photo of our own storage in the wall's template folder.
  if (tpl.hasPhoto() && !templatePhotoPath(tpl.photoUrl, tpl.wallId))
    throw docdb::DocdbError(docdb::ErrorCode::InvalidArgument, QStringLiteral("the photo is not one of the wall's"));
  const docdb::Map fields = saveFields(tpl, isNew);
  // The mask is exactly the keys of the map, so delete markers take effect and fields outside it,
  // such as routeCount, survive. First and later saves share this call.
  co_await db_.doc(kCollection + QLatin1Char('/') + tpl.id).set(fields, docdb::SetOptions::mergeOnly(fields.keys()));
}

Task<QString> WallTemplateRepository::uploadPhoto(QString wallId, QByteArray jpeg) const {
  if (!isId(wallId)) throw notFound();
  if (!storage_)
    throw docdb::DocdbError(docdb::ErrorCode::Unavailable, QStringLiteral("file storage is not available"));
  // The upload's millisecond and a random suffix: no two uploads share a path, so none replaces a
  // photo that viewers cache as immutable.
  const QString name = QString::number(QDateTime::currentMSecsSinceEpoch()) + QLatin1Char('_') +
                       QString::number(QRandomGenerator::global()->generate64() % 1'000'000'000ULL) +
                       QStringLiteral(".jpg");
  // Must stay the folder that templatePhotoPath accepts, or save would reject the URL returned
  // here.
  const platform::storage::Reference ref =
      storage_->ref(QStringLiteral("walls/") + wallId + QStringLiteral("/generator/") + name);
  platform::storage::SettableMetadata metadata;
  metadata.contentType = QStringLiteral("image/jpeg");
  // The age is 365 days in seconds. Viewers may reuse their copy that long without asking again,
  // so a changed photo needs a new path.
  metadata.cacheControl = QStringLiteral("public, max-age=31536000, immutable");
  // The upload has to finish before its URL is requested; if it fails, no URL is returned.
  co_await ref.putData(jpeg, metadata).result();
  co_return co_await ref.getDownloadURL();
}

// Creates no document: the caller puts the id in a template and saves that.
QString WallTemplateRepository::newId() const { return core::newDocId(); }

Task<void> WallTemplateRepository::remove(WallTemplate tpl) const {
  if (!isId(tpl.id)) throw notFound();
  // Deletes the document alone; this call leaves the photo file in storage.
  co_await db_.doc(kCollection + QLatin1Char('/') + tpl.id).remove();
}

}  // namespace dorv::generator
