/*
 * Turns a flow of texts, gaps, rules and tables into PDF bytes through libharu, whose functions
 * are looked up at run time. PdfDocument's methods measure and wrap through Impl, draw at the
 * shared cursor y and open a new page when the next piece would pass the bottom margin. Failures
 * travel in two steps: libharu's callback records the first error in Impl, and check() throws it
 * after a group of calls. save() must come last, because it frees the document; if the DejaVu font
 * was opened, the bytes are then rewritten with new ToUnicode maps.
 */
#include "core/io/pdf_writer.h"

#include <QFileInfo>
#include <QMap>
#include <QSet>
#include <QLibrary>
#include <QStandardPaths>

#include <hpdf.h>
#include <unicode/ucnv.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <optional>
#include <mutex>
#include <string>
#include <type_traits>

namespace dorv::core {

namespace {

// The functions of libharu this writer calls, resolved when the first document is made.
struct HaruLibrary {
// clang-format off
#define DORV_HPDF_FUNCTIONS(X) \
  X(HPDF_New) \
  X(HPDF_Free) \
  X(HPDF_GetError) \
  X(HPDF_GetErrorDetail) \
  X(HPDF_SetCompressionMode) \
  X(HPDF_UseUTFEncodings) \
  X(HPDF_LoadTTFontFromFile) \
  X(HPDF_GetFont) \
  X(HPDF_AddPage) \
  X(HPDF_Page_SetWidth) \
  X(HPDF_Page_SetHeight) \
  X(HPDF_Page_BeginText) \
  X(HPDF_Page_EndText) \
  X(HPDF_Page_SetFontAndSize) \
  X(HPDF_Page_TextOut) \
  X(HPDF_Page_TextWidth) \
  X(HPDF_Page_SetRGBFill) \
  X(HPDF_Page_SetRGBStroke) \
  X(HPDF_Page_SetLineWidth) \
  X(HPDF_Page_Rectangle) \
  X(HPDF_Page_Fill) \
  X(HPDF_Page_Stroke) \
  X(HPDF_Page_MoveTo) \
  X(HPDF_Page_LineTo) \
  X(HPDF_SaveToStream) \
  X(HPDF_GetStreamSize) \
  X(HPDF_ReadFromStream)
// clang-format on
#define DORV_HPDF_SLOT(name) decltype(&::name) name = nullptr;
  // Each name in the list becomes a pointer of the same name, typed by the declaration in hpdf.h.
  // decltype does not evaluate its operand, so this creates no link dependency. A further libharu
  // function needs only a new entry in the list, which also feeds the resolving step.
  DORV_HPDF_FUNCTIONS(DORV_HPDF_SLOT)
#undef DORV_HPDF_SLOT

  static const HaruLibrary& get() {
    // The lock lets documents be created on several threads at once: one opens the library while
    // the others wait for the finished table.
    static std::mutex mutex;
    static std::optional<HaruLibrary> opened;
    std::lock_guard lock(mutex);
    // If open() throws, the optional stays empty, so the next document tries to open the library
    // again.
    if (!opened) opened = open();
    return *opened;
  }

