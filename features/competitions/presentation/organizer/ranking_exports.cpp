/*
 * Turns a ranking into a PNG picture, an XLSX workbook or a PDF, each returned as bytes, and
 * supplies the file name and the e-mail addresses for them. The order of the rows passed in is the
 * ranking: places come from the row index, and nothing here sorts the rows. The workbook and the
 * PDF share the helpers that order the boulders and find a climber's attempt, while the PNG shows
 * totals alone. Points come from calculateBackendPoints in all three. The PNG is painted in bands
 * and fed to an encoder that carries state from row to row, so the bands must arrive from top to
 * bottom.
 */
#include "features/competitions/presentation/organizer/ranking_exports.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <zlib.h>

#include <algorithm>
#include <cmath>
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
  // Boulders with the same order keep the sequence they came in. The list is a by-value parameter,
  // so the caller's own list is not reordered.
  std::stable_sort(boulders.begin(), boulders.end(),
                   [](const CompetitionBoulder& a, const CompetitionBoulder& b) { return a.order < b.order; });
  return boulders;
}

using ResultsMap = QHash<QString, QHash<QString, BoulderAttempt>>;

// Keyed by climber and then by boulder. If two attempts name the same climber and boulder, the
// later one in the list replaces the earlier.
ResultsMap resultsOf(const QList<BoulderAttempt>& attempts) {
  ResultsMap out;
  for (const BoulderAttempt& a : attempts) out[a.climberUid].insert(a.boulderId, a);
  return out;
}

// The pointer leads into `results` and holds only while that map is alive and unchanged. Null
// means that no attempt is recorded, which topCell and zoneCell accept.
const BoulderAttempt* resultFor(const ResultsMap& results, const QString& uid, const QString& boulderId) {
  const auto climber = results.constFind(uid);
  if (climber == results.constEnd()) return nullptr;
  const auto found = climber->constFind(boulderId);
  return found == climber->constEnd() ? nullptr : &found.value();
}

// Attempts needed for the top, or nothing without a top. A stored attemptsToTop wins; otherwise
// the count is derived, so 1 top after 3 failed attempts gives 4.
std::optional<qint64> topCell(const BoulderAttempt* r) {
  if (!r || r->tops < 1) return std::nullopt;
  return r->attemptsToTop.value_or(r->tops + r->failedAttempts);
}

// A top counts as a zone as well, so a result with zoneAttempts 0 and tops 1 still gets a figure.
// Without a stored attemptsToZone, 2 failed attempts and 1 top give 3.
std::optional<qint64> zoneCell(const BoulderAttempt* r) {
  if (!r || (r->zoneAttempts < 1 && r->tops < 1)) return std::nullopt;
  return r->attemptsToZone.value_or(r->failedAttempts + r->tops);
}

// A uid without an address gives an empty string, and each export chooses what to show for it: a
// long dash in the PNG, a hyphen in the PDF, an empty cell in the workbook.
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

// Call sites fill this by position, as in {11, false, kPngEmail}, so the order of the fields must
// not change.
struct PngText {
  double size = 12;
  bool bold = false;
  QRgb colour = kPngText;
  Qt::Alignment align = Qt::AlignLeft;
};

// Draws one line of text with its top, not its baseline, at `y`. Text wider than `width` is cut
// and ends in an ellipsis, so it can't run into the next column. The pixel size is in the
// painter's units, which buildRankingPng scales up.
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

// The pen is centred on `y`: a line of 0.5 at 118 covers 117.75 to 118.25. The lower half of a
// row's line is therefore covered by the fill of the row painted after it.
void drawPngLine(QPainter& p, double y, QRgb colour, double thickness = 0.5) {
  p.setPen(QPen(QColor::fromRgba(colour), thickness));
  p.drawLine(QPointF(0, y), QPointF(kRankingPngWidth, y));
}

// ----- the XLSX

using core::XlsxFormat;

// The height of a line of the default 11 point font, in points.
constexpr double kXlsxLinePoints = 15;

