/*
 * Decides from plain values, without database or storage calls, what a duplicated competition
 * keeps of its source. The duplication task takes the name and team from here before its first
 * write, and renumbers a boulder's points once its photo copies have settled.
 */
#include "features/competitions/data/boulder_copy.h"

#include <QHash>

namespace dorv::competitions {

namespace {
constexpr qsizetype kMaxCopyNameLength = 200;
constexpr qsizetype kMaxCopyTeam = 5;
}  // namespace

CopiedBoulderPhotos remapBoulderPhotos(const QList<std::optional<QString>>& copies,
                                       const QList<CompetitionBoulderPoint>& points) {
  CopiedBoulderPhotos out;
  QHash<qint64, qint64> newIndex;
  for (qsizetype i = 0; i < copies.size(); ++i) {
    if (!copies.at(i)) continue;
    // The list's size before the append is the photo's new index: for {none, url1, url2}, photo 1
    // becomes 0 and photo 2 becomes 1.
    newIndex.insert(qint64(i), qint64(out.photoUrls.size()));
    out.photoUrls.append(*copies.at(i));
  }
  for (const CompetitionBoulderPoint& point : points) {
    const auto it = newIndex.constFind(point.photoIndex);
    if (it == newIndex.cend()) continue;
    CompetitionBoulderPoint kept = point;
    kept.photoIndex = *it;
    out.points.append(kept);
  }
  return out;
}

QString duplicateCompetitionName(const QString& sourceName, const QString& defaultCopyName) {
  const QString name = sourceName.trimmed();
  if (name.isEmpty()) return defaultCopyName;
  // Case is ignored, so "Cup V2" stays, while "Cup v3" becomes "Cup v3 v2".
  if (name.toLower().endsWith(QStringLiteral(" v2"))) return name;
  return name + QStringLiteral(" v2");
}

QString copyNameFor(const QString& chosenName, const QString& sourceName, const QString& defaultCopyName) {
  QString name = chosenName.trimmed();
  if (name.isEmpty()) name = duplicateCompetitionName(sourceName, defaultCopyName);
  // Cut after the suffix is added: a 199-character source name keeps only the suffix's space.
  return name.left(kMaxCopyNameLength);
}

CopyTeam copyTeamFor(const CompetitionEntity& source, const QString& uid) {
  CopyTeam team;
  const auto take = [&](const QString& id, const QString& name) {
    if (id.isEmpty() || id == uid || team.ids.contains(id)) return;
    team.ids.append(id);
    team.names.append(name);
  };
  take(source.creatorId, source.creatorName);
  for (qsizetype i = 0; i < source.coAuthorIds.size(); ++i)
    take(source.coAuthorIds.at(i), i < source.coAuthorNames.size() ? source.coAuthorNames.at(i) : QString());
  // Both lists are cut alike to stay paired; the source's creator, if taken, comes first and
  // survives.
  team.ids = team.ids.mid(0, kMaxCopyTeam);
  team.names = team.names.mid(0, kMaxCopyTeam);
  return team;
}

}  // namespace dorv::competitions
