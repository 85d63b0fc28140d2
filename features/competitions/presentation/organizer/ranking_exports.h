// The three files of a competition's ranking: a PNG picture of the ranking table, an XLSX workbook
// with every climber's result on every boulder, and an A4 PDF with a summary table and one detail
// section per climber. The builders are pure (safe on any thread; the downloads run them on a
// worker); rows are numbered by position, never by shared rank.
//
//   const QByteArray png = buildRankingPng(emails, *l10n, rows);
//   const QString name = rankingExportFileName(compId, now, "pdf");  // rebricek_<id>_20261217_1830.pdf
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

#include "features/competitions/domain/competition_entity.h"
#include "features/competitions/domain/scoring.h"
#include "platform/async/task.h"

namespace dorv::l10n {
class AppLocalizations;
}
namespace dorv::platform::docdb {
class Database;
}

namespace dorv::competitions {

// Climber uid -> e-mail address.
using EmailMap = QHash<QString, QString>;

inline constexpr int kRankingPngWidth = 782;
inline constexpr int kRankingPngScale = 2;
// The picture is drawn and encoded this many of its points at a time.
inline constexpr int kRankingPngBandPoints = 128;

// The PNG's height in logical units for `rows` rows.
int rankingPngHeight(qsizetype rows);

QByteArray buildRankingPng(const EmailMap& emails, const l10n::AppLocalizations& l10n, const QList<CompScore>& rows);
QByteArray buildDetailedExcel(const QList<BoulderAttempt>& attempts, const QList<CompetitionBoulder>& boulders,
                              const EmailMap& emails, const l10n::AppLocalizations& l10n, const QList<CompScore>& rows);
// `now` is the generated stamp; Ukrainian and Russian get the English texts.
QByteArray buildDetailedPdf(const QList<BoulderAttempt>& attempts, const QList<CompetitionBoulder>& boulders,
                            const EmailMap& emails, const l10n::AppLocalizations& l10n, const QList<CompScore>& rows,
                            const QDateTime& now);

// The catalogue the PDF is written in: English for Ukrainian and Russian, else `current`.
std::shared_ptr<const l10n::AppLocalizations> pdfCatalogue(const l10n::AppLocalizations& current);

// "rebricek_{id}_{yyyyMMdd_HHmm}.{extension}"; of the id only A-Z, a-z, 0-9, "_" and "-" stay.
QString rankingExportFileName(const QString& compId, const QDateTime& localNow, const QString& extension);

// The e-mail addresses of `users/{uid}` for these uids (trimmed, blank ones dropped, each read
// once, all at once); fails when any read fails.
platform::async::Task<EmailMap> loadEmailsByUid(platform::docdb::Database& db, QStringList uids);

}  // namespace dorv::competitions