 private:
  static HaruLibrary open() {
#if defined(_WIN32)
    static QLibrary library(QStringLiteral("libhpdf"));
#else
    // QLibrary adds the platform's prefix and suffix itself. The versioned name is tried first and
    // the plain one only when that fails to load.
    static QLibrary library(QStringLiteral("hpdf-2.3.0"));
    if (!library.load()) library.setFileName(QStringLiteral("hpdf"));
#endif
    // On the path where the first name loaded, isLoaded() is already true; otherwise load() runs
    // here for the name now set, and its error string goes into the message.
    if (!library.isLoaded() && !library.load())
      throw PdfWriteError("the PDF library (libharu) cannot be opened: " + library.errorString().toStdString());
    HaruLibrary h;
    // One missing function fails the whole opening, so a table with null slots is never handed
    // out.
    auto resolve = [](auto& slot, const char* name) {
      auto* fn = library.resolve(name);
      if (!fn) throw PdfWriteError(std::string("the PDF library lacks ") + name);
      slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(fn);
    };
#define DORV_HPDF_RESOLVE(name) resolve(h.name, #name);
    DORV_HPDF_FUNCTIONS(DORV_HPDF_RESOLVE)
#undef DORV_HPDF_RESOLVE
    return h;
  }
};

// Texts in windows-1250, or none when a character has no place there.
std::optional<QByteArray> toCp1250(const QString& text) {
  UErrorCode status = U_ZERO_ERROR;
  UConverter* conv = ucnv_open("windows-1250", &status);
  if (U_FAILURE(status)) return std::nullopt;
  // By default ICU puts a substitute character where the code page has none. The stop callback
  // turns that into a failure status, which is what sends the text to the Unicode font instead.
  ucnv_setFromUCallBack(conv, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  // windows-1250 needs one byte for each UTF-16 unit it can hold, so this is more than enough
  // room; truncate() later cuts it to the n bytes written.
  QByteArray out(text.size() * 2 + 4, Qt::Uninitialized);
  const int32_t n = ucnv_fromUChars(conv, out.data(), int32_t(out.size()), reinterpret_cast<const UChar*>(text.utf16()),
                                    int32_t(text.size()), &status);
  ucnv_close(conv);
  // ICU calls do nothing once the status holds a failure, so this one test also covers setting the
  // callback.
  if (U_FAILURE(status)) return std::nullopt;
  out.truncate(n);
  return out;
}

// Looks in the fixed folders first, then in the system's font locations. The result is empty when
// the file is nowhere; loadUnicode() treats that as an error for the regular face but not for the
// bold one.
QString unicodeFontFile(bool bold) {
  const QString name = bold ? QStringLiteral("DejaVuSans-Bold.ttf") : QStringLiteral("DejaVuSans.ttf");
  const QStringList folders{QStringLiteral("/usr/share/fonts/truetype/dejavu"),
                            QStringLiteral("/usr/local/share/fonts/truetype/dejavu"),
                            QStringLiteral("C:/Windows/Fonts")};
  for (const QString& folder : folders) {
    const QString path = folder + QLatin1Char('/') + name;
    if (QFileInfo::exists(path)) return path;
  }
  const QString found = QStandardPaths::locate(QStandardPaths::FontsLocation, name);
  return found;
}

// A ToUnicode map from the two-byte codes the UTF-8 texts are set in (their UTF-16 code units, as
// libharu writes them for an embedded TrueType font) to the same code units, in ranges that keep
// to one high byte each; the surrogates map only as pairs, so they are left out.
QByteArray identityToUnicode() {
  QByteArray ranges;
  int inBlock = 0;
  QByteArray block;
  // A CMap block may hold at most 100 ranges and must state its count first, so ranges are
  // gathered and written once the number is known. With 248 high bytes left after the surrogates,
  // this gives blocks of 100, 100 and 48.
  auto flush = [&] {
    if (inBlock == 0) return;
    ranges += QByteArray::number(inBlock) + " beginbfrange\n" + block + "endbfrange\n";
    block.clear();
    inBlock = 0;
  };
  for (int high = 0; high <= 0xFF; ++high) {
    if (high >= 0xD8 && high <= 0xDF) continue;
    // For high = 4 the line reads "<0400> <04FF> <0400>": codes 0400 to 04FF map to themselves.
    const QByteArray h = QByteArray::number(high, 16).rightJustified(2, '0').toUpper();
    block += "<" + h + "00> <" + h + "FF> <" + h + "00>\n";
    if (++inBlock == 100) flush();
  }
  flush();
  return "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
         "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
         "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
         "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n" +
         ranges + "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
}

// The document with every ToUnicode map replaced by identityToUnicode(): libharu writes the
// encoding's own CMap there (a "begincidrange" map, which is no ToUnicode map), so readers could
// not tell which characters the embedded font's texts are. The objects are laid out again with a
// new cross-reference table; a document that does not read as libharu writes them stays as it is.
QByteArray withToUnicodeMaps(const QByteArray& pdf) {
  // The last "startxref" is the one that counts in a PDF; the number after its nine letters is the
  // byte offset of the cross-reference table. Each test from here on returns the input untouched
  // if the layout is not the expected one.
  const qsizetype startAt = pdf.lastIndexOf("startxref");
  if (startAt < 0) return pdf;
  bool ok = false;
  const qsizetype xrefAt = pdf.mid(startAt + 9).trimmed().split('\n').value(0).trimmed().toLongLong(&ok);
  if (!ok || xrefAt <= 0 || xrefAt >= startAt || !pdf.mid(xrefAt).startsWith("xref")) return pdf;
  const qsizetype trailerAt = pdf.indexOf("trailer", xrefAt);
  if (trailerAt < 0) return pdf;
  // The cross-reference table: one section from object 0.
  const QList<QByteArray> lines = pdf.mid(xrefAt, trailerAt - xrefAt).split('\n');
  if (lines.size() < 3) return pdf;
  const QList<QByteArray> section = lines.at(1).trimmed().split(' ');
  if (section.size() != 2 || section.at(0) != "0") return pdf;
  const int count = section.at(1).toInt();
  QList<qsizetype> offsets(count, -1);
  for (int n = 0; n < count && n + 2 < lines.size(); ++n) {
    const QList<QByteArray> entry = lines.at(n + 2).trimmed().split(' ');
    if (entry.size() == 3 && entry.at(2) == "n") offsets[n] = entry.at(0).toLongLong();
  }
  // Each object's text runs to the start of the next one (or of the table).
  QList<std::pair<qsizetype, int>> order;
  // Object 0 is the head of the free list and has no text, so the loop starts at 1.
  for (int n = 1; n < count; ++n)
    if (offsets.at(n) > 0) order.append({offsets.at(n), n});
  // Sorted by offset rather than by number, because an object's end is found from whichever object
  // follows it in the file.
  std::sort(order.begin(), order.end());
  if (order.isEmpty()) return pdf;
  QMap<int, QByteArray> objects;
  for (qsizetype i = 0; i < order.size(); ++i) {
    const qsizetype end = i + 1 < order.size() ? order.at(i + 1).first : xrefAt;
    objects.insert(order.at(i).second, pdf.mid(order.at(i).first, end - order.at(i).first));
  }
  QSet<int> maps;
  for (const QByteArray& object : std::as_const(objects)) {
    qsizetype at = 0;
    while ((at = object.indexOf("/ToUnicode ", at)) >= 0) {
      // Steps over the 11 characters of "/ToUnicode ", which leaves a reference such as "12 0 R",
      // of which the first part is the object number. A value that is no number becomes 0, which
      // is not a key of objects.
      at += 11;
      const int n = object.mid(at, 12).split(' ').value(0).toInt();
      if (objects.contains(n)) maps.insert(n);
    }
  }
  if (maps.isEmpty()) return pdf;
  const QByteArray map = identityToUnicode();
  const QByteArray packed = qCompress(map).mid(4);  // a zlib stream, as FlateDecode reads it
  // The map keeps its object number, so the references to it in the fonts stay valid. Length
  // counts only the packed bytes, without the line ends around them.
  for (const int n : std::as_const(maps))
    objects[n] = QByteArray::number(n) + " 0 obj\n<<\n/Length " + QByteArray::number(packed.size()) +
                 "\n/Filter /FlateDecode\n>>\nstream\r\n" + packed + "\r\nendstream\nendobj\n";
  // Everything before the first object, the file header, is kept. The objects follow in order of
  // number, and each new offset is noted just before its object is appended, since a map of
  // another length shifts all that comes after it.
  QByteArray out = pdf.left(order.first().first);
  QList<qsizetype> placed(count, -1);
  for (auto it = objects.cbegin(); it != objects.cend(); ++it) {
    placed[it.key()] = out.size();
    out += it.value();
  }
  const qsizetype newXref = out.size();
  // Each entry must be exactly 20 bytes, line end included, because readers find entry n by
  // multiplication. That is why offsets are padded to 10 digits and lines end in "\r\n".
  out += "xref\n0 " + QByteArray::number(count) + "\n0000000000 65535 f\r\n";
  for (int n = 1; n < count; ++n) {
    if (placed.at(n) < 0)
      out += "0000000000 65535 f\r\n";
    else
      out += QByteArray::number(placed.at(n)).rightJustified(10, '0') + " 00000 n\r\n";
  }
  const qsizetype trailerEnd = pdf.indexOf("startxref", trailerAt);
  // The old trailer can be copied as it is: the object count and the object numbers it refers to
  // have not changed.
  out += pdf.mid(trailerAt, trailerEnd - trailerAt);
  out += "startxref\n" + QByteArray::number(newXref) + "\n%%EOF\n";
  return out;
}

}  // namespace

// The address of an Impl is handed to libharu as the callback's user pointer, so it must not move
// while doc is alive; PdfDocument holds it by unique_ptr. y and all coordinates given to the
// methods run down from the top edge, while PDF counts up from the bottom edge, so every drawing
// call subtracts from the page height.
struct PdfDocument::Impl {
  const HaruLibrary& h = HaruLibrary::get();
  HPDF_Doc doc = nullptr;
  HPDF_Page page = nullptr;
  QSizeF pageSize;
  double margin = 0;
  double y = 0;  // from the top of the page
  int pages = 0;
  // 0 means no error is waiting to be thrown by check().
  HPDF_STATUS firstError = 0;
  HPDF_STATUS firstDetail = 0;
  HPDF_Font helvetica = nullptr;
  HPDF_Font helveticaBold = nullptr;
  // Both stay null until a text needs them; save() reads this as the sign that a DejaVu font was
  // opened.
  HPDF_Font unicode = nullptr;
  HPDF_Font unicodeBold = nullptr;
  bool unicodeTried = false;

