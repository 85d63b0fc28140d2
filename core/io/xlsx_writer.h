// A small XLSX workbook writer: sheets of text and integer cells, each cell with a format (bold,
// fill colour, font colour, horizontal and vertical alignment, wrapped text), and column widths.
// The workbook is a value built in memory; encode() writes it through libxlsxwriter into a private
// temporary file and returns the file's bytes.
//
// libxlsxwriter is opened on first encode rather than linked, so that the program does not load it
// at start-up. Every libxlsxwriter error, and a missing library, becomes an XlsxWriteError.
// encode() may run on any thread; workbooks share nothing.
//
//   XlsxWorkbook book;
//   XlsxSheet& sheet = book.addSheet("Results");
//   sheet.writeText(0, 0, "Rank", {.bold = true, .fill = 0xFF2E75B6});
//   sheet.writeInt(1, 0, 1);
//   sheet.setColumnWidth(0, 9);
//   const QByteArray bytes = book.encode();
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QRgb>
#include <QString>

#include <optional>
#include <stdexcept>
#include <variant>

namespace dorv::core {

class XlsxWriteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct XlsxFormat {
  enum class Align { none, left, centre, right };
  bool bold = false;
  std::optional<QRgb> fill;
  std::optional<QRgb> fontColour;
  Align horizontal = Align::none;
  bool verticalCentre = false;
  bool wrap = false;
  bool operator==(const XlsxFormat&) const = default;
};

struct XlsxCell {
  std::variant<QString, qint64> value;
  XlsxFormat format;
};

class XlsxSheet {
 public:
  explicit XlsxSheet(QString name) : name_(std::move(name)) {}
  const QString& name() const { return name_; }
  void rename(const QString& name) { name_ = name; }
  void writeText(int row, int column, const QString& text, const XlsxFormat& format = {});
  void writeInt(int row, int column, qint64 value, const XlsxFormat& format = {});
  // In characters of the default font, as spreadsheet programs count.
  void setColumnWidth(int column, double width) { widths_.insert(column, width); }
  // In points; a row without one takes the default height, which shows one line of text.
  void setRowHeight(int row, double height) { heights_.insert(row, height); }

  // Row, then column.
  const QMap<int, QMap<int, XlsxCell>>& cells() const { return cells_; }
  const QMap<int, double>& columnWidths() const { return widths_; }
  const QMap<int, double>& rowHeights() const { return heights_; }

 private:
  QString name_;
  QMap<int, QMap<int, XlsxCell>> cells_;
  QMap<int, double> widths_;
  QMap<int, double> heights_;
};

class XlsxWorkbook {
 public:
  XlsxSheet& addSheet(const QString& name);
  QList<XlsxSheet>& sheets() { return sheets_; }
  const QList<XlsxSheet>& sheets() const { return sheets_; }
  // The workbook as the bytes of an .xlsx file. Throws XlsxWriteError.
  QByteArray encode() const;

 private:
  QList<XlsxSheet> sheets_;
};

}  // namespace dorv::core
