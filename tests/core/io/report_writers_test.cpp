// The PDF and XLSX writers, read back by real readers: poppler's pdftotext and pdfinfo for the
// PDF (pages, repeated table headers, texts in Helvetica and in the embedded Unicode font), and
// Python's openpyxl for the workbook (cells, formats, widths); refused writes are exceptions.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include "core/io/pdf_writer.h"
#include "core/io/xlsx_writer.h"

namespace dorv::core {
namespace {

// Runs a program and returns what it printed. A program that cannot start, takes longer than 60
// seconds or exits with an error gives a text beginning with "<failed:", so the caller's check
// fails and can show the reason.
QString run(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  if (!p.waitForFinished(60000) || p.exitCode() != 0)
    return QStringLiteral("<failed: %1>").arg(QString::fromUtf8(p.readAllStandardError()));
  return QString::fromUtf8(p.readAllStandardOutput());
}

// Writes the bytes to a file in a temporary folder of its own. The folder is deleted with this
// object, so the object must live as long as its path is in use.
struct SavedFile {
  QTemporaryDir dir;
  QString path;
  explicit SavedFile(const QByteArray& bytes, const QString& name) {
    path = dir.filePath(name);
    // The file is closed when the constructor ends, so the outside programs find it complete.
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
  }
};

// The same number as first and last page limits the output to that page, and the final dash sends
// it to standard output instead of a file.
QString pdfPageText(const QString& path, int page) {
  return run(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                           QString::number(page), path, QStringLiteral("-")});
}

int pdfPages(const QString& path) {
  const QString info = run(QStringLiteral("pdfinfo"), {path});
  // The count follows the 6 characters of "Pages:". If pdfinfo failed, no line matches and the
  // result is -1, which no real document has.
  for (const QString& line : info.split('\n'))
    if (line.startsWith(QStringLiteral("Pages:"))) return line.mid(6).trimmed().toInt();
  return -1;
}

TEST(PdfWriterTest, ATableOverThreePagesRepeatsItsHeaderOnEachPage) {
  PdfDocument pdf;
  pdf.text(QStringLiteral("Report title"), {18, true});
  pdf.gap(6);
  PdfTable table;
  table.columns = {PdfColumn{30, 0}, PdfColumn{0, 2}, PdfColumn{0, 1}};
  table.header = {QStringLiteral("No"), QStringLiteral("HeaderName"), QStringLiteral("HeaderValue")};
  table.headerFill = QColor(0xBB, 0xDE, 0xFB);
  for (int i = 1; i <= 110; ++i)
    table.rows.append({QString::number(i), QStringLiteral("Row%1").arg(i), QString::number(i * 10)});
  pdf.table(table);
  // The writer's own count is checked here and the count in the saved file just below. Both depend
  // on 110 rows filling three pages, so a change to row height or margins may need another number
  // of rows.
  EXPECT_EQ(pdf.pageCount(), 3);
  SavedFile file(pdf.save(), QStringLiteral("table.pdf"));
  ASSERT_EQ(pdfPages(file.path), 3);
  for (int page = 1; page <= 3; ++page) {
    const QString text = pdfPageText(file.path, page);
    EXPECT_TRUE(text.contains(QStringLiteral("HeaderName"))) << "page " << page << ": " << text.left(200).toStdString();
  }
  // The line break keeps Row10 and Row11 from matching in place of Row1.
  EXPECT_TRUE(pdfPageText(file.path, 1).contains(QStringLiteral("Row1\n")));
  EXPECT_TRUE(pdfPageText(file.path, 3).contains(QStringLiteral("Row110")));
  // Only the table header is repeated on later pages, not the text above the table.
  EXPECT_FALSE(pdfPageText(file.path, 2).contains(QStringLiteral("Report title")));
}

TEST(PdfWriterTest, EveryTextShowsAsGivenInHelveticaOrTheEmbeddedFont) {
  // Accented Latin letters of Central Europe count as fitting Helvetica, while arrows and Cyrillic
  // do not and need the embedded font.
  EXPECT_TRUE(PdfDocument::fitsHelvetica(QStringLiteral("Čížek Ľubo Łukasz")));
  EXPECT_FALSE(PdfDocument::fitsHelvetica(QStringLiteral("A→T")));
  EXPECT_FALSE(PdfDocument::fitsHelvetica(QStringLiteral("Юлия")));
  PdfDocument pdf;
  pdf.text(QStringLiteral("Central: č ľ ł ž"), {12});
  pdf.text(QStringLiteral("Order: Tops ↓, A→T ↑, 3 × 2"), {10});
  pdf.text(QStringLiteral("Юлия Петрова"), {10, true});
  // The rectangle and the line have no check of their own; the texts must still read back with
  // them on the page.
  pdf.fillRect(QRectF(18, 300, 100, 20), QColor(0xEE, 0xEE, 0xEE));
  pdf.line({18, 330}, {200, 330}, 1, Qt::black);
  SavedFile file(pdf.save(), QStringLiteral("fonts.pdf"));
  const QString text = pdfPageText(file.path, 1);
  for (const char* expected : {"Central: č ľ ł ž", "Order: Tops ↓, A→T ↑, 3 × 2", "Юлия Петрова"})
    EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << " in " << text.toStdString();
  // A question mark would point to a character that was replaced, since none of the three texts
  // contains one.
  EXPECT_FALSE(text.contains(QLatin1Char('?')));
  // Both fonts must be listed, which shows that the embedded font is used beside Helvetica and
  // does not replace it for the whole document.
  const QString fonts = run(QStringLiteral("pdffonts"), {file.path});
  EXPECT_TRUE(fonts.contains(QStringLiteral("DejaVuSans"))) << fonts.toStdString();
  EXPECT_TRUE(fonts.contains(QStringLiteral("Helvetica"))) << fonts.toStdString();
}

TEST(PdfWriterTest, ALongParagraphWrapsAndFlowsOntoANewPage) {
  PdfDocument pdf;
  QString words;
  for (int i = 0; i < 1200; ++i) words += QStringLiteral("word%1 ").arg(i);
  pdf.text(words, {10});
  EXPECT_GE(pdf.pageCount(), 2);
  SavedFile file(pdf.save(), QStringLiteral("flow.pdf"));
  // No page range is given, so all pages are read. Finding the last word shows that the text goes
  // on to its end after the page break.
  EXPECT_TRUE(run(QStringLiteral("pdftotext"), {file.path, QStringLiteral("-")}).contains(QStringLiteral("word1199")));
}

TEST(PdfWriterTest, SavingTwiceIsRefused) {
  PdfDocument pdf;
  pdf.text(QStringLiteral("x"));
  EXPECT_FALSE(pdf.save().isEmpty());
  // The first save finishes the document; a second one throws and does not return empty or partial
  // bytes.
  EXPECT_THROW(pdf.save(), PdfWriteError);
}

// openpyxl's view of one sheet as JSON: name, cells with value/bold/fill/wrap, column widths.
QJsonObject readWorkbook(const QString& path) {
  // The script leaves out cells with neither a value nor a solid fill, so a coloured blank cell is
  // still reported, with a null value. The type name tells a number from a text that looks like
  // one. json.dumps escapes non-ASCII letters by default, so the result does not depend on the
  // console's encoding.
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
        if c.value is None and c.fill.fill_type != "solid":
            continue
        out["cells"][c.coordinate] = {"value": c.value, "type": type(c.value).__name__, "bold": bool(c.font.b),
            "fill": rgb(c.fill.fgColor) if c.fill.fill_type == "solid" else None, "wrap": bool(c.alignment.wrap_text),
            "h": c.alignment.horizontal, "font": rgb(c.font.color)}
for k, d in ws.column_dimensions.items():
    out["widths"][k] = d.width
print(json.dumps(out))
)");
  // If Python or openpyxl fails, the text from run is not JSON and the object comes back empty,
  // which the test checks before looking at any cell.
  return QJsonDocument::fromJson(run(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, path}).toUtf8())
      .object();
}

