// The pure steps of duplicating a competition: the copy's name and team, and which photos and
// holds of a boulder survive when some of its photos could not be copied.
//
//   const CopiedBoulderPhotos kept = remapBoulderPhotos({url0, std::nullopt, url2}, boulder.points);
//   // kept.photoUrls == {url0, url2}; points of photo 1 dropped, those of photo 2 now on 1
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include "features/competitions/domain/competition_entity.h"

namespace dorv::competitions {

struct CopiedBoulderPhotos {
  QStringList photoUrls;                  // the copies that exist, in the source's order
  QList<CompetitionBoulderPoint> points;  // the points whose photo exists, renumbered
};

// `copies[i]` is the copy of the source's photo i, none when it could not be copied.
CopiedBoulderPhotos remapBoulderPhotos(const QList<std::optional<QString>>& copies,
                                       const QList<CompetitionBoulderPoint>& points);

// The copy's name when the organizer typed none: "{name} v2", a name that already ends so as it
// is, and `defaultCopyName` for a blank one.
QString duplicateCompetitionName(const QString& sourceName, const QString& defaultCopyName);

// The name the copy is stored under: the chosen one trimmed (else duplicateCompetitionName),
// at most 200 characters.
QString copyNameFor(const QString& chosenName, const QString& sourceName, const QString& defaultCopyName);

struct CopyTeam {
  QStringList ids;
  QStringList names;
};

// Co-organizers of the copy made by `uid`: the source's creator, then its co-organizers, never
// the duplicating user, each once (first name wins), at most 5.
CopyTeam copyTeamFor(const CompetitionEntity& source, const QString& uid);

}  // namespace dorv::competitions