// The lines a wrapped text takes in a column `width` characters wide (bold letters and a cell's
// margins count as about one character more than the width's own).
int xlsxWrappedLines(const QString& text, double width) {
  // Never below 1, so that the loop over a long word ends. A width of 8 leaves 7 characters: "B1
  // Slab" is 2 + 1 + 4 = 7 and stays on one line, and "B1 Slabs" takes two.
  const int perLine = std::max(1, int(std::floor(width)) - 1);
  int lines = 0;
  for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
    int used = 0;
    int count = 1;
    for (const QString& word : paragraph.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
      const int length = int(word.size());
      if (used > 0 && used + 1 + length > perLine) {
        ++count;
        used = 0;
      }
      used += (used > 0 ? 1 : 0) + length;
      // With 7 characters a line, a word of 16 leaves 9 and then 2, so it takes three lines and
      // the next word may follow on the third.
      while (used > perLine) {  // a word longer than the line goes on over several
        ++count;
        used -= perLine;
      }
    }
    // An empty paragraph still counts as one line, since count starts at 1.
    lines += count;
  }
  return std::max(1, lines);
}

// Takes a copy, so a caller can set the other fields in place and get them back unchanged; a
// horizontal alignment set before is overwritten.
XlsxFormat centred(XlsxFormat f) {
  f.horizontal = XlsxFormat::Align::centre;
  f.verticalCentre = true;
  return f;
}

}  // namespace

// In points, before scaling: 48 for the title band, 38 for the column heads, 32 a row and 24 below
// the last one. Three rows give 206, none gives 110. paintRankingPng lays its rows out by the same
// figures, so both must change together.
int rankingPngHeight(qsizetype rows) { return int(110 + 32 * rows); }

namespace {

// A PNG written a band of rows at a time (8-bit RGB, each row filtered by its difference to the one
// above, one deflate stream over all of them), so that a tall picture never exists whole in memory.
class BandedPngWriter {
 public:
  // previous_ starts as zeros because the PNG filter treats the row above the first one as zero.
  // The signature and IHDR go into out_ here, ahead of the IDAT chunks.
  BandedPngWriter(int width, int height) : width_(width), previous_(qsizetype(width) * 3, '\0') {
    out_.append("\x89PNG\r\n\x1a\n", 8);
    QByteArray header;
    appendBigEndian(header, quint32(width));
    appendBigEndian(header, quint32(height));
    header.append(char(8));  // bits per channel
    header.append(char(2));  // RGB
    header.append(3, '\0');  // deflate, adaptive filtering, no interlace
    chunk("IHDR", header);
    // Throwing here skips the destructor, so deflateEnd runs only for a stream that deflateInit
    // has set up.
    if (deflateInit(&z_, 6) != Z_OK) throw std::runtime_error("the ranking picture could not be encoded");
  }
  ~BandedPngWriter() { deflateEnd(&z_); }
  // Two copies would share one deflate state and both would end it.
  BandedPngWriter(const BandedPngWriter&) = delete;
  BandedPngWriter& operator=(const BandedPngWriter&) = delete;

  // The first `rows` rows of `band` (Format_RGB32), below those written before.
  void addRows(const QImage& band, int rows) {
    // One byte more than the pixels, since each PNG row starts with the number of its filter.
    QByteArray line(1 + qsizetype(width_) * 3, Qt::Uninitialized);
    line[0] = char(2);  // "up": each byte less the one above it
    for (int y = 0; y < rows; ++y) {
      const auto* pixels = reinterpret_cast<const QRgb*>(band.constScanLine(y));
      char* raw = line.data() + 1;
      for (int x = 0; x < width_; ++x) {
        const char rgb[3] = {char(qRed(pixels[x])), char(qGreen(pixels[x])), char(qBlue(pixels[x]))};
        for (int k = 0; k < 3; ++k) {
          const qsizetype at = qsizetype(x) * 3 + k;
          // The difference wraps modulo 256, and a decoder adds it back the same way: 4 below 250
          // is stored as 10. The old byte must be read before the next line replaces it. previous_
          // outlives the call, so the first row of a band is compared with the last row of the
          // band before.
          raw[at] = char(quint8(rgb[k]) - quint8(previous_[at]));
          previous_[at] = rgb[k];
        }
      }
      compress(line, Z_NO_FLUSH);
    }
  }

  // Call once, after the last row: it ends the deflate stream, writes what is left below the chunk
  // size and moves the buffer out of the writer.
  QByteArray finish() {
    compress({}, Z_FINISH);
    if (!pending_.isEmpty()) chunk("IDAT", pending_);
    chunk("IEND", {});
    return std::move(out_);
  }