  // Throws the recorded error, if there is one, and clears it first so that a later check() does
  // not report it again. The code reads like "0x1015/2": libharu's error in hex, then its detail
  // number.
  void check(const char* where) {
    if (firstError == 0) return;
    const HPDF_STATUS error = firstError;
    const HPDF_STATUS detail = firstDetail;
    firstError = 0;
    char code[32];
    std::snprintf(code, sizeof code, "0x%04X/%u", unsigned(error), unsigned(detail));
    throw PdfWriteError(std::string("the PDF could not be written (") + where + ", libharu error " + code + ")");
  }

  // The new page becomes the only one drawn on; earlier pages cannot be reached again. The cursor
  // returns to the top margin, which is the state atTop() recognises.
  void newPage() {
    page = h.HPDF_AddPage(doc);
    check("adding a page");
    h.HPDF_Page_SetWidth(page, HPDF_REAL(pageSize.width()));
    h.HPDF_Page_SetHeight(page, HPDF_REAL(pageSize.height()));
    check("sizing a page");
    ++pages;
    y = margin;
  }
  double bottom() const { return pageSize.height() - margin; }
  bool atTop() const { return std::abs(y - margin) < 1e-6; }

  void loadUnicode() {
    if (unicodeTried) return;
    unicodeTried = true;
    const QString regular = unicodeFontFile(false);
    const QString bold = unicodeFontFile(true);
    if (regular.isEmpty()) throw PdfWriteError("no font for this text: DejaVu Sans (fonts-dejavu-core) is missing");
    h.HPDF_UseUTFEncodings(doc);
    check("enabling UTF-8");
    const char* regularName = h.HPDF_LoadTTFontFromFile(doc, QFile::encodeName(regular).constData(), HPDF_TRUE);
    check("loading DejaVu Sans");
    unicode = h.HPDF_GetFont(doc, regularName, "UTF-8");
    check("opening DejaVu Sans");
    // Without the bold file, bold texts are set in the regular face; only a missing regular font
    // is an error.
    unicodeBold = unicode;
    if (!bold.isEmpty()) {
      const char* boldName = h.HPDF_LoadTTFontFromFile(doc, QFile::encodeName(bold).constData(), HPDF_TRUE);
      check("loading DejaVu Sans Bold");
      unicodeBold = h.HPDF_GetFont(doc, boldName, "UTF-8");
      check("opening DejaVu Sans Bold");
    }
  }

