/*
 * Derives links, counts, sizes and lists from the values passed in and keeps no state between
 * calls. The web addresses take their hosts from the app configuration and share one component
 * encoder with the mail link, while the two list functions filter copies and leave the caller's
 * list as it was.
 */
#include "features/competitions/domain/organizer_rules.h"

#include <algorithm>
#include <cmath>

#include "core/config/app_hosts.h"
#include "core/utils/dorv_link.h"

namespace dorv::competitions {

namespace {

QString encoded(const QString& text) { return core::DorvLink::encodeComponent(text); }

}  // namespace

QString compJoinUrl(const QString& compId, const QString& password) {
  return QStringLiteral("https://") + core::AppConfig::linkHost() + QStringLiteral("/comp/") + encoded(compId) +
         QLatin1Char('.') + encoded(password);
}

QString compBoardUrl(const QString& compId) {
  return QStringLiteral("https://") + core::AppConfig::webHost() + QStringLiteral("/host/#/board/") + encoded(compId);
}

QString compHostUrl(const QString& compId) {
  return QStringLiteral("https://") + core::AppConfig::webHost() + QStringLiteral("/host/#/c/") + encoded(compId);
}

// Trimming only measures here: " ab " has two characters left and counts as no password, as does a
// missing one.
bool compHasPassword(const std::optional<QString>& plainPassword) {
  return plainPassword && plainPassword->trimmed().size() >= 3;
}

// The length is taken untrimmed, so 2 characters show 4 dots, 7 show 7 and 20 show 12; outside 4
// to 12 the mask does not give the length away.
QString compPasswordDots(const QString& password) {
  const qsizetype count = std::clamp<qsizetype>(password.size(), 4, 12);
  return QString(count, QChar(0x2022));
}

// Clamped before rounding: a side of 400 gives 248, 200 gives 124 and is raised to 160, 1000 gives
// 620 and is cut to 520.
int compPasswordQrSide(double shorterSide) { return int(std::lround(std::clamp(shorterSide * 0.62, 160.0, 520.0))); }

int compPlannedBoulderCount(const CompetitionEntity& comp) {
  return comp.plannedBoulders && *comp.plannedBoulders >= 1 ? int(*comp.plannedBoulders) : 1;
}

int compCompleteBoulderCount(const QList<CompetitionBoulder>& boulders) {
  return int(
      std::count_if(boulders.begin(), boulders.end(), [](const CompetitionBoulder& b) { return !b.incomplete; }));
}

QList<CompetitionEntity> compPanelList(const QList<CompetitionEntity>& comps, bool isAdmin,
                                       const std::optional<QString>& uid) {
  QList<CompetitionEntity> out;
  for (const CompetitionEntity& comp : comps) {
    // Without the empty check, a signed-out user with an empty uid would match a draft whose
    // creatorId is empty too.
    const bool mayShow = !comp.draft || isAdmin ||
                         (uid && !uid->isEmpty() && (comp.creatorId == *uid || comp.coAuthorIds.contains(*uid)));
    if (mayShow) out.append(comp);
  }
  return out;
}

QList<CompetitionEntity> coOrganizedCardList(const QList<CompetitionEntity>& comps) {
  QList<CompetitionEntity> open;
  for (const CompetitionEntity& comp : comps)
    if (comp.status != CompetitionStatus::finished && comp.status != CompetitionStatus::migrated) open.append(comp);
  // Stable, so competitions created at the same moment keep their given order; the cut to three
  // must follow the sort, or newer ones could drop out.
  std::stable_sort(open.begin(), open.end(),
                   [](const CompetitionEntity& a, const CompetitionEntity& b) { return a.createdAt > b.createdAt; });
  if (open.size() > 3) open.resize(3);
  return open;
}

QString organizerAccessMailLink(const QString& address, const QString& subject, const QString& body) {
  return QStringLiteral("mailto:") + address + QStringLiteral("?subject=") + encoded(subject) +
         QStringLiteral("&body=") + encoded(body);
}

}  // namespace dorv::competitions