 private:
  // PNG stores its numbers with the highest byte first, so 300 becomes 00 00 01 2C.
  static void appendBigEndian(QByteArray& to, quint32 value) {
    const char bytes[4] = {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
    to.append(bytes, 4);
  }
  // The length counts the data alone, while the checksum covers the four letters of the type and
  // the data.
  void chunk(const char* type, const QByteArray& data) {
    appendBigEndian(out_, quint32(data.size()));
    QByteArray typed(type, 4);
    typed.append(data);
    out_.append(typed);
    appendBigEndian(out_, quint32(crc32(0, reinterpret_cast<const Bytef*>(typed.constData()), uInt(typed.size()))));
  }
  // Takes in all of `input` before it returns, so the caller may reuse its buffer for the next
  // row. A full output buffer means that more may be waiting, hence another round; with Z_FINISH
  // the loop goes on until deflate reports the end of the stream. Only Z_STREAM_ERROR is fatal,
  // since Z_BUF_ERROR merely says that there was nothing left to do.
  void compress(const QByteArray& input, int flush) {
    z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.constData()));
    z_.avail_in = uInt(input.size());
    char buffer[64 * 1024];
    int status = Z_OK;
    do {
      z_.next_out = reinterpret_cast<Bytef*>(buffer);
      z_.avail_out = sizeof buffer;
      status = deflate(&z_, flush);
      if (status == Z_STREAM_ERROR) throw std::runtime_error("the ranking picture could not be encoded");
      pending_.append(buffer, qsizetype(sizeof buffer - z_.avail_out));
      // Checked after each append of up to 64 KiB, so a chunk cut here holds at least 256 KiB and
      // less than 320 KiB. Chunks may end in the middle of a picture row, because a decoder joins
      // the IDAT data into one stream.
      if (pending_.size() >= kChunkBytes) {
        chunk("IDAT", pending_);
        pending_.clear();
      }
    } while (z_.avail_out == 0 || (flush == Z_FINISH && status != Z_STREAM_END));
  }

  static constexpr qsizetype kChunkBytes = 256 * 1024;
  int width_;
  QByteArray previous_;
  QByteArray pending_;
  QByteArray out_;
  // Must be zeroed before deflateInit, which reads the allocator fields and takes null as its
  // default allocator.
  z_stream z_{};
};

// The ranking picture's contents between `top` and `bottom` (in its own points), drawn by `p`.
void paintRankingPng(QPainter& p, const EmailMap& emails, const l10n::AppLocalizations& l, const QList<CompScore>& rows,
                     int height, double top, double bottom) {
  // Only a band that starts above the end of the column heads paints the title and the heads.
  // Coordinates are those of the whole picture, and the painter's transform moves them into the
  // band.
  if (top < 86) {
    p.fillRect(QRectF(0, 0, kRankingPngWidth, 48), QColor::fromRgba(kPngTitleBand));
    drawPngText(p, l.expImageTitle(), 16, 15, 750, {18, true, 0xFFFFFFFF});
    p.fillRect(QRectF(0, 48, kRankingPngWidth, 38), QColor::fromRgba(kPngHeaderBand));
    struct Column {
      QString label;
      double x;
      double width;
      Qt::Alignment align;
    };
    // Each column starts where the one before ends, as 68 + 200 = 268. The rows below repeat these
    // positions as plain numbers, with name and address 8 narrower to leave a gap, so a moved
    // column has to be changed in both places.
    const QList<Column> columns{
        {QStringLiteral("#"), 16, 52, Qt::AlignHCenter},    {l.expImgColName(), 68, 200, Qt::AlignLeft},
        {l.expColEmail(), 268, 190, Qt::AlignLeft},         {QStringLiteral("T"), 458, 52, Qt::AlignHCenter},
        {QStringLiteral("Z"), 510, 52, Qt::AlignHCenter},   {QStringLiteral("A→T"), 562, 52, Qt::AlignHCenter},
        {QStringLiteral("A→Z"), 614, 52, Qt::AlignHCenter}, {l.expImgColPoints(), 666, 100, Qt::AlignHCenter}};
    for (const Column& c : columns) drawPngText(p, c.label, c.x, 61.5, c.width, {11, true, 0xFFFFFFFF, c.align});
  }
  // The rows that reach into the band (a row's text may stand a little above or below its box).
  const qsizetype first = std::max<qsizetype>(0, qsizetype(std::floor((top - 86 - 32) / 32)));
  // One row is added on either side: a band from 300 to 400 gives floor(182 / 32) = 5 and ceil(314
  // / 32) = 10, though only rows 6 to 9 lie in it. Without rows `last` is -1 and the loop does not
  // run.
  const qsizetype last = std::min<qsizetype>(rows.size() - 1, qsizetype(std::ceil((bottom - 86) / 32)));
  for (qsizetype j = first; j <= last; ++j) {
    const CompScore& row = rows.at(j);
    const double rowTop = 86 + 32.0 * double(j);
    // `j` counts from 0, so the tinted rows are the second, fourth and so on. The fill comes
    // first, as it would cover the row's text.
    p.fillRect(QRectF(0, rowTop, kRankingPngWidth, 32), QColor::fromRgba(j % 2 == 1 ? kPngOddRow : 0xFFFFFFFF));
    drawPngLine(p, rowTop + 32, kPngRowLine);
    const double y = rowTop + 9.5;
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
  // The closing line lies 6 above the lower edge, at 200 for a height of 206. A band that ends
  // within the last 8 points paints it too, and the clip keeps the part that belongs to that band.
  if (bottom > height - 8) drawPngLine(p, height - 6, kPngHeaderBand, 1.5);
}

}  // namespace