  // The font and the bytes that set the text in it.
  std::pair<HPDF_Font, QByteArray> encode(const QString& text, bool bold) {
    // The choice is made for the whole text: a single character outside CP1250 moves all of it to
    // DejaVu Sans. Wrapping therefore measures a line again whenever a word is added, as that word
    // can change the font of the words before it.
    if (const std::optional<QByteArray> cp = toCp1250(text)) return {bold ? helveticaBold : helvetica, *cp};
    loadUnicode();
    return {bold ? unicodeBold : unicode, text.toUtf8()};
  }

  double width(const QString& text, const PdfTextStyle& style) {
    if (text.isEmpty()) return 0;
    const auto [font, bytes] = encode(text, style.bold);
    // libharu measures with the page's current font and size, so they must be set first, and a
    // page must exist even for measuring.
    h.HPDF_Page_SetFontAndSize(page, font, HPDF_REAL(style.size));
    const double w = h.HPDF_Page_TextWidth(page, bytes.constData());
    check("measuring a text");
    return w;
  }

  void setColour(const QColor& c, bool fill) {
    if (fill)
      h.HPDF_Page_SetRGBFill(page, HPDF_REAL(c.redF()), HPDF_REAL(c.greenF()), HPDF_REAL(c.blueF()));
    else
      h.HPDF_Page_SetRGBStroke(page, HPDF_REAL(c.redF()), HPDF_REAL(c.greenF()), HPDF_REAL(c.blueF()));
  }

