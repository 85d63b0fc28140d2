// The organizers' rules that need no view: the web addresses of a competition (join link, results
// board, organizer console), when a climber password counts as set and how it is masked, the size
// of the full-screen join code, which competitions the organizer panel and the home card list, and
// the prepared e-mail of a user who asks for organizer rights.
//
//   const QString link = compJoinUrl(comp.id, password);   // "https://dorv.app/comp/c1.pa%20ss"
//   const QList<CompetitionEntity> shown = compPanelList(all, isAdmin, uid);
#pragma once

#include <QList>
#include <QString>

#include <optional>

#include "features/competitions/domain/competition_entity.h"

namespace dorv::competitions {

// "https://{link host}/comp/{id}.{password}", both parts URI-component encoded.
QString compJoinUrl(const QString& compId, const QString& password);
// "https://{web host}/host/#/board/{id}".
QString compBoardUrl(const QString& compId);
// "https://{web host}/host/#/c/{id}".
QString compHostUrl(const QString& compId);

// A password is set when it has at least 3 characters once trimmed.
bool compHasPassword(const std::optional<QString>& plainPassword);
// One "•" per character of the password, at least 4 and at most 12.
QString compPasswordDots(const QString& password);
// The side of the full-screen join code: 0.62 of the shorter side of the page, within 160..520.
int compPasswordQrSide(double shorterSide);

// The planned number of boulders, 1 when none is planned or the plan is below 1.
int compPlannedBoulderCount(const CompetitionEntity& comp);
// The boulders not marked unfinished.
int compCompleteBoulderCount(const QList<CompetitionBoulder>& boulders);

// The panel's list in the given order: drafts only for administrators and for the user who created
// or co-organizes them; every competition that is no draft.
QList<CompetitionEntity> compPanelList(const QList<CompetitionEntity>& comps, bool isAdmin,
                                       const std::optional<QString>& uid);
// The home card's rows: the unfinished, unmigrated competitions, newest first, at most 3.
QList<CompetitionEntity> coOrganizedCardList(const QList<CompetitionEntity>& comps);

// "mailto:{address}?subject=…&body=…" with subject and body URI-component encoded.
QString organizerAccessMailLink(const QString& address, const QString& subject, const QString& body);

}  // namespace dorv::competitions