QByteArray buildRankingPng(const EmailMap& emails, const l10n::AppLocalizations& l, const QList<CompScore>& rows) {
  const int height = rankingPngHeight(rows.size());
  const int width = kRankingPngWidth * kRankingPngScale;
  // The header fixes the picture's height in advance, so the bands together must deliver exactly
  // this many pixel rows; their points add up to `height`.
  BandedPngWriter png(width, height * kRankingPngScale);
  // Bands of a whole number of points, so that every band's pixels fall as they would on one image.
  QImage band(width, kRankingPngBandPoints * kRankingPngScale, QImage::Format_RGB32);
  for (int top = 0; top < height; top += kRankingPngBandPoints) {
    // The last band may be shorter. The image keeps its full size, and addRows then takes only the
    // upper rows of it.
    const int points = std::min(kRankingPngBandPoints, height - top);
    // The image is reused, so the fill removes the band before. It is also the sole background of
    // the strip below the last row.
    band.fill(Qt::white);
    {
      // The painter has its own block so that it has finished with the image before addRows reads
      // the pixels.
      QPainter p(&band);
      p.setRenderHint(QPainter::Antialiasing);
      p.setRenderHint(QPainter::TextAntialiasing);
      // Scale comes before translate so that the shift is in points: moving by -top lifts the
      // picture by top times the scale in pixels.
      p.scale(kRankingPngScale, kRankingPngScale);
      p.translate(0, -top);
      p.setClipRect(QRectF(0, top, kRankingPngWidth, points));
      paintRankingPng(p, emails, l, rows, height, top, top + points);
    }
    png.addRows(band, points * kRankingPngScale);
  }
  return png.finish();
}

// Sheet row 0 holds the heads and rows[j] goes to sheet row j + 1. Each climber gets a zone and a
// top cell for each boulder, whether tried or not, so the columns line up.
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
    // The number comes from the boulder's order, which counts from 0, and not from its column:
    // orders 0 and 2 read B1 and B3. The line break puts the suffix on a line of its own, which
    // xlsxWrappedLines counts.
    const QString head = QStringLiteral("B%1 %2\n").arg(boulder.order + 1).arg(boulder.name);
    sheet.writeText(0, int(6 + 2 * b), head + l.expZoneSuffix(), zoneHeader);
    sheet.writeText(0, int(7 + 2 * b), head + QStringLiteral("TOP"), topHeader);
  }
  // First of the totals' columns, after six fixed ones and two for each boulder: with 3 boulders
  // these are 6 to 11 and the totals start at 12.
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
      // A missing zone or top is an empty text and not a 0, so it can't be read as a count, and
      // the cell keeps its fill.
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
    // The points behind the place above: 900 after 1000 gives 100. The first row has nobody above
    // it and stays empty.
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
  // The header row is as high as its most wrapped text needs: a spreadsheet program keeps the
  // height of one line for a row of wrapped texts written by a program.
  int headerLines = 1;
  const QMap<int, core::XlsxCell> header = sheet.cells().value(0);
  for (auto cell = header.begin(); cell != header.end(); ++cell) {
    const QString* text = std::get_if<QString>(&cell.value().value);
    if (!text) continue;
    // Reads back the widths set above, so the height has to be worked out after the setColumnWidth
    // calls; 8.43 stands in for a column without a set width.
    headerLines = std::max(headerLines, xlsxWrappedLines(*text, sheet.columnWidths().value(cell.key(), 8.43)));
  }
  // Three lines give 3 * 15 + 4 = 49 points. The cap takes effect above 27 lines, which give
  // exactly 409.
  sheet.setRowHeight(0, std::min(409.0, kXlsxLinePoints * headerLines + 4));
  return book.encode();
}

