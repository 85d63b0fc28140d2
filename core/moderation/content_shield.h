// What the signed-in user must not see: users they blocked, users who blocked them, and the
// content (other than users) they reported on this device. Every list of user-made content asks
// it before it shows an item; each question is a set lookup.
//
//   if (shield.hidesRoute(route.createdBy, route.id, wallId, route.coAuthorIds)) continue;
#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace dorv::core {

class ContentShield {
 public:
  ContentShield() = default;
  ContentShield(QStringList hiddenUids, QSet<QString> hiddenPaths);

  // The one empty shield, used whenever nothing is blocked or hidden.
  static const ContentShield& empty();

  // The blocked uids first, then those who blocked the user; insertion order kept.
  const QStringList& hiddenUidsInOrder() const { return uidOrder_; }
  const QSet<QString>& hiddenUids() const { return uids_; }
  const QSet<QString>& hiddenPaths() const { return paths_; }

  bool hidesUser(const std::optional<QString>& uid) const;
  bool hidesPath(const QString& path) const { return paths_.contains(path); }
  bool hidesRoute(const std::optional<QString>& creatorUid, const QString& routeId, const QString& wallId,
                  const std::optional<QStringList>& coAuthorIds = std::nullopt) const;
  // Reported as "walls/" + id or, for the outdoor areas that share the test, "outdoorAreas/" + id.
  bool hidesWall(const QString& wallId) const;

  static QString routePath(const QString& wallId, const QString& routeId);

  // Equal when both sets are equal, whatever their order.
  bool operator==(const ContentShield& other) const { return uids_ == other.uids_ && paths_ == other.paths_; }
  size_t hash() const;

 private:
  QStringList uidOrder_;
  QSet<QString> uids_;
  QSet<QString> paths_;
};

inline size_t qHash(const ContentShield& shield, size_t seed = 0) { return shield.hash() ^ seed; }

}  // namespace dorv::core
