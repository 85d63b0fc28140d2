/*
 * Answers whether a user, route or wall is hidden by exact lookups in a set of uids and a set of
 * content paths, both filled by the constructor.
 */
#include "core/moderation/content_shield.h"

#include <QHash>

namespace dorv::core {

ContentShield::ContentShield(QStringList hiddenUids, QSet<QString> hiddenPaths) : paths_(std::move(hiddenPaths)) {
  for (QString& uid : hiddenUids)
    if (!uids_.contains(uid)) {
      // Inserted as a copy before the next line moves uid away; a repeat is skipped, so a, b, a is
      // kept as a, b.
      uids_.insert(uid);
      uidOrder_.append(std::move(uid));
    }
}

const ContentShield& ContentShield::empty() {
  static const ContentShield shield;
  return shield;
}

bool ContentShield::hidesUser(const std::optional<QString>& uid) const {
  return uid && !uid->isEmpty() && uids_.contains(*uid);
}

QString ContentShield::routePath(const QString& wallId, const QString& routeId) {
  return QStringLiteral("walls/") + wallId + QStringLiteral("/routes/") + routeId;
}

bool ContentShield::hidesRoute(const std::optional<QString>& creatorUid, const QString& routeId, const QString& wallId,
                               const std::optional<QStringList>& coAuthorIds) const {
  if (hidesUser(creatorUid)) return true;
  if (coAuthorIds)
    for (const QString& uid : *coAuthorIds)
      if (hidesUser(uid)) return true;
  // Saves building the path string when there are no hidden paths.
  if (paths_.isEmpty()) return false;
  return hidesPath(routePath(wallId, routeId));
}

bool ContentShield::hidesWall(const QString& wallId) const {
  if (paths_.isEmpty()) return false;
  return paths_.contains(QStringLiteral("walls/") + wallId) ||
         paths_.contains(QStringLiteral("outdoorAreas/") + wallId);
}

// uidOrder_ stays out of the hash because operator== ignores it, and equal shields must hash
// alike.
size_t ContentShield::hash() const {
  // Sums of the members' hashes do not depend on the order of the sets.
  size_t uids = 0, paths = 0;
  for (const QString& uid : uids_) uids += ::qHash(uid);
  for (const QString& path : paths_) paths += ::qHash(path);
  return uids * 31u + paths;
}

}  // namespace dorv::core
