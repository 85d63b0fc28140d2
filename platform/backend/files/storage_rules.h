// Who may read and write which objects of the file storage. Each top folder ("users", "walls") gets
// its rules from the feature that owns it: a write or delete that no write rule of its top folder
// allows is refused, and so is a read (contents, metadata, a download URL, a list) that no read rule
// of a top folder with read rules allows; a top folder without read rules is read by every
// signed-in user. Nobody lists the whole storage or a top folder (that would name every wall and
// every user that has files).
//
// A rule sees the caller, the object's path, whether it uploads or deletes, who uploaded the object
// now stored at the path, and can read documents of the database (as the backend, each once per
// request): "the uploader, whoever may delete the wall, or in a route's folder its creator". A read
// rule can also ask the store's own read rules about a document ("whoever may read the wall"), so
// that a file is read by exactly those who may read the document it belongs to.
// Those reads run where the document store lives (the server's thread), see FileService.
#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

#include "platform/backend/rule_lookups.h"

namespace dorv::platform::backend::files {

// The signed-in user of a request, or none.
using RequestUid = std::optional<QString>;

// The first condition of every read (contents, metadata, a download URL, lists): a signed-in
// user. The read rules of the path's top folder judge next (StorageRules::mayRead).
// A download URL carries the object's own token, handed out only to a caller the read rules let
// read the object (FileService::downloadToken). Below a top folder whose files follow documents
// (StorageRules::guardDownloads) the caller of a download URL is judged as well, by the folder's
// download rule (an avatar: whoever may read the profile) or else by its read rules; below the
// others the token alone opens it.
bool mayRead(const RequestUid& uid, const QString& path);

// Read: an object's contents, metadata or download token; List: a folder's direct contents.
enum class StorageOp { Upload, Delete, Read, List };

// Whether the document store's read rules let `uid` read the document at `documentPath` as it is
// stored now (the rules that judge a client's get).
using DocumentReadRule = std::function<bool(const QString& uid, const QString& documentPath)>;

struct StorageRequest {
  QString uid;           // the signed-in caller
  QString path;          // a valid object path (a folder path for List)
  QStringList segments;  // of the path, the top folder first (at least two, one for a List)
  StorageOp op = StorageOp::Upload;
  // Who uploaded the object stored at the path now: none when there is no object there (an upload
  // creates it), empty when it was stored before uploaders were recorded. None for a List.
  std::optional<QString> uploader;
  RuleLookups* documents = nullptr;                 // none: a rule that reads a document refuses
  const DocumentReadRule* documentReads = nullptr;  // none: a rule that asks refuses
  // Of an upload, as its uploader announced them from its start: the size in bytes and the
  // content type. None (and empty) for other requests and for a judgement without them.
  std::optional<qint64> size;
  QString contentType;

  // A document of the database as it is now (none when it does not exist), read once per request.
  const std::optional<docdb::Document>& get(const QString& documentPath) const;
  // Whether the caller may read the document at the path, by the document store's read rules.
  bool mayReadDocument(const QString& documentPath) const;
  // The caller uploaded the object now at the path.
  bool isUploader() const { return uploader && !uploader->isEmpty() && *uploader == uid; }
};

// Runs `judge` with the documents of the database and its read rules where they can be read (the
// document store's thread), and returns once it has run.
using DocumentAccess = std::function<void(const std::function<void(RuleLookups&, const DocumentReadRule&)>& judge)>;

class StorageRules {
 public:
  using WriteRule = std::function<bool(const StorageRequest&)>;
  using ReadRule = std::function<bool(const StorageRequest&)>;

  void allowWrite(const QString& topFolder, WriteRule rule);
  // Once a top folder has a read rule, only what one of its read rules allows is read there.
  void allowRead(const QString& topFolder, ReadRule rule);
  // Uploading and deleting: a signed-in user, an object inside a folder (a top folder itself is
  // never written), and a rule of the object's top folder that allows it. A rule that throws (a
  // document it needs cannot be read) refuses.
  bool allows(const StorageRequest& request) const;
  // The upload of a new object by a signed-in user, judged without documents.
  bool mayWrite(const RequestUid& uid, const QString& path) const;
  // Reading (op Read) an object or listing (op List) a folder: a signed-in user, never the whole
  // storage or a top folder's list, and a read rule of the top folder that allows it when it has
  // any. A rule that throws refuses.
  bool mayRead(const StorageRequest& request) const;
  // Whether any write rule of the path's top folder exists (the others refuse without asking).
  bool hasRulesFor(const QString& path) const;
  // Whether the path's top folder has read rules (the others are read by every signed-in user).
  bool hasReadRulesFor(const QString& path) const;
  // Download URLs of files below `topFolder` are served only to a signed-in caller that `rule`
  // allows (as of now), or without one the folder's read rules, not to whoever holds the URL: for
  // files whose documents can be hidden after the URL was handed out, or that are read by others
  // than those who may ask for their URL (a profile's avatar).
  void guardDownloads(const QString& topFolder, ReadRule rule = {});
  bool guardsDownloads(const QString& path) const;
  // The caller of a guarded download URL (op Read): a signed-in user, and the top folder's download
  // rule, or without one its read rules (mayRead). A rule that throws refuses.
  bool mayDownload(const StorageRequest& request) const;

  // Below `{topFolder}/{uid}/` only that user writes.
  static WriteRule ownFolder();
  // `{topFolder}/{uid}/` and what is below it only that user reads and lists.
  static ReadRule ownFolderRead();
  // What a bare file service starts with: every user writes below users/{uid}/ and nothing else.
  static StorageRules defaults();

 private:
  QHash<QString, QList<WriteRule>> writes_;
  QHash<QString, QList<ReadRule>> reads_;
  QHash<QString, ReadRule> guardedDownloads_;  // an empty rule: the read rules judge
};

}  // namespace dorv::platform::backend::files
