/*
 * Counts tags over sent routes in one pass and picks out the holds that a thumbnail can show.
 */
#include "features/profile/domain/sent_tags.h"

namespace dorv::profile {

using platform::docdb::ValueType;

QList<std::pair<QString, int>> countSentTags(const QList<QStringList>& tagsPerSend) {
  QList<std::pair<QString, int>> counts;
  // Maps each tag to its position in the counts. A position stays valid while the list grows,
  // which a reference would not.
  QHash<QString, qsizetype> at;
  for (const QStringList& tags : tagsPerSend)
    for (const QString& tag : tags) {
      // Only the comparison is trimmed; "Crimp" and "Crimp " are counted apart.
      if (tag.trimmed() == kGeneratorTag) continue;
      const auto it = at.constFind(tag);
      if (it == at.constEnd()) {
        at.insert(tag, counts.size());
        counts.append({tag, 1});
      } else {
        ++counts[*it].second;
      }
    }
  return counts;
}

QList<routes::RoutePoint> safeThumbnailPoints(const platform::docdb::Value& points) {
  QList<routes::RoutePoint> out;
  if (points.type() != ValueType::Array) return out;
  for (const auto& entry : points.toArray()) {
    if (entry.type() != ValueType::Map) continue;
    const routes::RoutePoint p = routes::RoutePoint::fromMap(entry.toMap());
    // Points on later photos are dropped, as their positions belong to another picture.
    if (p.photoIndex == 0) out.append(p);
  }
  return out;
}

}  // namespace dorv::profile