  // One line with its top left corner at (x, top).
  void drawLine(const QString& text, double x, double top, const PdfTextStyle& style) {
    if (text.isEmpty()) return;
    const auto [font, bytes] = encode(text, style.bold);
    setColour(style.colour, true);
    h.HPDF_Page_BeginText(page);
    h.HPDF_Page_SetFontAndSize(page, font, HPDF_REAL(style.size));
    // The baseline is taken at 0.8 of the size below the top. Size 10 at top 18 gives 26, which on
    // an A4 page 841.89 high is passed on as 815.89.
    const double baseline = top + style.size * 0.8;
    h.HPDF_Page_TextOut(page, HPDF_REAL(x), HPDF_REAL(pageSize.height() - baseline), bytes.constData());
    h.HPDF_Page_EndText(page);
    check("writing a text");
  }

  // Only records, because an exception must not be thrown through libharu's C frames; check()
  // throws after the call has returned. The first error is kept, since those after it are often
  // its consequences.
  static void onError(HPDF_STATUS error, HPDF_STATUS detail, void* user) {
    auto* impl = static_cast<Impl*>(user);
    if (impl->firstError == 0) {
      impl->firstError = error;
      impl->firstDetail = detail;
    }
  }

  static double lineHeight(const PdfTextStyle& style) { return style.size * 1.2; }