// A current language of uk or ru gets the English catalogue, any other its own.
std::shared_ptr<const l10n::AppLocalizations> pdfCatalogue(const l10n::AppLocalizations& current) {
  const QString language = current.localeName();
  const bool english = language == QLatin1String("uk") || language == QLatin1String("ru");
  return l10n::lookupAppLocalizations(l10n::Locale::parse(english ? QStringLiteral("en") : language));
}

QByteArray buildDetailedPdf(const QList<BoulderAttempt>& attempts, const QList<CompetitionBoulder>& boulderList,
                            const EmailMap& emails, const l10n::AppLocalizations& current, const QList<CompScore>& rows,
                            const QDateTime& now) {
  // Held for the whole function, because `l` refers into it. The language of the date and time is
  // taken from it too, so the stamp matches the texts around it.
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
  summary.header = {QStringLiteral("#"), l.roleClimber(),       l.expColEmail(),       QStringLiteral("T"),
                    QStringLiteral("Z"), QStringLiteral("A→T"), QStringLiteral("A→Z"), l.expImgColPoints()};
  summary.headerStyle = {9, true};
  summary.headerFill = QColor(0xBB, 0xDE, 0xFB);
  summary.bodyStyle = {8.5, false};
  summary.borderWidth = 0.4;
  summary.borderColour = QColor(0xB0, 0xBE, 0xC5);
  // Runs parallel to `rows`: the climbers' sections below read their points and formula from it by
  // the same index.
  QList<BackendPoints> points;
  for (qsizetype i = 0; i < rows.size(); ++i) {
    const CompScore& row = rows.at(i);
    points.append(calculateBackendPoints(row));
    const QString email = emailOf(emails, row.uid);
    summary.rows.append({QString::number(i + 1), row.name, email.isEmpty() ? QStringLiteral("-") : email,
                         QString::number(row.tops), QString::number(row.zones), QString::number(row.attemptsToTop),
                         QString::number(row.attemptsToZone), QString::number(points.last().total)});
  }
  // The figures' columns are as wide as their widest text; names and addresses wrap in theirs.
  QList<double> figureWidths{18, 22, 22, 28, 28, 36};
  // Links each entry of figureWidths to its column in the table, so entry 1 is column 3, the tops.
  // A column added or moved in the header needs a change here, in the rows and in summary.columns.
  const int figureColumns[] = {0, 3, 4, 5, 6, 7};
  for (int k = 0; k < 6; ++k) {
    const int column = figureColumns[k];
    double widest = pdf.textWidth(summary.header.at(column), summary.headerStyle);
    for (const QStringList& row : std::as_const(summary.rows))
      widest = std::max(widest, pdf.textWidth(row.at(column), summary.bodyStyle));
    // The starting widths are minimums. With a cellPadding of 3, a widest text of 20.4 needs
    // ceil(20.4 + 6 + 1) = 28, which replaces a minimum of 22.
    figureWidths[k] = std::max(figureWidths[k], std::ceil(widest + 2 * summary.cellPadding + 1));
  }
  summary.columns = {PdfColumn{figureWidths[0], 0}, PdfColumn{0, 1.8, true},       PdfColumn{0, 2.4, true},
                     PdfColumn{figureWidths[1], 0}, PdfColumn{figureWidths[2], 0}, PdfColumn{figureWidths[3], 0},
                     PdfColumn{figureWidths[4], 0}, PdfColumn{figureWidths[5], 0}};
  pdf.table(summary);
  pdf.gap(14);
  pdf.text(l.expPdfDetailTitle(), {14, true});

  PdfTable routes;
  routes.columns = {PdfColumn{0, 3, true}, PdfColumn{0, 1.2}, PdfColumn{0, 1.2}, PdfColumn{0, 1.1}};
  routes.header = {l.expColRoute(), l.expPdfColTop(), l.expPdfColZone(), l.expPdfColFailed()};
  routes.headerStyle = {9, true};
  routes.headerFill = QColor(0xEE, 0xEE, 0xEE);
  routes.bodyStyle = {9, false};
  routes.borderWidth = 0.35;
  routes.borderColour = QColor(0xCF, 0xD8, 0xDC);
  // Only a missing value becomes a hyphen; a stored 0 is printed as 0.
  auto orDash = [](const std::optional<qint64>& v) { return v ? QString::number(*v) : QStringLiteral("-"); };
  for (qsizetype i = 0; i < rows.size(); ++i) {
    const CompScore& row = rows.at(i);
    // One table object serves all climbers, so the rows of the one before must go first while
    // columns and styles stay.
    routes.rows.clear();
    for (const CompetitionBoulder& boulder : boulders) {
      const BoulderAttempt* result = resultFor(results, row.uid, boulder.id);
      // A boulder without a result still gets its row, with hyphens for top and zone and 0 failed
      // attempts.
      routes.rows.append({QStringLiteral("B%1 · %2").arg(boulder.order + 1).arg(boulder.name), orDash(topCell(result)),
                          orDash(zoneCell(result)), QString::number(result ? result->failedAttempts : 0)});
    }
    const QString email = emailOf(emails, row.uid);
    const QList<std::pair<QString, PdfTextStyle>> lines{
        {QString::number(i + 1) + QStringLiteral(". ") + row.name, {12, true}},
        {l.expPdfEmail(email.isEmpty() ? QStringLiteral("-") : email), {9}},
        {l.expPdfPoints(points.at(i).total), {9}},
        {l.expPdfFormulaOne(l.expFormula()), {8}},
        {l.expPdfSubstitution(points.at(i).formula), {8}}};
    pdf.gap(10);
    // The climber's heading and lines go onto one page with the start of the climber's table.
    double together = 8 + pdf.tableStartHeight(routes);
    // The 8 that the sum starts from stands for the two gaps of 4 below, after the name and before
    // the table; change them together. The rows must be filled by now, as tableStartHeight
    // measures the table.
    for (const auto& [text, style] : lines) together += pdf.textHeight(text, style);
    // Has to come before the first of the lines is written, or the heading could already stand on
    // the page that the rest leaves.
    pdf.keepTogether(together);
    for (qsizetype k = 0; k < lines.size(); ++k) {
      pdf.text(lines.at(k).first, lines.at(k).second);
      if (k == 0) pdf.gap(4);
    }
    pdf.gap(4);
    pdf.table(routes);
  }
  return pdf.save();
}

