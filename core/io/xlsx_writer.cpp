/*
 * Writing a cell only stores it in the sheet's maps; encode() later replays those maps into
 * libxlsxwriter. It takes the function table from XlsxLibrary::get(), starts a workbook on a
 * temporary path and goes through the sheets in turn: name, column widths, row heights, cells. The
 * library saves the file when the workbook is closed, so the close has to come before the bytes
 * are read back.
 */
#include "core/io/xlsx_writer.h"

#include <QFile>
#include <QLibrary>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <mutex>
#include <string>
#include <type_traits>

namespace dorv::core {

namespace {

// The functions of libxlsxwriter this writer calls, resolved on the first encode.
struct XlsxLibrary {
// clang-format off
#define DORV_LXW_FUNCTIONS(X) \
  X(workbook_new) \
  X(workbook_close) \
  X(workbook_add_worksheet) \
  X(workbook_add_format) \
  X(workbook_validate_sheet_name) \
  X(worksheet_write_string) \
  X(worksheet_write_number) \
  X(worksheet_write_blank) \
  X(worksheet_set_column) \
  X(worksheet_set_row) \
  X(format_set_bold) \
  X(format_set_pattern) \
  X(format_set_bg_color) \
  X(format_set_font_color) \
  X(format_set_align) \
  X(format_set_text_wrap) \
  X(lxw_strerror)
// clang-format on
#define DORV_LXW_SLOT(name) decltype(&::name) name = nullptr;
  // The list is expanded twice, here into null pointers and in open() into their lookups, so a
  // function added to it gets both. decltype takes the signature from the library's header without
  // creating a link-time reference to the function.
  DORV_LXW_FUNCTIONS(DORV_LXW_SLOT)
#undef DORV_LXW_SLOT

  static const XlsxLibrary& get() {
    static std::mutex mutex;
    static std::optional<XlsxLibrary> opened;
    std::lock_guard lock(mutex);
    // The lock lets one thread open the library while others wait. If open() throws, `opened`
    // stays empty and the next encode tries again.
    if (!opened) opened = open();
    return *opened;
  }

