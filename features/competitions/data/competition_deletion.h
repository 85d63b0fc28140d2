// Deleting a whole competition or one boulder, and which stored files of a competition may go
// with it: only files in the competition's own folder ("competitions/{compId}/"), never a wall's
// cover or map it borrowed, and never a photo that a route migrated from it still shows.
//
//   co_await deleteCompetitionTask(db, storage, compId);
#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

#include "platform/async/task.h"

namespace dorv::platform::docdb {
class Database;
}
namespace dorv::platform::storage {
class Storage;
}

namespace dorv::competitions {

// Documents read and deleted per page, one batch each.
inline constexpr qint64 kDeletePageSize = 400;

// Whether the download URL names a file of the competition's own folder in this storage.
bool isCompetitionFile(const platform::storage::Storage& storage, const QString& url, const QString& compId);

// The file addresses that routes migrated from the competition show (photos and map image), in
// the walls it names (migrated into, linked or older routes wall); none when a wall's routes
// cannot be read, so that nothing a route may show is removed.
platform::async::Task<std::optional<QSet<QString>>> filesOfMigratedRoutes(platform::docdb::Database& db,
                                                                          QString compId);

// Deletes the files of `urls` that belong to the competition and no route shows (with `kept`
// unknown, none); each failure is ignored.
platform::async::Task<void> deleteCompetitionFiles(platform::storage::Storage* storage, QString compId,
                                                   QStringList urls, std::optional<QSet<QString>> kept);

// Deletes the documents of `query` page by page; the number of pages read.
platform::async::Task<int> deleteInPages(platform::docdb::Database& db, QString collection, QString whereField,
                                         QString whereValue);

platform::async::Task<void> deleteCompetitionTask(platform::docdb::Database& db, platform::storage::Storage* storage,
                                                  QString compId);
platform::async::Task<void> deleteBoulderTask(platform::docdb::Database& db, platform::storage::Storage* storage,
                                              QString compId, QString boulderId);

}  // namespace dorv::competitions
