// Duplicating a competition with its boulders and their photos into a new hidden competition of
// the duplicating organizer: new files of equal bytes, a new climber password, no results. A
// failure once the copy's document exists removes the partial copy again.
//
//   const QString id = co_await duplicateCompetitionTask(db, storage, repo, request);
#pragma once

#include <QString>

#include <chrono>
#include <functional>
#include <optional>

#include "platform/async/task.h"

namespace dorv::platform::docdb {
class Database;
}
namespace dorv::platform::storage {
class Storage;
}

namespace dorv::competitions {

class CompetitionRepository;

// Limits of copying one image.
inline constexpr qint64 kCopyMaxBytes = 30LL * 1024 * 1024;
inline constexpr std::chrono::seconds kCopyDownloadLimit{60};
inline constexpr std::chrono::seconds kCopyUploadLimit{90};
inline constexpr int kCopyAttempts = 3;
// Boulders copied at once (all photos of each at once).
inline constexpr int kCopyGroupSize = 3;

// Copies the file of a download address to `targetPath`: the copy's address; none when the
// source is gone or empty. An address that is not one of this storage's (a wall's automatic
// image) is kept as it is. Downloads and uploads are tried 3 times, 1 s and 3 s apart.
platform::async::Task<std::optional<QString>> copyPhoto(platform::storage::Storage& storage, QString sourceUrl,
                                                        QString targetPath);

// A climber password of five digits from the system's secure random source.
QString randomCompetitionCode();

struct DuplicateRequest {
  QString sourceId;
  QString uid;
  QString userName;
  QString chosenName;
  // The catalogue's name of a copy of a nameless competition.
  QString defaultCopyName;
  // (boulders copied, boulders in all), from (0, total) on.
  std::function<void(int done, int total)> progress;
};

platform::async::Task<QString> duplicateCompetitionTask(platform::docdb::Database& db,
                                                        platform::storage::Storage* storage,
                                                        CompetitionRepository& repo, DuplicateRequest request);

}  // namespace dorv::competitions