// Keeps only ASCII letters, digits, "_" and "-" of the id, so a slash, a dot, a space or an
// accented letter can't get into the file name: "ab/1.x" becomes "ab1x". An id with none of these
// characters leaves its place empty.
QString rankingExportFileName(const QString& compId, const QDateTime& localNow, const QString& extension) {
  QString id;
  for (const QChar ch : compId)
    if ((ch >= QLatin1Char('A') && ch <= QLatin1Char('Z')) || (ch >= QLatin1Char('a') && ch <= QLatin1Char('z')) ||
        (ch >= QLatin1Char('0') && ch <= QLatin1Char('9')) || ch == QLatin1Char('_') || ch == QLatin1Char('-'))
      id.append(ch);
  // The stamp goes down to the minute, so two exports of one competition within the same minute
  // get the same name.
  return QStringLiteral("rebricek_%1_%2.%3").arg(id, localNow.toString(QStringLiteral("yyyyMMdd_HHmm")), extension);
}

// `uids` is taken by value so that the coroutine owns it across its suspension; `db` is a
// reference and must outlive the task.
platform::async::Task<EmailMap> loadEmailsByUid(platform::docdb::Database& db, QStringList uids) {
  QStringList wanted;
  QSet<QString> seen;
  for (const QString& uid : uids) {
    // Compared after trimming, so " a" and "a" lead to one read. Empty ids are skipped, as they
    // would not name a document under users/.
    const QString trimmed = uid.trimmed();
    if (trimmed.isEmpty() || seen.contains(trimmed)) continue;
    seen.insert(trimmed);
    wanted.append(trimmed);
  }
  if (wanted.isEmpty()) co_return EmailMap();
  std::vector<platform::async::Task<platform::docdb::DocumentSnapshot>> reads;
  reads.reserve(size_t(wanted.size()));
  // The reads are collected first and awaited together. The order of the answers does not matter,
  // since each address is stored under its document's id.
  for (const QString& uid : wanted) reads.push_back(db.doc(QStringLiteral("users/") + uid).get());
  const std::vector<platform::docdb::DocumentSnapshot> docs = co_await platform::async::whenAll(std::move(reads));
  EmailMap emails;
  for (const platform::docdb::DocumentSnapshot& doc : docs) {
    // A user without a document or with a blank address is left out of the map, and emailOf then
    // gives an empty string.
    if (!doc.exists()) continue;
    const QString email = core::FsParse::string(doc.data().value(QStringLiteral("email"))).trimmed();
    if (!email.isEmpty()) emails.insert(doc.id(), email);
  }
  co_return emails;
}

}  // namespace dorv::competitions
