// Sending one feedback message: its photos uploaded one after the other below the sender's folder,
// then the document and the sender's rate-limit stamp in one batch. Nothing is written to the
// database before the batch, so a failed send leaves no document; a second send with the same id
// replaces the photos at the same paths and writes the same document.
//
//   FeedbackRepository repository(db, storage);
//   co_await repository.send({id, uid, name, email, text, photos}, progress);
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

#include "platform/async/task.h"

namespace dorv::platform::docdb {
class Database;
}
namespace dorv::platform::storage {
class Storage;
}

namespace dorv::feedback {

struct FeedbackMessage {
  QString id;  // the document's id, drawn before the first send
  QString uid;
  QString userName;
  QString email;       // empty: the document has no `email`
  QString text;        // trimmed by send()
  QStringList photos;  // local files, in order; only the first five are sent
};

class FeedbackRepository {
 public:
  // `storage` may be null only for a message without photos.
  FeedbackRepository(platform::docdb::Database& db, platform::storage::Storage* storage) : db_(db), storage_(storage) {}

  // Reports 0..1 to `progress`; completes once the database has confirmed the batch and fails with
  // the storage's or the database's error.
  platform::async::Task<void> send(FeedbackMessage message, std::function<void(double)> progress);

 private:
  platform::docdb::Database& db_;
  platform::storage::Storage* storage_;
};

}  // namespace dorv::feedback