  // Greedy word wrap; a word wider than the line is cut between characters when `cutWords` is
  // set, else it stands whole (a figure in a narrow table cell runs into the cell's padding).
  QStringList wrap(const QString& text, const PdfTextStyle& style, double maxWidth, bool cutWords = true) {
    // At least one line comes back, even for an empty text, and an empty paragraph gives an empty
    // line, so blank lines keep their height. Spaces at the start of a paragraph are dropped.
    QStringList lines;
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
      QString current;
      const QStringList words = paragraph.split(QLatin1Char(' '));
      for (const QString& word : words) {
        const QString candidate = current.isEmpty() ? word : current + QLatin1Char(' ') + word;
        // The first word of a line is taken whatever its width; otherwise a word that is too wide
        // would put an empty line before itself.
        if (width(candidate, style) <= maxWidth || current.isEmpty()) {
          current = candidate;
        } else {
          lines << current;
          current = word;
        }
        // Cuts off the longest start that fits, at least one character, so the loop ends even when
        // one character is wider than the line. With 6-point characters and a width of 50, a word
        // of 20 gives lines of 8 and 8, and the last 4 stay in current for the next word to join.
        while (cutWords && width(current, style) > maxWidth && current.size() > 1) {
          qsizetype cut = current.size() - 1;
          while (cut > 1 && width(current.left(cut), style) > maxWidth) --cut;
          lines << current.left(cut);
          current = current.mid(cut);
        }
      }
      lines << current;
    }
    return lines;
  }
};

// Creating the Impl opens the library, which may already throw. The two Helvetica fonts are opened
// with the CP1250 encoding because encode() hands them bytes from toCp1250().
PdfDocument::PdfDocument(QSizeF pageSize, double margin) : d_(std::make_unique<Impl>()) {
  d_->pageSize = pageSize;
  d_->margin = margin;
  d_->doc = d_->h.HPDF_New(&Impl::onError, d_.get());
  if (!d_->doc) throw PdfWriteError("the PDF could not be started (out of memory)");
  d_->h.HPDF_SetCompressionMode(d_->doc, HPDF_COMP_ALL);
  d_->helvetica = d_->h.HPDF_GetFont(d_->doc, "Helvetica", "CP1250");
  d_->helveticaBold = d_->h.HPDF_GetFont(d_->doc, "Helvetica-Bold", "CP1250");
  try {
    d_->check("opening Helvetica");
    d_->newPage();
  } catch (...) {
    // The destructor does not run for an object whose constructor throws, so the document has to
    // be freed here.
    d_->h.HPDF_Free(d_->doc);
    d_->doc = nullptr;
    throw;
  }
}

PdfDocument::~PdfDocument() {
  // doc is null after save(), which has already freed it.
  if (d_ && d_->doc) d_->h.HPDF_Free(d_->doc);
}

bool PdfDocument::fitsHelvetica(const QString& text) { return toCp1250(text).has_value(); }

double PdfDocument::contentWidth() const { return d_->pageSize.width() - 2 * d_->margin; }
double PdfDocument::cursor() const { return d_->y; }
int PdfDocument::pageCount() const { return d_->pages; }

double PdfDocument::textWidth(const QString& text, const PdfTextStyle& style) { return d_->width(text, style); }

// Pages break between lines, so a long paragraph runs on over several pages. On A4 with margins of
// 18 and size 10, lines are 12 high and the limit is 823.89: 67 lines end at 822 and the next one
// opens a new page. The atTop() test keeps a line taller than the page from leaving an empty page
// before it.
void PdfDocument::text(const QString& text, const PdfTextStyle& style) {
  const double lh = Impl::lineHeight(style);
  for (const QString& line : d_->wrap(text, style, contentWidth())) {
    if (d_->y + lh > d_->bottom() && !d_->atTop()) d_->newPage();
    d_->drawLine(line, d_->margin, d_->y, style);
    d_->y += lh;
  }
}

// A gap that passes the bottom margin opens a new page, and what is left of it is not carried
// over.
void PdfDocument::gap(double points) {
  if (d_->atTop()) return;
  d_->y += points;
  if (d_->y > d_->bottom()) d_->newPage();
}

void PdfDocument::fillRect(const QRectF& rect, const QColor& colour) {
  d_->setColour(colour, true);
  // libharu wants the lower left corner, so the rectangle's bottom edge is the one converted: y
  // 100 and height 20 give 721.89 on A4.
  d_->h.HPDF_Page_Rectangle(d_->page, HPDF_REAL(rect.x()), HPDF_REAL(d_->pageSize.height() - rect.bottom()),
                            HPDF_REAL(rect.width()), HPDF_REAL(rect.height()));
  d_->h.HPDF_Page_Fill(d_->page);
  d_->check("filling a rectangle");
}

void PdfDocument::line(QPointF from, QPointF to, double width, const QColor& colour) {
  d_->setColour(colour, false);
  // Width and colour come before MoveTo, because PDF allows no change of graphics state between
  // the start of a path and its painting.
  d_->h.HPDF_Page_SetLineWidth(d_->page, HPDF_REAL(width));
  d_->h.HPDF_Page_MoveTo(d_->page, HPDF_REAL(from.x()), HPDF_REAL(d_->pageSize.height() - from.y()));
  d_->h.HPDF_Page_LineTo(d_->page, HPDF_REAL(to.x()), HPDF_REAL(d_->pageSize.height() - to.y()));
  d_->h.HPDF_Page_Stroke(d_->page);
  d_->check("drawing a line");
}

namespace {

// The widths of a table's columns: fixed ones as given, the rest shares of what is left.
QList<double> columnWidths(const PdfTable& table, double contentWidth) {
  double fixed = 0;
  double shares = 0;
  for (const PdfColumn& c : table.columns) {
    fixed += c.fixed;
    shares += c.flex;
  }
  // With 559.28 to fill, one fixed column of 59.28 and shares of 1 and 3, the 500 left over are
  // split into 125 and 375. When the fixed columns take everything, share columns get 0, which is
  // why the callers wrap to a width of at least 1.
  const double free = std::max(0.0, contentWidth - fixed);
  QList<double> widths;
  for (const PdfColumn& c : table.columns) widths << (c.flex > 0 && shares > 0 ? free * c.flex / shares : c.fixed);
  return widths;
}

}  // namespace

// Counts the lines text() would draw, so an empty text still takes one line height. Page breaks
// are not considered.
double PdfDocument::textHeight(const QString& text, const PdfTextStyle& style) {
  return double(d_->wrap(text, style, contentWidth()).size()) * Impl::lineHeight(style);
}

// Repeats the row measure of layout() in table(), and the two must be changed together, or room
// kept for a table's start will not match what is drawn. One-line cells of size 9 with padding 5
// take 10.8 + 10 = 20.8, so header and first row need 41.6.
double PdfDocument::tableStartHeight(const PdfTable& table) {
  const QList<double> widths = columnWidths(table, contentWidth());
  auto height = [&](const QStringList& cells, const PdfTextStyle& style) {
    int most = 1;
    for (qsizetype i = 0; i < table.columns.size(); ++i) {
      const QString cell = i < cells.size() ? cells.at(i) : QString();
      most = std::max(most, int(d_->wrap(cell, style, std::max(1.0, widths.at(i) - 2 * table.cellPadding),
                                         table.columns.at(i).breakWords)
                                    .size()));
    }
    return most * Impl::lineHeight(style) + 2 * table.cellPadding;
  };
  if (table.columns.isEmpty()) return 0;
  return height(table.header, table.headerStyle) +
         (table.rows.isEmpty() ? 0 : height(table.rows.first(), table.bodyStyle));
}

// Does nothing at the top of a page, where a new page would offer no more room. It reserves
// nothing, so the content has to be drawn right after it.
void PdfDocument::keepTogether(double height) {
  if (d_->y + height > d_->bottom() && !d_->atTop()) d_->newPage();
}

void PdfDocument::table(const PdfTable& table) {
  const qsizetype columns = table.columns.size();
  if (columns == 0) return;
  const QList<double> widths = columnWidths(table, contentWidth());

  const double pad = table.cellPadding;
  // Wraps each cell once and returns the lines with the height of the tallest cell, so drawRow
  // need not wrap again. Cells missing at the end of a row count as empty, and cells beyond the
  // last column are ignored.
  auto layout = [&](const QStringList& cells, const PdfTextStyle& style) {
    QList<QStringList> lines;
    int most = 1;
    for (qsizetype i = 0; i < columns; ++i) {
      const QString cell = i < cells.size() ? cells.at(i) : QString();
      lines << d_->wrap(cell, style, std::max(1.0, widths.at(i) - 2 * pad), table.columns.at(i).breakWords);
      most = std::max(most, int(lines.last().size()));
    }
    return std::pair{lines, most * Impl::lineHeight(style) + 2 * pad};
  };
  auto drawRow = [&](const QList<QStringList>& lines, double height, const PdfTextStyle& style,
                     const std::optional<QColor>& fill) {
    const double top = d_->y;
    double x = d_->margin;
    const double total = std::accumulate(widths.begin(), widths.end(), 0.0);
    // The fill goes first because later drawing covers earlier drawing; the texts and borders then
    // lie on top of it.
    if (fill) fillRect(QRectF(x, top, total, height), *fill);
    for (qsizetype i = 0; i < columns; ++i) {
      const double w = widths.at(i);
      const QStringList& cellLines = lines.at(i);
      // Centres the cell's lines in the row's inner height. At size 9 and padding 5, a row with a
      // three-line cell is 42.4 high, so a one-line cell beside it starts 5 + 10.8 below the top.
      double lineTop = top + pad + (height - 2 * pad - cellLines.size() * Impl::lineHeight(style)) / 2;
      for (const QString& l : cellLines) {
        const double tw = d_->width(l, style);
        // A word left whole and wider than its column makes w - tw negative, so it sticks out
        // equally on both sides.
        d_->drawLine(l, x + (w - tw) / 2, lineTop + (Impl::lineHeight(style) - style.size) / 2, style);
        lineTop += Impl::lineHeight(style);
      }
      x += w;
    }
    // Borders: around the row and between its cells.
    if (table.borderWidth > 0) {
      x = d_->margin;
      line({x, top}, {x + total, top}, table.borderWidth, table.borderColour);
      line({x, top + height}, {x + total, top + height}, table.borderWidth, table.borderColour);
      // One vertical line more than there are columns: the last round draws the right edge and has
      // no width to add.
      for (qsizetype i = 0; i <= columns; ++i) {
        line({x, top}, {x, top + height}, table.borderWidth, table.borderColour);
        if (i < columns) x += widths.at(i);
      }
    }
    d_->y = top + height;
  };

  const auto [headerLines, headerHeight] = layout(table.header, table.headerStyle);
  auto header = [&] { drawRow(headerLines, headerHeight, table.headerStyle, table.headerFill); };
  // The header goes with at least the first row onto one page.
  const double firstRow = table.rows.isEmpty() ? 0 : layout(table.rows.first(), table.bodyStyle).second;
  // Both heights are measured before anything is drawn, as a header already on the page could not
  // be taken back.
  if (d_->y + headerHeight + firstRow > d_->bottom() && !d_->atTop()) d_->newPage();
  header();
  for (const QStringList& row : table.rows) {
    const auto [lines, height] = layout(row, table.bodyStyle);
    // Rows are not split: one that does not fit moves whole to a new page, below a repeated
    // header. No atTop() test is needed, since the header has already moved the cursor down.
    if (d_->y + height > d_->bottom()) {
      d_->newPage();
      header();
    }
    drawRow(lines, height, table.bodyStyle, std::nullopt);
  }
}

QByteArray PdfDocument::save() {
  if (!d_->doc) throw PdfWriteError("the PDF was already saved");
  d_->h.HPDF_SaveToStream(d_->doc);
  d_->check("saving");
  // The size serves only to reserve memory; the loop below decides how much is read.
  HPDF_UINT32 size = d_->h.HPDF_GetStreamSize(d_->doc);
  QByteArray out;
  out.reserve(qsizetype(size));
  QByteArray chunk(64 * 1024, Qt::Uninitialized);
  for (;;) {
    HPDF_UINT32 n = HPDF_UINT32(chunk.size());
    const HPDF_STATUS status = d_->h.HPDF_ReadFromStream(d_->doc, reinterpret_cast<HPDF_BYTE*>(chunk.data()), &n);
    // Appended before the status is tested, because the read that meets the end of the stream can
    // still deliver bytes.
    out.append(chunk.constData(), qsizetype(n));
    if (status == HPDF_STREAM_EOF) break;
    if (status != HPDF_OK) {
      // The status stands in when the callback recorded nothing, so that check() is sure to throw.
      d_->firstError = d_->firstError ? d_->firstError : status;
      d_->check("reading the saved document");
    }
    // Guards against an endless loop if a read succeeds but brings no bytes.
    if (n == 0) break;
  }
  d_->firstError = 0;  // the end of the stream is reported as an error too
  const bool embedded = d_->unicode != nullptr;
  // Pages and fonts belong to the document and go with it. If a check above throws, doc is still
  // set and the destructor frees it.
  d_->h.HPDF_Free(d_->doc);
  d_->doc = nullptr;
  return embedded ? withToUnicodeMaps(out) : out;
}

}  // namespace dorv::core