 private:
  static XlsxLibrary open() {
#if defined(_WIN32)
    static QLibrary library(QStringLiteral("xlsxwriter"));
#else
    static QLibrary library(QStringLiteral("xlsxwriter"), 4);
    // Version 4 is tried first, then the name without a version; the check below reports an error
    // only when neither loads.
    if (!library.load()) library.setFileNameAndVersion(QStringLiteral("xlsxwriter"), QString());
#endif
    if (!library.isLoaded() && !library.load())
      throw XlsxWriteError("the Excel library (libxlsxwriter) cannot be opened: " +
                           library.errorString().toStdString());
    XlsxLibrary x;
    // The slot's own type gives the type to cast to. A missing function is refused here, by name,
    // so encode() never calls through a null pointer.
    auto resolve = [](auto& slot, const char* name) {
      auto* fn = library.resolve(name);
      if (!fn) throw XlsxWriteError(std::string("the Excel library lacks ") + name);
      slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(fn);
    };
#define DORV_LXW_RESOLVE(name) resolve(x.name, #name);
    DORV_LXW_FUNCTIONS(DORV_LXW_RESOLVE)
#undef DORV_LXW_RESOLVE
    return x;
  }
};

// Drops the alpha byte: 0xFF2E75B6 becomes 0x2E75B6.
lxw_color_t rgbOf(QRgb colour) { return lxw_color_t(colour & 0xFFFFFF); }

// Closes the workbook when an error leaves encode() early (closing also frees it).
struct OpenWorkbook {
  const XlsxLibrary& x;
  lxw_workbook* book;
  ~OpenWorkbook() {
    if (book) x.workbook_close(book);
  }
};

}  // namespace

// A second write to the same row and column replaces the earlier cell, its format included.
void XlsxSheet::writeText(int row, int column, const QString& text, const XlsxFormat& format) {
  cells_[row].insert(column, XlsxCell{text, format});
}

void XlsxSheet::writeInt(int row, int column, qint64 value, const XlsxFormat& format) {
  cells_[row].insert(column, XlsxCell{value, format});
}

// The reference points into the list, so adding another sheet may move it: finish with one sheet
// before adding the next, or fetch it again through sheets().
XlsxSheet& XlsxWorkbook::addSheet(const QString& name) {
  sheets_.append(XlsxSheet(name));
  return sheets_.last();
}

QByteArray XlsxWorkbook::encode() const {
  const XlsxLibrary& x = XlsxLibrary::get();
  // Declared before the workbook guard and so destroyed after it: on an error the workbook is
  // closed while its folder still exists.
  QTemporaryDir folder;
  if (!folder.isValid())
    throw XlsxWriteError("no temporary folder for the Excel file: " + folder.errorString().toStdString());
  const QString path = folder.filePath(QStringLiteral("workbook.xlsx"));
  const QByteArray nativePath = QFile::encodeName(path);
  auto fail = [&](const char* what, lxw_error error) {
    throw XlsxWriteError(std::string("the Excel file could not be written (") + what + ": " + x.lxw_strerror(error) +
                         ")");
  };

  OpenWorkbook open{x, x.workbook_new(nativePath.constData())};
  if (!open.book) throw XlsxWriteError("the Excel file could not be started");
  QList<std::pair<XlsxFormat, lxw_format*>> formats;
  // Gives equal formats one shared library format, made on first use: a hundred bold cells that
  // are otherwise alike add one entry. The default format maps to null, which the library takes as
  // no format. The workbook owns what is made here, so the pointers are not freed separately.
  auto formatOf = [&](const XlsxFormat& f) -> lxw_format* {
    if (f == XlsxFormat()) return nullptr;
    for (const auto& [known, made] : formats)
      if (known == f) return made;
    lxw_format* made = x.workbook_add_format(open.book);
    if (!made) throw XlsxWriteError("the Excel file could not add a cell format");
    if (f.bold) x.format_set_bold(made);
    if (f.fill) {
      x.format_set_pattern(made, LXW_PATTERN_SOLID);
      x.format_set_bg_color(made, rgbOf(*f.fill));
    }
    if (f.fontColour) x.format_set_font_color(made, rgbOf(*f.fontColour));
    switch (f.horizontal) {
      case XlsxFormat::Align::none:
        break;
      case XlsxFormat::Align::left:
        x.format_set_align(made, LXW_ALIGN_LEFT);
        break;
      case XlsxFormat::Align::centre:
        x.format_set_align(made, LXW_ALIGN_CENTER);
        break;
      case XlsxFormat::Align::right:
        x.format_set_align(made, LXW_ALIGN_RIGHT);
        break;
    }
    // The library keeps vertical alignment apart from horizontal, so this call does not undo the
    // one above.
    if (f.verticalCentre) x.format_set_align(made, LXW_ALIGN_VERTICAL_CENTER);
    if (f.wrap) x.format_set_text_wrap(made);
    formats.append({f, made});
    return made;
  };

  for (const XlsxSheet& sheet : sheets_) {
    const QByteArray name = sheet.name().toUtf8();
    // Checked beforehand because adding a sheet reports failure only as null, while this gives a
    // reason, such as a name that is too long or already used.
    if (const lxw_error error = x.workbook_validate_sheet_name(open.book, name.constData()); error != LXW_NO_ERROR)
      fail("sheet name", error);
    lxw_worksheet* ws = x.workbook_add_worksheet(open.book, name.constData());
    if (!ws) throw XlsxWriteError("the Excel file could not add the sheet " + name.toStdString());
    for (auto column = sheet.columnWidths().begin(); column != sheet.columnWidths().end(); ++column) {
      const lxw_error error =
          x.worksheet_set_column(ws, lxw_col_t(column.key()), lxw_col_t(column.key()), column.value(), nullptr);
      if (error != LXW_NO_ERROR) fail("column width", error);
    }
    for (auto row = sheet.rowHeights().begin(); row != sheet.rowHeights().end(); ++row) {
      const lxw_error error = x.worksheet_set_row(ws, lxw_row_t(row.key()), row.value(), nullptr);
      if (error != LXW_NO_ERROR) fail("row height", error);
    }
    for (auto row = sheet.cells().begin(); row != sheet.cells().end(); ++row) {
      for (auto cell = row.value().begin(); cell != row.value().end(); ++cell) {
        lxw_format* format = formatOf(cell.value().format);
        const auto r = lxw_row_t(row.key());
        const auto c = lxw_col_t(cell.key());
        lxw_error error = LXW_NO_ERROR;
        if (const qint64* number = std::get_if<qint64>(&cell.value().value)) {
          // The number is written as a double, which holds integers exactly up to 2^53
          // (9007199254740992).
          error = x.worksheet_write_number(ws, r, c, double(*number), format);
        } else {
          const QString& text = std::get<QString>(cell.value().value);
          // An empty text with a format becomes a blank cell, so that its fill still shows;
          // without a format there is nothing to write.
          if (text.isEmpty())
            error = format ? x.worksheet_write_blank(ws, r, c, format) : LXW_NO_ERROR;
          else
            error = x.worksheet_write_string(ws, r, c, text.toUtf8().constData(), format);
        }
        if (error != LXW_NO_ERROR) fail("a cell", error);
      }
    }
  }
  lxw_workbook* book = open.book;
  // Closing frees the workbook even when saving fails. The guard has to let go first, or the throw
  // from fail() would make it close the same workbook again.
  open.book = nullptr;
  if (const lxw_error error = x.workbook_close(book); error != LXW_NO_ERROR) fail("saving", error);
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    throw XlsxWriteError("the Excel file could not be read back: " + file.errorString().toStdString());
  return file.readAll();
}

}  // namespace dorv::core