TEST(XlsxWriterTest, CellsFormatsAndWidthsReadBack) {
  XlsxWorkbook book;
  XlsxSheet& sheet = book.addSheet(QStringLiteral("Sheet1"));
  // The name is changed after the sheet was added, so the file must carry the later name, accents
  // included.
  sheet.rename(QStringLiteral("Výsledky"));
  // Rows and columns count from 0, so (0, 0) is A1 and (1, 2) is C2. Colours are written as alpha,
  // red, green and blue: 0xFF2E75B6 reads back as FF2E75B6.
  sheet.writeText(0, 0, QStringLiteral("Head\nline"),
                  {.bold = true,
                   .fill = 0xFF2E75B6,
                   .fontColour = 0xFFFFFFFF,
                   .horizontal = XlsxFormat::Align::centre,
                   .verticalCentre = true,
                   .wrap = true});
  sheet.writeInt(1, 0, 42, {.fill = 0xFFFFF2CC});
  sheet.writeText(1, 1, QStringLiteral("Юлия"), {.horizontal = XlsxFormat::Align::left});
  // An empty text still has to produce a cell, or its fill would be lost.
  sheet.writeText(1, 2, QString(), {.fill = 0xFFE2EFDA});
  sheet.setColumnWidth(0, 9);
  sheet.setColumnWidth(1, 24);
  SavedFile file(book.encode(), QStringLiteral("book.xlsx"));
  const QJsonObject wb = readWorkbook(file.path);
  ASSERT_FALSE(wb.isEmpty());
  EXPECT_EQ(wb["names"].toArray().first().toString(), QStringLiteral("Výsledky"));
  const QJsonObject cells = wb["cells"].toObject();
  const QJsonObject head = cells["A1"].toObject();
  EXPECT_EQ(head["value"].toString(), QStringLiteral("Head\nline"));
  EXPECT_TRUE(head["bold"].toBool());
  EXPECT_TRUE(head["wrap"].toBool());
  EXPECT_EQ(head["fill"].toString(), QStringLiteral("FF2E75B6"));
  EXPECT_EQ(head["font"].toString(), QStringLiteral("FFFFFFFF"));
  EXPECT_EQ(head["h"].toString(), QStringLiteral("center"));
  // The number must be stored as a number; as text it would read back with the type str.
  EXPECT_EQ(cells["A2"].toObject()["type"].toString(), QStringLiteral("int"));
  EXPECT_EQ(cells["A2"].toObject()["value"].toInt(), 42);
  EXPECT_EQ(cells["A2"].toObject()["fill"].toString(), QStringLiteral("FFFFF2CC"));
  EXPECT_EQ(cells["B2"].toObject()["value"].toString(), QStringLiteral("Юлия"));
  EXPECT_EQ(cells["C2"].toObject()["fill"].toString(), QStringLiteral("FFE2EFDA"));
  EXPECT_TRUE(cells["C2"].toObject()["value"].isNull());
  // Spreadsheet programs add the cell padding to the width they store.
  EXPECT_NEAR(wb["widths"].toObject()["A"].toDouble(), 9, 1);
  EXPECT_NEAR(wb["widths"].toObject()["B"].toDouble(), 24, 1);
}

TEST(XlsxWriterTest, ARefusedWriteIsAnException) {
  XlsxWorkbook book;
  // A slash is not allowed in a sheet name. Adding the sheet does not throw; the error comes when
  // the workbook is encoded.
  book.addSheet(QStringLiteral("bad/name"));
  EXPECT_THROW(book.encode(), XlsxWriteError);
  XlsxWorkbook tooFar;
  // Row 2,000,000 is beyond the 1,048,576 rows an XLSX sheet can have. This write is also accepted
  // at first, so callers must be ready for the exception from encode.
  tooFar.addSheet(QStringLiteral("ok")).writeInt(2'000'000, 0, 1);
  EXPECT_THROW(tooFar.encode(), XlsxWriteError);
}

}  // namespace
}  // namespace dorv::core
