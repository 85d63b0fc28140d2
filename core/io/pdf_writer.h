// A small PDF writer for reports: pages of one size with margins, filled from the top as a flow of
// texts (wrapped to the content width), gaps and tables whose header row repeats at the top of
// every page the table continues on; lines and filled rectangles can also be drawn on the current
// page. Texts the standard Helvetica can set in CP1250 (the Central European letters) are set in
// it; any other text (arrows, "×", Cyrillic, Greek...) in an embedded DejaVu Sans, so that every
// text shows as given.
//
// It stands on libharu, which is opened on first use rather than linked, so that the program does
// not load it at start-up. Every libharu error, and a missing library, becomes a PdfWriteError.
// A document is used by one thread at a time; documents on different threads share nothing.
//
//   PdfDocument pdf;                                   // A4 portrait, 18 pt margins
//   pdf.text("Ranking", {.size = 18, .bold = true});
//   pdf.gap(4);
//   pdf.table(table);
//   const QByteArray bytes = pdf.save();
#pragma once

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <memory>
#include <stdexcept>

namespace dorv::core {

class PdfWriteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline constexpr QSizeF kA4Portrait{595.28, 841.89};

struct PdfTextStyle {
  double size = 10;
  bool bold = false;
  QColor colour = Qt::black;
};

// A column's width: `fixed` points, else a share (`flex`) of what the fixed columns leave.
// `breakWords`: a word wider than the column is cut between characters onto more lines (names,
// addresses); otherwise it stands whole (figures).
struct PdfColumn {
  double fixed = 0;
  double flex = 0;
  bool breakWords = false;
};

struct PdfTable {
  QList<PdfColumn> columns;
  QStringList header;
  PdfTextStyle headerStyle{9, true};
  QColor headerFill = Qt::white;
  QList<QStringList> rows;
  PdfTextStyle bodyStyle{9, false};
  double borderWidth = 0.5;
  QColor borderColour = Qt::black;
  // Inner space of every cell on each side; texts are centred in their cells.
  double cellPadding = 5;
};

class PdfDocument {
 public:
  explicit PdfDocument(QSizeF pageSize = kA4Portrait, double margin = 18);
  ~PdfDocument();
  PdfDocument(const PdfDocument&) = delete;
  PdfDocument& operator=(const PdfDocument&) = delete;

  // A paragraph at the current position, wrapped to the content width; a new page when it does
  // not fit on this one.
  void text(const QString& text, const PdfTextStyle& style = {});
  // Space down the page (nothing at the top of a new page).
  void gap(double points);
  void table(const PdfTable& table);
  // The height a paragraph takes, and the height of a table's header with its first row (the
  // least of it that starts on a page).
  double textHeight(const QString& text, const PdfTextStyle& style = {});
  double tableStartHeight(const PdfTable& table);
  // A new page unless `height` still fits below the current position: what must stay together (a
  // heading with the start of its table) goes onto one page.
  void keepTogether(double height);
  // On the current page, in points from its top left corner.
  void fillRect(const QRectF& rect, const QColor& colour);
  void line(QPointF from, QPointF to, double width, const QColor& colour);

  // The width a text takes in that style.
  double textWidth(const QString& text, const PdfTextStyle& style);
  double contentWidth() const;
  // Where the next content goes, from the top of the current page.
  double cursor() const;
  int pageCount() const;

  // The finished document; the writer cannot be used after it.
  QByteArray save();

  // Whether a text can be set in Helvetica (CP1250) rather than the embedded font.
  static bool fitsHelvetica(const QString& text);

 private:
  struct Impl;
  std::unique_ptr<Impl> d_;
};

}  // namespace dorv::core
