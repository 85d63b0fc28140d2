// The ranking downloads of a big competition, each paired with a plain reference in the same run:
//  - BM_RankingPdf / BM_RankingExcel: 500 climbers x 40 boulders (the PDF: a summary table and one
//    route table per climber; the workbook: 86 columns of 501 rows).
//  - BM_PlainPdfReference / BM_PlainExcelReference: the same number of table cells written as one
//    plain table (PDF) or as unformatted cells (XLSX): the floor of the writers themselves.
//  - BM_RankingPng: the picture of 1,000 rows; BM_PlainPngReference: a picture of the same size
//    filled and encoded without any text.
// peak_MB is the resident high-water mark above the level before. The downloads build their files
// on a worker (runOnWorker), so the UI thread stays free for the whole time measured here.
// Run: build/ci/bench/bench --benchmark_filter='Ranking|Plain'
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPainter>

#include "core/io/pdf_writer.h"
#include "core/io/xlsx_writer.h"
#include "features/competitions/presentation/organizer/ranking_exports.h"
#include "l10n/app_localizations.h"
#include "l10n/app_localizations_delegate.h"
#include "l10n/locale.h"

namespace dorv::competitions {
namespace {

qint64 statusKb(const char* field) {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith(field)) return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLongLong();
  return 0;
}

void resetPeak() {
  QFile clear(QStringLiteral("/proc/self/clear_refs"));
  if (clear.open(QIODevice::WriteOnly)) clear.write("5");
}

struct BigCompetition {
  QList<CompetitionBoulder> boulders;
  QList<BoulderAttempt> attempts;
  QList<CompScore> rows;
  EmailMap emails;
};

BigCompetition bigCompetition(int climbers, int boulders) {
  BigCompetition c;
  for (int b = 0; b < boulders; ++b) {
    CompetitionBoulder boulder;
    boulder.id = QStringLiteral("b%1").arg(b);
    boulder.order = b;
    boulder.name = QStringLiteral("Boulder %1").arg(b + 1);
    c.boulders << boulder;
  }
  for (int i = 0; i < climbers; ++i) {
    const QString uid = QStringLiteral("u%1").arg(i);
    for (int b = 0; b < boulders; ++b) {
      if ((i + b) % 3 == 0) continue;
      BoulderAttempt a;
      a.climberUid = uid;
      a.climberName = QStringLiteral("Climber Číslo %1").arg(i);
      a.boulderId = QStringLiteral("b%1").arg(b);
      a.failedAttempts = (i * 7 + b) % 5;
      a.zoneAttempts = 1;
      a.tops = (i + b) % 2;
      if (a.tops) a.attemptsToTop = a.failedAttempts + 1;
      a.attemptsToZone = 1;
      c.attempts << a;
    }
    if (i % 2 == 0) c.emails.insert(uid, QStringLiteral("climber%1@example.org").arg(i));
  }
  c.rows = rankClimbers(c.attempts);
  return c;
}

std::shared_ptr<const l10n::AppLocalizations> english() {
  return l10n::lookupAppLocalizations(l10n::Locale::parse(QStringLiteral("en")));
}

template <typename F>
void measure(benchmark::State& state, F build) {
  const qint64 before = statusKb("VmRSS:");
  qint64 peakKb = 0;
  qint64 bytes = 0;
  for (auto _ : state) {
    resetPeak();
    const QByteArray out = build();
    bytes = out.size();
    benchmark::DoNotOptimize(out.constData());
    peakKb = std::max(peakKb, statusKb("VmHWM:") - before);
  }
  state.counters["peak_MB"] = double(peakKb) / 1024;
  state.counters["file_kB"] = double(bytes) / 1024;
}

void BM_RankingPdf(benchmark::State& state) {
  const BigCompetition c = bigCompetition(500, 40);
  const auto l = english();
  measure(state,
          [&] { return buildDetailedPdf(c.attempts, c.boulders, c.emails, *l, c.rows, QDateTime::currentDateTime()); });
}

void BM_PlainPdfReference(benchmark::State& state) {
  measure(state, [] {
    core::PdfDocument pdf;
    core::PdfTable table;
    table.columns = {core::PdfColumn{0, 3}, core::PdfColumn{0, 1.2}, core::PdfColumn{0, 1.2}, core::PdfColumn{0, 1.1}};
    table.header = {QStringLiteral("Route"), QStringLiteral("Top"), QStringLiteral("Zone"), QStringLiteral("Failed")};
    for (int i = 0; i < 500 * 40; ++i)
      table.rows.append(
          {QStringLiteral("B%1").arg(i % 40), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("0")});
    pdf.table(table);
    return pdf.save();
  });
}

void BM_RankingExcel(benchmark::State& state) {
  const BigCompetition c = bigCompetition(500, 40);
  const auto l = english();
  measure(state, [&] { return buildDetailedExcel(c.attempts, c.boulders, c.emails, *l, c.rows); });
}

void BM_PlainExcelReference(benchmark::State& state) {
  measure(state, [] {
    core::XlsxWorkbook book;
    core::XlsxSheet& sheet = book.addSheet(QStringLiteral("Sheet1"));
    for (int r = 0; r <= 500; ++r)
      for (int col = 0; col < 6 + 80 + 7; ++col) sheet.writeInt(r, col, r + col);
    return book.encode();
  });
}

void BM_RankingPng(benchmark::State& state) {
  const BigCompetition c = bigCompetition(1000, 4);
  const auto l = english();
  measure(state, [&] { return buildRankingPng(c.emails, *l, c.rows); });
}

void BM_PlainPngReference(benchmark::State& state) {
  measure(state, [] {
    QImage image(kRankingPngWidth * kRankingPngScale, rankingPngHeight(1000) * kRankingPngScale,
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
  });
}

BENCHMARK(BM_RankingPdf)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_PlainPdfReference)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_RankingExcel)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_PlainExcelReference)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_RankingPng)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_PlainPngReference)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
}  // namespace dorv::competitions
