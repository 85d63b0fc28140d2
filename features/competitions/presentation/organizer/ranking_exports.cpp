#include "features/competitions/presentation/organizer/ranking_exports.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <map>

#include "core/io/pdf_writer.h"
#include "core/io/xlsx_writer.h"
#include "core/localization/app_localizations_x.h"
#include "core/utils/fs_parse.h"
#include "features/competitions/domain/result_corrections.h"
#include "l10n/app_localizations.h"
#include "l10n/app_localizations_delegate.h"
#include "l10n/locale.h"
#include "platform/async/when_all.h"
#include "platform/docdb/client/database.h"
#include "platform/docdb/client/references.h"
#include "platform/docdb/client/snapshots.h"

namespace dorv::competitions {

namespace {

// ----- shared by the XLSX and the PDF

QList<CompetitionBoulder> bouldersInOrder(QList<CompetitionBoulder> boulders) {
  std::stable_sort(boulders.begin(), boulders.end(),
                   [](const CompetitionBoulder& a, const CompetitionBoulder& b) { return a.order < b.order; });
  return boulders;
}

using ResultsMap = QHash<QString, QHash<QString, BoulderAttempt>>;

ResultsMap resultsOf(const QList<BoulderAttempt>& attempts) {
  ResultsMap out;
  for (const BoulderAttempt& a : attempts) out[a.climberUid].insert(a.boulderId, a);
  return out;
}

const BoulderAttempt* resultFor(const ResultsMap& results, const QString& uid, const QString& boulderId) {
  const auto climber = results.constFind(uid);
  if (climber == results.constEnd()) return nullptr;
  const auto found = climber->constFind(boulderId);
  return found == climber->constEnd() ? nullptr : &found.value();
}

std::optional<qint64> topCell(const BoulderAttempt* r) {
  if (!r || r->tops < 1) return std::nullopt;
  return r->attemptsToTop.value_or(r->tops + r->failedAttempts);
}

std::optional<qint64> zoneCell(const BoulderAttempt* r) {
  if (!r || (r->zoneAttempts < 1 && r->tops < 1)) return std::nullopt;
  return r->attemptsToZone.value_or(r->failedAttempts + r->tops);
}

QString emailOf(const EmailMap& emails, const QString& uid) { return emails.value(uid); }

// ----- the PNG

constexpr QRgb kPngTitleBand = 0xFF1F4E79;
constexpr QRgb kPngHeaderBand = 0xFF2E75B6;
constexpr QRgb kPngOddRow = 0xFFF5F7FA;
constexpr QRgb kPngRowLine = 0xFFE0E0E0;
constexpr QRgb kPngText = 0xFF1A1A1A;
constexpr QRgb kPngMark = 0xFF333333;
constexpr QRgb kPngEmail = 0xFF555555;
constexpr QRgb kPngPoints = 0xFFB84C00;

struct PngText {
  double size = 12;
  bool bold = false;
  QRgb colour = kPngText;
  Qt::Alignment align = Qt::AlignLeft;
};

void drawPngText(QPainter& p, const QString& text, double x, double y, double width, const PngText& style) {
  QFont font;
  font.setPixelSize(int(std::lround(style.size)));
  font.setWeight(style.bold ? QFont::Bold : QFont::Normal);
  p.setFont(font);
  p.setPen(QColor::fromRgba(style.colour));
  const QFontMetricsF metrics(font);
  const QString shown = metrics.elidedText(text, Qt::ElideRight, width);
  p.drawText(QRectF(x, y, width, metrics.height()), int(style.align | Qt::AlignTop) | Qt::TextSingleLine, shown);
}

void drawPngLine(QPainter& p, double y, QRgb colour, double thickness = 0.5) {
  p.setPen(QPen(QColor::fromRgba(colour), thickness));
  p.drawLine(QPointF(0, y), QPointF(kRankingPngWidth, y));
}

// ----- the XLSX

using core::XlsxFormat;

XlsxFormat centred(XlsxFormat f) {
  f.horizontal = XlsxFormat::Align::centre;
  f.verticalCentre = true;
  return f;
}

}  // namespace

int rankingPngHeight(qsizetype rows) { return int(110 + 32 * rows); }

QByteArray buildRankingPng(const EmailMap& emails, const l10n::AppLocalizations& l, const QList<CompScore>& rows) {
  const int height = rankingPngHeight(rows.size());
  QImage image(kRankingPngWidth * kRankingPngScale, height * kRankingPngScale, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  {
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.scale(kRankingPngScale, kRankingPngScale);
    p.fillRect(QRectF(0, 0, kRankingPngWidth, 48), QColor::fromRgba(kPngTitleBand));
    drawPngText(p, l.expImageTitle(), 16, 15, 750, {18, true, 0xFFFFFFFF});
    p.fillRect(QRectF(0, 48, kRankingPngWidth, 38), QColor::fromRgba(kPngHeaderBand));
    struct Column {
      QString label;
      double x;
      double width;
      Qt::Alignment align;
    };
    const QList<Column> columns{
        {QStringLiteral("#"), 16, 52, Qt::AlignHCenter},    {l.expImgColName(), 68, 200, Qt::AlignLeft},
        {l.expColEmail(), 268, 190, Qt::AlignLeft},         {QStringLiteral("T"), 458, 52, Qt::AlignHCenter},
        {QStringLiteral("Z"), 510, 52, Qt::AlignHCenter},   {QStringLiteral("A→T"), 562, 52, Qt::AlignHCenter},
        {QStringLiteral("A→Z"), 614, 52, Qt::AlignHCenter}, {l.expImgColPoints(), 666, 100, Qt::AlignHCenter}};
    for (const Column& c : columns) drawPngText(p, c.label, c.x, 61.5, c.width, {11, true, 0xFFFFFFFF, c.align});
    for (qsizetype j = 0; j < rows.size(); ++j) {
      const CompScore& row = rows.at(j);
      const double top = 86 + 32.0 * double(j);
      p.fillRect(QRectF(0, top, kRankingPngWidth, 32), QColor::fromRgba(j % 2 == 1 ? kPngOddRow : 0xFFFFFFFF));
      drawPngLine(p, top + 32, kPngRowLine);
      const double y = top + 9.5;
      drawPngText(p, positionMark(j, rows.size()), 16, y, 52, {j < 3 ? 16.0 : 12.0, true, kPngMark, Qt::AlignHCenter});
      drawPngText(p, row.name, 68, y, 192, {12});
      const QString email = emailOf(emails, row.uid);
      drawPngText(p, email.isEmpty() ? QStringLiteral("—") : email, 268, y, 182, {11, false, kPngEmail});
      const PngText figure{12, true, kPngTitleBand, Qt::AlignHCenter};
      drawPngText(p, QString::number(row.tops), 458, y, 52, figure);
      drawPngText(p, QString::number(row.zones), 510, y, 52, figure);
      drawPngText(p, QString::number(row.attemptsToTop), 562, y, 52, figure);
      drawPngText(p, QString::number(row.attemptsToZone), 614, y, 52, figure);
      drawPngText(p, QString::number(calculateBackendPoints(row).total), 666, y, 100,
                  {12, true, kPngPoints, Qt::AlignHCenter});
    }
    drawPngLine(p, height - 6, kPngHeaderBand, 1.5);
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, "PNG")) throw std::runtime_error("the ranking picture could not be encoded");
  return bytes;
}

QByteArray buildDetailedExcel(const QList<BoulderAttempt>& attempts, const QList<CompetitionBoulder>& boulderList,
                              const EmailMap& emails, const l10n::AppLocalizations& l, const QList<CompScore>& rows) {
  constexpr QRgb kHeaderBlue = 0xFF2E75B6;
  constexpr QRgb kZoneFill = 0xFFE2EFDA;
  constexpr QRgb kTopFill = 0xFFC6EFCE;
  constexpr QRgb kTotalsFill = 0xFFFFF2CC;
  constexpr QRgb kPointsFill = 0xFFFCE4D6;
  const QList<CompetitionBoulder> boulders = bouldersInOrder(boulderList);
  const ResultsMap results = resultsOf(attempts);

  core::XlsxWorkbook book;
  core::XlsxSheet& sheet = book.addSheet(QStringLiteral("Sheet1"));
  sheet.rename(l.expSheetName());

  XlsxFormat headerBase = centred({.bold = true, .wrap = true});
  XlsxFormat blueHeader = headerBase;
  blueHeader.fill = kHeaderBlue;
  blueHeader.fontColour = 0xFFFFFFFF;
  XlsxFormat zoneHeader = headerBase;
  zoneHeader.fill = kZoneFill;
  XlsxFormat topHeader = headerBase;
  topHeader.fill = kTopFill;

  const QStringList fixed{l.expColRank(),  l.expColStartNumber(), l.expColFullName(),
                          l.expColEmail(), l.expColFaculty(),     l.expColYear()};
  for (int c = 0; c < fixed.size(); ++c) sheet.writeText(0, c, fixed.at(c), blueHeader);
  for (qsizetype b = 0; b < boulders.size(); ++b) {
    const CompetitionBoulder& boulder = boulders.at(b);
    const QString head = QStringLiteral("B%1 %2\n").arg(boulder.order + 1).arg(boulder.name);
    sheet.writeText(0, int(6 + 2 * b), head + l.expZoneSuffix(), zoneHeader);
    sheet.writeText(0, int(7 + 2 * b), head + QStringLiteral("TOP"), topHeader);
  }
  const int c = int(6 + 2 * boulders.size());
  const QStringList totals{l.expColTops(),        l.expColZones(), l.expColAttemptsTop(), l.expColAttemptsZone(),
                           l.expColTotalPoints(), l.expColDiff(),  l.expColMedal()};
  for (int i = 0; i < totals.size(); ++i) sheet.writeText(0, c + i, totals.at(i), blueHeader);

  const XlsxFormat rank = centred({.bold = true});
  const XlsxFormat left{.horizontal = XlsxFormat::Align::left};
  const XlsxFormat zoneCellFormat = centred({.fill = kZoneFill});
  const XlsxFormat topCellFormat = centred({.fill = kTopFill});
  const XlsxFormat totalBold = centred({.bold = true, .fill = kTotalsFill});
  const XlsxFormat totalPlain = centred({.fill = kTotalsFill});
  const XlsxFormat points = centred({.bold = true, .fill = kPointsFill});
  const XlsxFormat plainCentred = centred({});
  const XlsxFormat medal{.horizontal = XlsxFormat::Align::centre};
  qint64 previousPoints = 0;
  for (qsizetype j = 0; j < rows.size(); ++j) {
    const CompScore& row = rows.at(j);
    const int r = int(j + 1);
    sheet.writeInt(r, 0, j + 1, rank);
    sheet.writeText(r, 1, QString());
    sheet.writeText(r, 2, row.name, left);
    sheet.writeText(r, 3, emailOf(emails, row.uid), left);
    sheet.writeText(r, 4, QString());
    sheet.writeText(r, 5, QString());
    for (qsizetype b = 0; b < boulders.size(); ++b) {
      const BoulderAttempt* result = resultFor(results, row.uid, boulders.at(b).id);
      if (const auto zone = zoneCell(result))
        sheet.writeInt(r, int(6 + 2 * b), *zone, zoneCellFormat);
      else
        sheet.writeText(r, int(6 + 2 * b), QString(), zoneCellFormat);
      if (const auto top = topCell(result))
        sheet.writeInt(r, int(7 + 2 * b), *top, topCellFormat);
      else
        sheet.writeText(r, int(7 + 2 * b), QString(), topCellFormat);
    }
    const qint64 total = calculateBackendPoints(row).total;
    sheet.writeInt(r, c, row.tops, totalBold);
    sheet.writeInt(r, c + 1, row.zones, totalBold);
    sheet.writeInt(r, c + 2, row.attemptsToTop, totalPlain);
    sheet.writeInt(r, c + 3, row.attemptsToZone, totalPlain);
    sheet.writeInt(r, c + 4, total, points);
    if (j == 0)
      sheet.writeText(r, c + 5, QString(), plainCentred);
    else
      sheet.writeInt(r, c + 5, previousPoints - total, plainCentred);
    sheet.writeText(r, c + 6, positionMark(j, rows.size(), false), medal);
    previousPoints = total;
  }

  const QList<double> fixedWidths{9, 10, 24, 22, 10, 9};
  for (int i = 0; i < fixedWidths.size(); ++i) sheet.setColumnWidth(i, fixedWidths.at(i));
  for (qsizetype b = 0; b < 2 * boulders.size(); ++b) sheet.setColumnWidth(int(6 + b), 8);
  const QList<double> totalWidths{12, 12, 14, 14, 14, 16, 10};
  for (int i = 0; i < totalWidths.size(); ++i) sheet.setColumnWidth(c + i, totalWidths.at(i));
  return book.encode();
}

std::shared_ptr<const l10n::AppLocalizations> pdfCatalogue(const l10n::AppLocalizations& current) {
  const QString language = current.localeName();
  const bool english = language == QLatin1String("uk") || language == QLatin1String("ru");
  return l10n::lookupAppLocalizations(l10n::Locale::parse(english ? QStringLiteral("en") : language));
}

QByteArray buildDetailedPdf(const QList<BoulderAttempt>& attempts, const QList<CompetitionBoulder>& boulderList,
                            const EmailMap& emails, const l10n::AppLocalizations& current, const QList<CompScore>& rows,
                            const QDateTime& now) {
  const std::shared_ptr<const l10n::AppLocalizations> catalogue = pdfCatalogue(current);
  const l10n::AppLocalizations& l = *catalogue;
  const QString language = l.localeName();
  const QString stamp = core::formatDate(language, core::DatePattern::skeleton(QStringLiteral("yMd")), now) +
                        QLatin1Char(' ') +
                        core::formatDate(language, core::DatePattern::skeleton(QStringLiteral("Hm")), now);
  const QList<CompetitionBoulder> boulders = bouldersInOrder(boulderList);
  const ResultsMap results = resultsOf(attempts);

  using core::PdfColumn;
  using core::PdfTable;
  using core::PdfTextStyle;
  core::PdfDocument pdf(core::kA4Portrait, 18);
  pdf.text(l.expPdfTitle(), {18, true});
  pdf.gap(4);
  pdf.text(l.expPdfGenerated(stamp), {10});
  pdf.gap(4);
  pdf.text(l.expPdfOrdering(), {10});
  pdf.gap(4);
  pdf.text(l.expPdfFormulaLine(l.expFormula()), {9});
  pdf.text(l.expLegend(), {9});
  pdf.gap(10);

  PdfTable summary;
  summary.columns = {PdfColumn{18, 0}, PdfColumn{0, 1.8}, PdfColumn{0, 2.4}, PdfColumn{22, 0},
                     PdfColumn{22, 0}, PdfColumn{28, 0},  PdfColumn{28, 0},  PdfColumn{36, 0}};
  summary.header = {QStringLiteral("#"), l.roleClimber(),       l.expColEmail(),       QStringLiteral("T"),
                    QStringLiteral("Z"), QStringLiteral("A→T"), QStringLiteral("A→Z"), l.expImgColPoints()};
  summary.headerStyle = {9, true};
  summary.headerFill = QColor(0xBB, 0xDE, 0xFB);
  summary.bodyStyle = {8.5, false};
  summary.borderWidth = 0.4;
  summary.borderColour = QColor(0xB0, 0xBE, 0xC5);
  QList<BackendPoints> points;
  for (qsizetype i = 0; i < rows.size(); ++i) {
    const CompScore& row = rows.at(i);
    points.append(calculateBackendPoints(row));
    const QString email = emailOf(emails, row.uid);
    summary.rows.append({QString::number(i + 1), row.name, email.isEmpty() ? QStringLiteral("-") : email,
                         QString::number(row.tops), QString::number(row.zones), QString::number(row.attemptsToTop),
                         QString::number(row.attemptsToZone), QString::number(points.last().total)});
  }
  pdf.table(summary);
  pdf.gap(14);
  pdf.text(l.expPdfDetailTitle(), {14, true});

  PdfTable routes;
  routes.columns = {PdfColumn{0, 3}, PdfColumn{0, 1.2}, PdfColumn{0, 1.2}, PdfColumn{0, 1.1}};
  routes.header = {l.expColRoute(), l.expPdfColTop(), l.expPdfColZone(), l.expPdfColFailed()};
  routes.headerStyle = {9, true};
  routes.headerFill = QColor(0xEE, 0xEE, 0xEE);
  routes.bodyStyle = {9, false};
  routes.borderWidth = 0.35;
  routes.borderColour = QColor(0xCF, 0xD8, 0xDC);
  auto orDash = [](const std::optional<qint64>& v) { return v ? QString::number(*v) : QStringLiteral("-"); };
  for (qsizetype i = 0; i < rows.size(); ++i) {
    const CompScore& row = rows.at(i);
    pdf.gap(10);
    pdf.text(QString::number(i + 1) + QStringLiteral(". ") + row.name, {12, true});
    pdf.gap(4);
    const QString email = emailOf(emails, row.uid);
    pdf.text(l.expPdfEmail(email.isEmpty() ? QStringLiteral("-") : email), {9});
    pdf.text(l.expPdfPoints(points.at(i).total), {9});
    pdf.text(l.expPdfFormulaOne(l.expFormula()), {8});
    pdf.text(l.expPdfSubstitution(points.at(i).formula), {8});
    pdf.gap(4);
    routes.rows.clear();
    for (const CompetitionBoulder& boulder : boulders) {
      const BoulderAttempt* result = resultFor(results, row.uid, boulder.id);
      routes.rows.append({QStringLiteral("B%1 · %2").arg(boulder.order + 1).arg(boulder.name), orDash(topCell(result)),
                          orDash(zoneCell(result)), QString::number(result ? result->failedAttempts : 0)});
    }
    pdf.table(routes);
  }
  return pdf.save();
}

QString rankingExportFileName(const QString& compId, const QDateTime& localNow, const QString& extension) {
  QString id;
  for (const QChar ch : compId)
    if ((ch >= QLatin1Char('A') && ch <= QLatin1Char('Z')) || (ch >= QLatin1Char('a') && ch <= QLatin1Char('z')) ||
        (ch >= QLatin1Char('0') && ch <= QLatin1Char('9')) || ch == QLatin1Char('_') || ch == QLatin1Char('-'))
      id.append(ch);
  return QStringLiteral("rebricek_%1_%2.%3").arg(id, localNow.toString(QStringLiteral("yyyyMMdd_HHmm")), extension);
}

platform::async::Task<EmailMap> loadEmailsByUid(platform::docdb::Database& db, QStringList uids) {
  QStringList wanted;
  QSet<QString> seen;
  for (const QString& uid : uids) {
    const QString trimmed = uid.trimmed();
    if (trimmed.isEmpty() || seen.contains(trimmed)) continue;
    seen.insert(trimmed);
    wanted.append(trimmed);
  }
  if (wanted.isEmpty()) co_return EmailMap();
  std::vector<platform::async::Task<platform::docdb::DocumentSnapshot>> reads;
  reads.reserve(size_t(wanted.size()));
  for (const QString& uid : wanted) reads.push_back(db.doc(QStringLiteral("users/") + uid).get());
  const std::vector<platform::docdb::DocumentSnapshot> docs = co_await platform::async::whenAll(std::move(reads));
  EmailMap emails;
  for (const platform::docdb::DocumentSnapshot& doc : docs) {
    if (!doc.exists()) continue;
    const QString email = core::FsParse::string(doc.data().value(QStringLiteral("email"))).trimmed();
    if (!email.isEmpty()) emails.insert(doc.id(), email);
  }
  co_return emails;
}

}  // namespace dorv::competitions
