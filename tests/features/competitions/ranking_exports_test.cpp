// The organizer's ranking: position marks, the rows (results on the current boulders, then the
// climbers without results), the corrections of a boulder line, and the three exports read back by
// real readers (the PNG's pixels, openpyxl for the workbook, pdftotext for the PDF).
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QDir>
#include <QTemporaryDir>

#include "dorv/test_paths.h"

#include "features/competitions/domain/result_corrections.h"
#include "features/competitions/presentation/organizer/ranking_exports.h"
#include "l10n/app_localizations.h"
#include "l10n/app_localizations_delegate.h"
#include "l10n/locale.h"

namespace dorv::competitions {
namespace {

// Follows the ranking from plain values to finished files. Small builders make attempts, boulders
// and scores, and the first tests check marks, row order and corrections on those values alone.
// The export tests turn the same kind of rows into bytes: a PNG is decoded in memory and probed
// pixel by pixel, while a workbook or PDF is saved to a temporary file and handed to an outside
// program whose output is parsed. These last tests therefore need python3 with openpyxl, and
// pdftotext, on the machine.
std::shared_ptr<const l10n::AppLocalizations> catalogue(const char* language) {
  return l10n::lookupAppLocalizations(l10n::Locale::parse(QString::fromLatin1(language)));
}

// Builds one climber's result in competition c1. The topping try is not among the failed ones, so
// a top gets failed + 1 tries: 0 failed is a flash in 1, 3 failed is a top in 4. The try of the
// zone is not derived; unless atZone is given it stays empty, even when zone is true. An empty
// name falls back to the uid.
BoulderAttempt result(const QString& uid, const QString& boulder, qint64 failed, bool zone, bool top,
                      std::optional<qint64> atZone = std::nullopt, const QString& name = {}) {
  BoulderAttempt a;
  a.competitionId = QStringLiteral("c1");
  a.climberUid = uid;
  a.climberName = name.isEmpty() ? uid : name;
  a.boulderId = boulder;
  a.failedAttempts = failed;
  a.zoneAttempts = zone ? 1 : 0;
  a.tops = top ? 1 : 0;
  if (top) a.attemptsToTop = failed + 1;
  a.attemptsToZone = atZone;
  return a;
}

// order counts from 0, while the exports label boulders from 1: order 0 named "Slab" appears as
// "B1 Slab".
CompetitionBoulder boulder(const QString& id, qint64 order, const QString& name) {
  CompetitionBoulder b;
  b.id = id;
  b.order = order;
  b.name = name;
  return b;
}

// The four figures enter the points as t × 1 000 000 + z × 10 000 - at × 100 - az, so 3, 4, 5, 7
// gives 3 039 493.
CompScore score(const QString& uid, const QString& name, qint64 t, qint64 z, qint64 at, qint64 az) {
  return CompScore{uid, name, std::nullopt, t, z, at, az};
}

// Returns what the program printed. A failed start, a run over 60 seconds or a non-zero exit code
// gives a text beginning with "<failed:" and the program's error output, so the caller's own
// comparison fails with the cause in view.
QString run(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  if (!p.waitForFinished(60000) || p.exitCode() != 0)
    return QStringLiteral("<failed: %1>").arg(QString::fromUtf8(p.readAllStandardError()));
  return QString::fromUtf8(p.readAllStandardOutput());
}

// Keeps bytes on disk for as long as the object lives; the temporary directory is removed with it.
// dir has to stay declared before path, because members are initialised in that order and path is
// built from dir.
struct SavedFile {
  QTemporaryDir dir;
  QString path;
  SavedFile(const QByteArray& bytes, const QString& name) : path(dir.filePath(name)) {
    // The local QFile closes when the constructor ends, so the bytes are written out before
    // another program opens the path.
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
  }
};

// The file beside the screens' pictures, to be looked at.
void keepForLooking(const QByteArray& bytes, const char* name) {
  QDir().mkpath(QStringLiteral(DORV_TEST_OUTPUT_DIR));
  QFile f(QStringLiteral(DORV_TEST_OUTPUT_DIR "/") + QString::fromLatin1(name));
  // A copy that can't be opened is skipped, as it is meant for people and decides no test.
  if (f.open(QIODevice::WriteOnly)) f.write(bytes);
}

// ----- marks, rows and corrections

TEST(RankingMarksTest, MedalsThenPositionsAndThePotatoLastFromFourRows) {
  struct Case {
    qsizetype count;
    QStringList marks;
  };
  const Case cases[] = {
      {1, {"🥇"}},
      {2, {"🥇", "🥈"}},
      {3, {"🥇", "🥈", "🥉"}},
      {4, {"🥇", "🥈", "🥉", "🥔"}},
      {5, {"🥇", "🥈", "🥉", "#4", "🥔"}},
  };
  for (const Case& c : cases) {
    QStringList marks;
    // The index counts from 0 and the shown position from 1. Index 3 is the last row of four and
    // gets the potato, but of five rows it is an ordinary "#4".
    for (qsizetype i = 0; i < c.count; ++i) marks << positionMark(i, c.count);
    EXPECT_EQ(marks, c.marks) << c.count << " rows";
  }
  // With false as the third argument the position comes without its "#".
  EXPECT_EQ(positionMark(3, 5, false), QStringLiteral("4"));
  EXPECT_FALSE(hasMedalMark(3, 5));
  // The potato counts as a medal mark too: index 4 is the last of five rows.
  EXPECT_TRUE(hasMedalMark(4, 5));
  EXPECT_TRUE(hasMedalMark(2, 3));
}

TEST(RankingRowsTest, OnlyCurrentBouldersCountAndResultlessScorecardsComeLastInTheirOrder) {
  // Ana also topped "gone", which is missing from the set of boulder ids below. If it counted, she
  // would have two tops like Ben.
  const QList<BoulderAttempt> attempts{result("ana", "b1", 0, true, true), result("ana", "gone", 0, true, true),
                                       result("ben", "b1", 1, true, true), result("ben", "b2", 0, true, true)};
  Scorecard guest;
  guest.uid = QStringLiteral("guest_1");
  guest.climberName = QStringLiteral("Guest");
  Scorecard empty;
  empty.uid = QStringLiteral("cid");
  empty.climberName = QStringLiteral("Cid");
  Scorecard withResult;
  // Ana has attempts and a scorecard as well, which puts her at risk of being listed twice.
  withResult.uid = QStringLiteral("ana");
  withResult.results.insert(QStringLiteral("b1"), attempts.first());
  const QList<CompScore> rows = rankingRows(attempts, QSet<QString>{"b1", "b2"}, {empty, withResult, guest}, true);
  // Two climbers with attempts and two empty scorecards make four; a fifth row would be Ana's
  // scorecard counted again.
  ASSERT_EQ(rows.size(), 4);
  EXPECT_EQ(rows[0].uid, "ben");
  EXPECT_EQ(rows[0].tops, 2);
  EXPECT_EQ(rows[1].uid, "ana");
  EXPECT_EQ(rows[1].tops, 1) << "the deleted boulder's top does not count";
  EXPECT_EQ(rows[2].uid, "cid");
  EXPECT_EQ(rows[3].uid, "guest_1");
  EXPECT_EQ(rows[3].tops + rows[3].zones + rows[3].attemptsToTop, 0);
  // With the last argument false Cid's empty scorecard adds no row, which leaves Ana and Ben.
  EXPECT_EQ(rankingRows(attempts, QSet<QString>{"b1", "b2"}, {empty}, false).size(), 2)
      << "older competitions list no scorecards";
}

TEST(ResultCorrectionTest, EachControlWritesTheResultOfItsRow) {
  // The card supplies who the result belongs to. That is why even a press on an empty line ends in
  // a record with the id c1_b1_u1 and the name Ana.
  Scorecard card;
  card.competitionId = QStringLiteral("c1");
  card.uid = QStringLiteral("u1");
  card.climberName = QStringLiteral("Ana");
  // The time is fixed and passed in, so updatedAt can be compared exactly.
  const QDateTime now = QDateTime::fromMSecsSinceEpoch(1'800'000'000'000, Qt::UTC);
  struct Expected {
    qint64 failed;
    bool zone;
    bool top;
    std::optional<qint64> atTop;
    std::optional<qint64> atZone;
  };
  struct Case {
    const char* name;
    std::optional<BoulderAttempt> current;
    ResultControl control;
    std::optional<Expected> expected;  // none: the result is removed
  };
  // Three failed tries, then the top on the 4th, with the zone reached on the 2nd.
  BoulderAttempt topped4 = result("u1", "b1", 3, true, true, 2);
  BoulderAttempt one = result("u1", "b1", 1, false, false);
  // No top, so all 3 tries count as failed, the one that reached the zone included.
  BoulderAttempt zoneIn3 = result("u1", "b1", 3, true, false, 3);
  // Pressing a mark that is set takes it away. Removing the top from a topped 4 makes its last try
  // a failed one, 3 + 1 = 4, and removing the zone takes the top along. Setting the top does the
  // reverse: a zone in 3 has 3 failed tries, the last becomes the top, and 2 failed remain. Plus
  // on a topped 4 keeps the top and moves it to try 5.
  const Case cases[] = {
      {"plus on nothing", std::nullopt, ResultControl::plus, Expected{1, false, false, std::nullopt, std::nullopt}},
      {"minus on one try", one, ResultControl::minus, std::nullopt},
      {"top on nothing is a flash", std::nullopt, ResultControl::top, Expected{0, true, true, 1, 1}},
      {"zone on a topped 4", topped4, ResultControl::zone, Expected{4, false, false, std::nullopt, std::nullopt}},
      {"top on a topped 4 keeps its zone", topped4, ResultControl::top, Expected{4, true, false, std::nullopt, 2}},
      {"plus on a topped 4", topped4, ResultControl::plus, Expected{4, true, true, 5, 2}},
      {"top on a zone in 3", zoneIn3, ResultControl::top, Expected{2, true, true, 3, 3}},
      {"zone on nothing", std::nullopt, ResultControl::zone, Expected{1, true, false, std::nullopt, 1}},
  };
  for (const Case& c : cases) {
    // The chain a press goes through: the stored result, or none, becomes what the line shows, the
    // control turns that into the wanted state, and correctedResult makes the record from it.
    const ResultRequest asked = requestFor(c.control, shownResult(c.current));
    const std::optional<BoulderAttempt> written = correctedResult(card, QStringLiteral("b1"), c.current, asked, now);
    // One failed try minus one leaves no try, zone or top, so there is no record to write. The
    // loop has to move on here, as the checks below read through the optional.
    if (!c.expected) {
      EXPECT_FALSE(written.has_value()) << c.name;
      continue;
    }
    ASSERT_TRUE(written.has_value()) << c.name;
    EXPECT_EQ(written->failedAttempts, c.expected->failed) << c.name;
    // zoneAttempts and tops serve as marks of 0 or 1; the numbers of tries are in attemptsToZone
    // and attemptsToTop.
    EXPECT_EQ(written->zoneAttempts == 1, c.expected->zone) << c.name;
    EXPECT_EQ(written->tops == 1, c.expected->top) << c.name;
    // An empty expected value demands an empty written one, so taking a top away must clear its
    // number of tries as well.
    EXPECT_EQ(written->attemptsToTop, c.expected->atTop) << c.name;
    EXPECT_EQ(written->attemptsToZone, c.expected->atZone) << c.name;
    EXPECT_EQ(written->id, QStringLiteral("c1_b1_u1")) << c.name;
    EXPECT_EQ(written->climberName, QStringLiteral("Ana")) << c.name;
    EXPECT_EQ(written->updatedAt, now) << c.name;
  }
  // A topped result whose zone came later than its shortened tries is clamped to them.
  const std::optional<BoulderAttempt> clamped =
      correctedResult(card, QStringLiteral("b1"), result("u1", "b1", 5, true, true, 6), {2, true, true}, now);
  ASSERT_TRUE(clamped.has_value());
  // The request asks for a top in 2 tries, but the old zone came on try 6. A zone can't come after
  // the top, so it moves to 2.
  EXPECT_EQ(clamped->attemptsToZone, 2);
  // The number of tries has a ceiling: 5000 asked for is written as 999.
  EXPECT_EQ(correctedResult(card, QStringLiteral("b1"), std::nullopt, {5000, false, false}, now)->failedAttempts, 999);
}

TEST(RankingExportTest, TheFileNameKeepsOnlySafeCharactersOfTheId) {
  const QDateTime at(QDate(2026, 12, 17), QTime(18, 5));
  // Letters, digits, "_" and "-" of the id stay. From the second id the dots, the slashes, the
  // space and the accented letter drop out, which leaves "ab" and no path separator in the name.
  EXPECT_EQ(rankingExportFileName(QStringLiteral("Ab_9-x"), at, QStringLiteral("pdf")),
            QStringLiteral("rebricek_Ab_9-x_20261217_1805.pdf"));
  EXPECT_EQ(rankingExportFileName(QStringLiteral("../a b/č"), at, QStringLiteral("png")),
            QStringLiteral("rebricek_ab_20261217_1805.png"));
}

// ----- the PNG

TEST(RankingExportTest, ThePngOfOneRowIs1564By284WithTheBandsAtTheirPixels) {
  const QByteArray png =
      buildRankingPng({{"ana", "ana@example.org"}}, *catalogue("en"), {score("ana", "Ana", 3, 4, 5, 7)});
  QImage image;
  ASSERT_TRUE(image.loadFromData(png, "PNG"));
  keepForLooking(png, "ranking_export_one_row.png");
  // The picture has two pixels to a point. It is 782 points wide, and one row makes it 110 + 32 =
  // 142 points high, hence 1564 by 284.
  EXPECT_EQ(image.size(), QSize(1564, 284));
  // The probes at x = 4 lie in the left margin, before the first cell at point 16, so no text can
  // cover the band's colour.
  EXPECT_EQ(QColor(image.pixel(4, 4)), QColor(0x1F, 0x4E, 0x79)) << "title band";
  EXPECT_EQ(QColor(image.pixel(4, 2 * 60)), QColor(0x2E, 0x75, 0xB6)) << "header band";
  EXPECT_EQ(QColor(image.pixel(4, 2 * 100)), QColor(Qt::white)) << "the first row is white";
  EXPECT_EQ(QColor(image.pixel(4, 2 * (142 - 6))), QColor(0x2E, 0x75, 0xB6)) << "the closing line";
  const QImage two = QImage::fromData(
      buildRankingPng({}, *catalogue("en"), {score("a", "A", 1, 1, 1, 1), score("b", "B", 0, 1, 0, 1)}));
  EXPECT_EQ(two.height(), 2 * (110 + 64));
  // Rows begin at point 86 and are 32 high. The second starts at 118, and the probe 4 points into
  // it is pixel 244.
  EXPECT_EQ(QColor(two.pixel(4, 2 * (86 + 32 + 4))), QColor(0xF5, 0xF7, 0xFA)) << "odd rows are tinted";
  // The medal is drawn in colour from the emoji font: some pixel of its cell is neither grey nor white.
  bool coloured = false;
  // Covers the mark's cell in the first row, points 16 to 68 across and 86 to 118 down. Grey and
  // white have nearly equal red and blue, so a gap above 60 needs a coloured glyph.
  for (int x = 2 * 16; x < 2 * 68 && !coloured; ++x)
    for (int y = 2 * 86; y < 2 * 118 && !coloured; ++y) {
      const QColor c(image.pixel(x, y));
      coloured = std::abs(c.red() - c.blue()) > 60;
    }
  EXPECT_TRUE(coloured) << "the gold medal shows in colour";
}

TEST(RankingExportTest, ThePngOfManyRowsIsDrawnInBandsThatMeetWithoutSeams) {
  QList<CompScore> rows;
  for (int i = 0; i < 40; ++i)
    rows << score(QStringLiteral("u%1").arg(i), QStringLiteral("Climber %1").arg(i), 1, 1, 1, 1);
  QImage image;
  ASSERT_TRUE(image.loadFromData(buildRankingPng({}, *catalogue("en"), rows), "PNG"));
  ASSERT_EQ(image.size(), QSize(1564, 2 * rankingPngHeight(40)));
  // Guards the test itself: a picture that fitted into one band would have no seam to check.
  ASSERT_GT(rankingPngHeight(40), 4 * kRankingPngBandPoints) << "several bands";
  // Every row's tint at its left edge, the bands' edges among them, and the closing line.
  for (int j = 0; j < 40; ++j)
    for (const int dy : {1, 16, 30}) {
      // The three offsets probe a row just under its top edge, in its middle and just above its
      // bottom edge, so a band drawn a little too high or low shows up. For row 39 and offset 30
      // this is 2 × (86 + 1248 + 30) = 2728.
      const int y = 2 * (86 + 32 * j + dy);
      EXPECT_EQ(QColor(image.pixel(4, y)), j % 2 == 1 ? QColor(0xF5, 0xF7, 0xFA) : QColor(Qt::white))
          << "row " << j << " at " << y;
    }
  EXPECT_EQ(QColor(image.pixel(4, 2 * (rankingPngHeight(40) - 6))), QColor(0x2E, 0x75, 0xB6));
  // The last row's name is drawn: some dark pixel in its cell.
  bool drawn = false;
  // The last row starts at point 86 + 1248 = 1334, which is pixel 2668, and is 64 pixels high.
  const int top = 2 * (86 + 32 * 39);
  for (int x = 2 * 68; x < 2 * 200 && !drawn; ++x)
    for (int y = top; y < top + 64 && !drawn; ++y) drawn = qGray(image.pixel(x, y)) < 100;
  EXPECT_TRUE(drawn);
}

// ----- the XLSX

QJsonObject readWorkbook(const QString& path) {
  // Prints the first sheet as one JSON object, its cells keyed by coordinate. The Python type
  // travels beside each value because a JSON number no longer tells an int from a float. A colour
  // whose rgb is not a string becomes null, since json could not write it.
  const QString script = QStringLiteral(R"(
import json, sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb.worksheets[0]
def rgb(colour):
    value = getattr(colour, "rgb", None) if colour is not None else None
    return value if isinstance(value, str) else None
out = {"names": wb.sheetnames, "cells": {}, "widths": {}, "maxColumn": ws.max_column}
for row in ws.iter_rows():
    for c in row:
        out["cells"][c.coordinate] = {"value": c.value, "type": type(c.value).__name__, "bold": bool(c.font.b),
            "fill": rgb(c.fill.fgColor) if c.fill.fill_type == "solid" else None, "wrap": bool(c.alignment.wrap_text)}
for k, d in ws.column_dimensions.items():
    out["widths"][k] = d.width
out["headerHeight"] = ws.row_dimensions[1].height
print(json.dumps(out))
)");
  // When the script fails, the text from run is not JSON and the parse yields an empty object,
  // which the caller can test for.
  return QJsonDocument::fromJson(run(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, path}).toUtf8())
      .object();
}

TEST(RankingExportTest, TheWorkbookHoldsEveryResultWithItsFormats) {
  // The boulders are passed in the wrong order on purpose: the columns must follow order, so Slab
  // comes before Roof.
  const QList<CompetitionBoulder> boulders{boulder("b2", 1, "Roof"), boulder("b1", 0, "Slab")};
  const QList<BoulderAttempt> attempts{result("ana", "b1", 0, true, true), result("ana", "b2", 3, true, false, 3),
                                       result("ben", "b1", 0, true, true)};
  const QList<CompScore> rows{score("ana", "Ana", 1, 2, 1, 4), score("ben", "Ben", 1, 1, 1, 1),
                              score("guest_1", "Gus", 0, 0, 0, 0), score("cid", "Cid", 0, 0, 0, 0)};
  SavedFile file(buildDetailedExcel(attempts, boulders, {{"ana", "ana@example.org"}}, *catalogue("en"), rows),
                 QStringLiteral("r.xlsx"));
  const QJsonObject wb = readWorkbook(file.path);
  ASSERT_FALSE(wb.isEmpty());
  EXPECT_EQ(wb["names"].toArray().first().toString(), catalogue("en")->expSheetName());
  const QJsonObject cells = wb["cells"].toObject();
  // A coordinate outside the sheet gives an empty object whose value is undefined. isNull is false
  // for undefined, so the null checks below also prove that the cell is there.
  auto cell = [&](const char* at) { return cells[QString::fromLatin1(at)].toObject(); };
  EXPECT_EQ(cell("A1")["value"].toString(), catalogue("en")->expColRank());
  // openpyxl reports alpha first, so FF2E75B6 is the opaque 2E75B6 that the PNG uses for its
  // header.
  EXPECT_EQ(cell("A1")["fill"].toString(), QStringLiteral("FF2E75B6"));
  // Six fixed columns, A to F, come first, then a Zone and a TOP column for each boulder. Two
  // boulders fill G to J, which puts the totals at K and the medal at Q.
  EXPECT_EQ(cell("G1")["value"].toString(), QStringLiteral("B1 Slab\nZone"));
  EXPECT_TRUE(cell("G1")["wrap"].toBool());
  EXPECT_EQ(cell("G1")["fill"].toString(), QStringLiteral("FFE2EFDA"));
  EXPECT_EQ(cell("H1")["value"].toString(), QStringLiteral("B1 Slab\nTOP"));
  EXPECT_EQ(cell("H1")["fill"].toString(), QStringLiteral("FFC6EFCE"));
  EXPECT_EQ(cell("I1")["value"].toString(), QStringLiteral("B2 Roof\nZone"));
  EXPECT_EQ(cell("K1")["value"].toString(), catalogue("en")->expColTops());
  EXPECT_EQ(cell("Q1")["value"].toString(), catalogue("en")->expColMedal());
  // Ana: rank 1, e-mail, a zone in 3 without a top on B2, totals and points.
  EXPECT_EQ(cell("A2")["value"].toInt(), 1);
  EXPECT_EQ(cell("A2")["type"].toString(), QStringLiteral("int"));
  EXPECT_TRUE(cell("A2")["bold"].toBool());
  EXPECT_EQ(cell("D2")["value"].toString(), QStringLiteral("ana@example.org"));
  // Ana's flash was stored without the try of its zone; the cell still shows 1.
  EXPECT_EQ(cell("G2")["value"].toInt(), 1);
  EXPECT_EQ(cell("H2")["value"].toInt(), 1);
  EXPECT_EQ(cell("I2")["value"].toInt(), 3);
  EXPECT_TRUE(cell("J2")["value"].isNull()) << "no top on B2";
  // The empty cell keeps the fill of its TOP column.
  EXPECT_EQ(cell("J2")["fill"].toString(), QStringLiteral("FFC6EFCE"));
  EXPECT_EQ(cell("K2")["value"].toInt(), 1);
  EXPECT_TRUE(cell("K2")["bold"].toBool());
  EXPECT_EQ(cell("K2")["fill"].toString(), QStringLiteral("FFFFF2CC"));
  EXPECT_FALSE(cell("M2")["bold"].toBool());
  // 1 × 1 000 000 + 2 × 10 000 - 1 × 100 - 4 = 1 019 896.
  EXPECT_EQ(cell("O2")["value"].toInt(), 1019896);
  EXPECT_EQ(cell("O2")["fill"].toString(), QStringLiteral("FFFCE4D6"));
  EXPECT_TRUE(cell("P2")["value"].isNull()) << "no difference in the first row";
  EXPECT_EQ(cell("Q2")["value"].toString(), QStringLiteral("🥇"));
  // The difference is taken to the row above. Ben has 1 000 000 + 10 000 - 100 - 1 = 1 009 899,
  // which is 9 997 less than Ana.
  EXPECT_EQ(cell("P3")["value"].toInt(), 1019896 - 1009899);
  EXPECT_TRUE(cell("D4")["value"].isNull()) << "a guest has no address";
  EXPECT_EQ(cell("Q4")["value"].toString(), QStringLiteral("🥉"));
  EXPECT_EQ(cell("Q5")["value"].toString(), QStringLiteral("🥔"));
  EXPECT_EQ(cell("P5")["value"].toInt(), 0) << "equal results differ by 0";
  // "B1 Slab" over "Zone" in a column 8 wide: two lines at least.
  EXPECT_GE(wb["headerHeight"].toDouble(), 30) << "the header row shows its wrapped texts";
  const QJsonObject widths = wb["widths"].toObject();
  EXPECT_NEAR(widths["C"].toDouble(), 24, 1);
  EXPECT_NEAR(widths["G"].toDouble(), 8, 1);
  EXPECT_NEAR(widths["P"].toDouble(), 16, 1);

  SavedFile none(buildDetailedExcel({}, {}, {}, *catalogue("en"), {score("a", "A", 0, 0, 0, 0)}),
                 QStringLiteral("n.xlsx"));
  const QJsonObject bare = readWorkbook(none.path);
  // Six columns before the boulders and seven after them. With no boulder between, the tops move
  // from K to G.
  EXPECT_EQ(bare["maxColumn"].toInt(), 13) << "13 fixed columns without boulders";
  EXPECT_EQ(bare["cells"].toObject()["G1"].toObject()["value"].toString(), catalogue("en")->expColTops());
}

// ----- the PDF

QString pdfText(const QString& path, int page = 0) {
  // Page 0 stands for the whole document; any other number is given as both first and last page.
  // The closing "-" sends the text to standard output, where run picks it up.
  QStringList args;
  if (page > 0) args << "-f" << QString::number(page) << "-l" << QString::number(page);
  args << path << "-";
  return run(QStringLiteral("pdftotext"), args);
}

TEST(RankingExportTest, ThePdfShowsTheTablesFormulaAndEveryScript) {
  const QList<CompetitionBoulder> boulders{boulder("b1", 0, "Slab"), boulder("b2", 1, "Previs")};
  const QList<BoulderAttempt> attempts{result("ana", "b2", 3, true, false, 3)};
  // The names mix accented Latin letters with Cyrillic, so a font or encoding that lacks one of
  // them fails the search for that name.
  const QList<CompScore> rows{score("ana", "Anna Čížková", 3, 4, 5, 7), score("lu", "Ľubo Łukasz", 0, 1, 0, 3),
                              score("yu", "Юлия Петрова", 0, 0, 0, 0)};
  const QDateTime now(QDate(2026, 12, 17), QTime(18, 5));
  SavedFile file(buildDetailedPdf(attempts, boulders, {{"ana", "ana@example.org"}}, *catalogue("sk"), rows, now),
                 QStringLiteral("r.pdf"));
  const QString text = pdfText(file.path);
  // Holds the catalogue for the whole test, since sk is only a reference into it.
  const auto skCatalogue = catalogue("sk");
  const l10n::AppLocalizations& sk = *skCatalogue;
  for (const QString& expected :
       {sk.expPdfTitle(), sk.expPdfDetailTitle(),
        QStringLiteral("(3 × 1 000 000) + (4 × 10 000) - (5 × 100) - 7 = 3039493"), QStringLiteral("Anna Čížková"),
        QStringLiteral("Ľubo Łukasz"), QStringLiteral("Юлия Петрова"), QStringLiteral("A→T"), QStringLiteral("↓"),
        QStringLiteral("↑"), QStringLiteral("B2 · Previs"), QStringLiteral("ana@example.org"),
        sk.expPdfEmail(QStringLiteral("ana@example.org"))})
    EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n" << text.right(900).toStdString();
  EXPECT_FALSE(text.contains(QStringLiteral("?"))) << "no text falls back to question marks";
}

// What pdftotext says on its error stream about a file (poppler's complaints).
QString pdfWarnings(const QString& path) {
  // Starts the process itself, because run passes the error stream on only after a failure, while
  // poppler can complain about a file and still exit with 0.
  QProcess p;
  p.start(QStringLiteral("pdftotext"), {path, QStringLiteral("/dev/null")});
  p.waitForFinished(60000);
  return QString::fromUtf8(p.readAllStandardError());
}

// Pages count from 1. The vertical coordinates grow downwards, so a larger yMin means lower on the
// page.
struct PdfWord {
  int page;
  double xMin, yMin, xMax, yMax;
  QString text;
};

// Every word with its box, as pdftotext -bbox reads them.
QList<PdfWord> pdfWords(const QString& path) {
  const QString html = run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")});
  QList<PdfWord> words;
  int page = 0;
  // Expects each word element on a line of its own, as only one match is taken from a line.
  static const QRegularExpression word(
      QStringLiteral(R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
  for (const QString& line : html.split(QLatin1Char('\n'))) {
    // The page element comes before its words, so the counter already reads 1 when the first word
    // is stored.
    if (line.contains(QStringLiteral("<page "))) ++page;
    const QRegularExpressionMatch m = word.match(line);
    if (m.hasMatch())
      words.append({page, m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(),
                    m.captured(4).toDouble(), m.captured(5)});
  }
  return words;
}

TEST(RankingExportTest, ThePdfOf500KeepsEveryNameAndFigureInItsCellAndEachHeadingWithItsTable) {
  const QList<CompetitionBoulder> boulders{boulder("b1", 0, "Slab"), boulder("b2", 1, "Roof")};
  // 55 characters without a space, so there is no place to wrap the name.
  const QString longName = QStringLiteral("Maximilián") + QString(40, QLatin1Char('x')) + QStringLiteral("Novák");
  QList<CompScore> rows;
  EmailMap emails;
  for (int i = 0; i < 500; ++i) {
    const QString uid = QStringLiteral("u%1").arg(i);
    // The figures fall steadily so that the rows are already in ranking order: a top less every 20
    // rows, a zone less every 30, and one more try in each row.
    rows << score(uid, i == 7 ? longName : QStringLiteral("Climber %1").arg(i), 40 - i / 20, 40 - i / 30, 40 + i, 40);
    emails.insert(uid, QStringLiteral("climber.number.%1@example.org").arg(i));
  }
  const QDateTime now(QDate(2026, 12, 17), QTime(18, 5));
  const QByteArray bytes = buildDetailedPdf({}, boulders, emails, *catalogue("en"), rows, now);
  keepForLooking(bytes, "ranking_export_500.pdf");
  SavedFile file(bytes, QStringLiteral("500.pdf"));
  EXPECT_EQ(pdfWarnings(file.path), QString()) << "poppler reads the file without complaint";

  // Every row's name and points, as a reader of the laid-out text finds them.
  const QString text = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file.path, QStringLiteral("-")});
  // Index 7 is left out, since its long name doesn't fit the pattern and is looked for on its own
  // after the loop.
  for (int i = 0; i < 500; ++i) {
    if (i == 7) continue;
    const QString points = QString::number(calculateBackendPoints(rows.at(i)).total);
    // The first row has 40 395 960 points and the last 16 186 060, so eight digits hold throughout
    // and the widest figures are tested in each row.
    ASSERT_EQ(points.size(), 8);
    // Relies on the -layout output keeping a table row on one line. For i = 0 it wants rank 1,
    // "Climber 0", its address and 40395960 as the last thing on the line; the figures between are
    // left open.
    const QRegularExpression line(QStringLiteral("\\b%1 +Climber %2 +climber\\.number\\.%2@example\\.org .* %3\\s*\\n")
                                      .arg(i + 1)
                                      .arg(i)
                                      .arg(points));
    EXPECT_TRUE(line.match(text).hasMatch()) << "row " << i + 1;
  }
  EXPECT_TRUE(text.contains(QStringLiteral("8. ") + longName)) << "the long name whole in its heading";

  // No word leaves the page's margins, and no two words of a line overlap (a name running into
  // the address, a figure wider than its cell).
  const QList<PdfWord> words = pdfWords(file.path);
  // Keeps the checks below from passing on an empty or nearly empty list.
  ASSERT_GT(words.size(), 5000);
  // The page width less the margin of 18, with one point of tolerance, puts the limit at 578.28.
  for (const PdfWord& w : words) ASSERT_LE(w.xMax, 595.28 - 18 + 1) << w.text.toStdString() << " on page " << w.page;
  QMap<std::tuple<int, int>, QList<const PdfWord*>> lines;
  // Words on one page with the same rounded top count as a line. The map points into words, so
  // that list must not change while the lines are compared.
  for (const PdfWord& w : words) lines[{w.page, int(std::lround(w.yMin))}].append(&w);
  for (const QList<const PdfWord*>& line : std::as_const(lines))
    for (qsizetype a = 0; a < line.size(); ++a)
      for (qsizetype b = a + 1; b < line.size(); ++b)
        ASSERT_TRUE(line[a]->xMax <= line[b]->xMin + 0.5 || line[b]->xMax <= line[a]->xMin + 0.5)
            << line[a]->text.toStdString() << " / " << line[b]->text.toStdString() << " on page " << line[a]->page;

  // Each climber's heading stands on the page of its table's header, above it.
  const QString route = catalogue("en")->expColRoute();
  int headings = 0;
  static const QRegularExpression numbered(QStringLiteral("^\\d+\\.$"));
  for (qsizetype i = 0; i + 1 < words.size(); ++i) {
    const PdfWord& heading = words[i];
    // The rank has a dot only in the headings; the summary rows matched above have none. A number
    // with a dot followed by "Climber" is therefore a heading.
    if (!numbered.match(heading.text).hasMatch() || words[i + 1].text != "Climber") continue;
    ++headings;
    const bool tableBelow = std::any_of(words.begin(), words.end(), [&](const PdfWord& w) {
      return w.page == heading.page && w.text == route && w.yMin > heading.yMin;
    });
    EXPECT_TRUE(tableBelow) << heading.text.toStdString() << " is alone at the bottom of page " << heading.page;
  }
  // One fewer than the 500 climbers, because the heading with the long name is not followed by the
  // word "Climber".
  EXPECT_EQ(headings, 499);
}

TEST(RankingExportTest, ThePdfUnderRussianIsEnglishAndRepeatsTheHeaderOnEveryPage) {
  QList<CompScore> rows;
  for (int i = 0; i < 120; ++i)
    rows << score(QStringLiteral("u%1").arg(i), QStringLiteral("Climber %1").arg(i), 1, 1, 1, 1);
  const QDateTime now(QDate(2026, 12, 17), QTime(18, 5));
  const QByteArray bytes = buildDetailedPdf({}, {}, {}, *catalogue("ru"), rows, now);
  keepForLooking(bytes, "ranking_export_120.pdf");
  SavedFile file(bytes, QStringLiteral("ru.pdf"));
  const QString first = pdfText(file.path, 1);
  const auto en = catalogue("en");
  EXPECT_TRUE(first.contains(en->expPdfTitle())) << first.left(300).toStdString();
  // The date is in the English order as well, with the month first: 17 December is 12/17.
  EXPECT_TRUE(first.contains(QStringLiteral("Generated: 12/17/2026 18:05"))) << first.left(300).toStdString();
  // The summary table runs over several pages; each of them starts it with its header.
  int summaryPages = 0;
  for (int page = 1; page <= 4; ++page) {
    const QString t = pdfText(file.path, page);
    // Picks the pages with the start or the end of the ranking. The line break after "Climber 1"
    // keeps "Climber 10" or "Climber 119" from matching it, and the points column asked for next
    // rules out pages that show a climber without that table.
    if (!t.contains(QStringLiteral("Climber 1\n")) && !t.contains(QStringLiteral("Climber 119"))) continue;
    if (!t.contains(en->expImgColPoints())) continue;
    ++summaryPages;
    EXPECT_TRUE(t.contains(en->expColEmail())) << "page " << page;
  }
  EXPECT_GE(summaryPages, 2) << pdfText(file.path, 2).left(800).toStdString();
  // The PNG and the workbook stay in the chosen language.
  const auto ruCatalogue = catalogue("ru");
  const l10n::AppLocalizations& ru = *ruCatalogue;
  // Without this difference the title found on the first page would not prove that English was
  // used.
  EXPECT_NE(ru.expPdfTitle(), en->expPdfTitle());
  // Only the catalogue for the PDF is exchanged, and by language: Russian gives way to English,
  // while Polish stays.
  EXPECT_EQ(pdfCatalogue(ru)->localeName(), QStringLiteral("en"));
  EXPECT_EQ(pdfCatalogue(*catalogue("pl"))->localeName(), QStringLiteral("pl"));
}

}  // namespace
}  // namespace dorv::competitions
