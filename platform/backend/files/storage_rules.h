// Who may read and write which objects of the file storage. Reading needs a signed-in user; each
// top folder ("users", "walls") gets its write rules from the feature that owns it, and a write
// or delete that no rule of its top folder allows is refused.
//
// A rule sees the caller, the object's path, whether it uploads or deletes, who uploaded the object
// now stored at the path, and can read documents of the database (as the backend, each once per
// request): "the uploader, whoever may delete the wall, or in a route's folder its creator".
// Those reads run where the document store lives (the server's thread), see FileService.
#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

#include "platform/backend/rule_lookups.h"

namespace dorv::platform::backend::files {

// The signed-in user of a request, or none.
using RequestUid = std::optional<QString>;

// Reading (contents, metadata, lists) needs a signed-in user; a download URL carries its own
// token and does not pass these rules.
bool mayRead(const RequestUid& uid, const QString& path);

enum class StorageOp { Upload, Delete };

struct StorageRequest {
  QString uid;           // the signed-in caller
  QString path;          // a valid object path
  QStringList segments;  // of the path, the top folder first (at least two)
  StorageOp op = StorageOp::Upload;
  // Who uploaded the object stored at the path now: none when there is no object there (an upload
  // creates it), empty when it was stored before uploaders were recorded.
  std::optional<QString> uploader;
  RuleLookups* documents = nullptr;  // none: a rule that reads a document refuses

  // A document of the database as it is now (none when it does not exist), read once per request.
  const std::optional<docdb::Document>& get(const QString& documentPath) const;
  // The caller uploaded the object now at the path.
  bool isUploader() const { return uploader && !uploader->isEmpty() && *uploader == uid; }
};

// Runs `judge` with the documents of the database where they can be read (the document store's
// thread), and returns once it has run.
using DocumentAccess = std::function<void(const std::function<void(RuleLookups&)>& judge)>;

class StorageRules {
 public:
  using WriteRule = std::function<bool(const StorageRequest&)>;

  void allowWrite(const QString& topFolder, WriteRule rule);
  // Uploading and deleting: a signed-in user, an object inside a folder (a top folder itself is
  // never written), and a rule of the object's top folder that allows it. A rule that throws (a
  // document it needs cannot be read) refuses.
  bool allows(const StorageRequest& request) const;
  // The upload of a new object by a signed-in user, judged without documents.
  bool mayWrite(const RequestUid& uid, const QString& path) const;
  // Whether any rule of the path's top folder exists (the others refuse without asking).
  bool hasRulesFor(const QString& path) const;

  // Below `{topFolder}/{uid}/` only that user writes.
  static WriteRule ownFolder();
  // What a bare file service starts with: every user writes below users/{uid}/ and nothing else.
  static StorageRules defaults();

 private:
  QHash<QString, QList<WriteRule>> writes_;
};

}  // namespace dorv::platform::backend::files
