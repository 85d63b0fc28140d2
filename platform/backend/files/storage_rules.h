// Who may read and write which objects of the file storage. Reading needs a signed-in user; each
// top folder ("users", "walls") gets its write rules from the feature that owns it, and a write
// that no rule of its top folder allows is refused.
#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace dorv::platform::backend::files {

// The signed-in user of a request, or none.
using RequestUid = std::optional<QString>;

// Reading (contents, metadata, lists) needs a signed-in user; a download URL carries its own
// token and does not pass these rules.
bool mayRead(const RequestUid& uid, const QString& path);

class StorageRules {
 public:
  // Judges a write or delete by a signed-in user of the object whose path has these segments
  // (the top folder first; at least two of them).
  using WriteRule = std::function<bool(const QString& uid, const QStringList& segments)>;

  void allowWrite(const QString& topFolder, WriteRule rule);
  // Writing and deleting: a signed-in user, an object inside a folder (a top folder itself is
  // never written), and a rule of the object's top folder that allows it.
  bool mayWrite(const RequestUid& uid, const QString& path) const;

  // Below `{topFolder}/{uid}/` only that user writes.
  static WriteRule ownFolder();
  // What a bare file service starts with: every user writes below users/{uid}/ and nothing else.
  static StorageRules defaults();

 private:
  QHash<QString, QList<WriteRule>> writes_;
};

}  // namespace dorv::platform::backend::files
