/*
 * Walks the marker segments of a JPEG to its Exif segment and turns the TIFF block inside into an
 * ExifInfo, which can also write itself as one line of text. readExif hands _parseTiff a view into
 * the caller's bytes, not a copy. _parseTiff settles the byte order before a number is read, then
 * loads the first directory and, through a pointer entry in it, a second one with the focal
 * lengths. The decoders return nothing for an entry that is missing or that they cannot use, so
 * one bad field does not cost the others.
 */
#include "features/generator/domain/exif_reader.h"

#include <QStringList>

#include <cmath>

namespace dorv::generator {

namespace exif_detail {

namespace {

constexpr quint16 kTagMake = 271;
constexpr quint16 kTagModel = 272;
constexpr quint16 kTagExifPointer = 34665;
constexpr quint16 kTagFocalLength = 37386;
constexpr quint16 kTagFocal35 = 41989;
constexpr quint16 kTypeAscii = 2;
constexpr quint16 kTypeShort = 3;
constexpr quint16 kTypeRational = 5;

// Callers check `at` + 2 (or + 4) against the block's size first.
quint16 u16(const Block& b, qint64 at) {
  const unsigned char* p = b.data + at;
  return b.littleEndian ? quint16(p[0] | (p[1] << 8)) : quint16((p[0] << 8) | p[1]);
}

quint32 u32(const Block& b, qint64 at) {
  // The bytes are widened before the shift: a plain unsigned char becomes a signed int, which a
  // byte of 0x80 or more shifted by 24 would overflow.
  const unsigned char* p = b.data + at;
  return b.littleEndian ? (quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24))
                        : ((quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]));
}

std::optional<Entry> entryOf(const Ifd& ifd, quint16 tag) {
  const auto it = ifd.constFind(tag);
  if (it == ifd.cend()) return std::nullopt;
  return *it;
}

std::optional<double> focal35Of(const Block& b, const std::optional<Entry>& e) {
  if (!e || e->count < 1) return std::nullopt;
  // u32 has read the field in the block's order. A big-endian SHORT of 26, stored as 00 1A 00 00,
  // arrives as 0x001A0000 and needs the shift by 16; a little-endian 1A 00 00 00 arrives as 26.
  quint32 n = e->value;
  // A SHORT is the first two bytes of the value field in file order.
  if (e->type == kTypeShort) n = b.littleEndian ? (e->value & 0xffffu) : (e->value >> 16);
  if (n == 0) return std::nullopt;
  return double(n);
}

}  // namespace

Ifd _readIfd(const Block& b, qint64 offset) {
  Ifd out;
  if (offset <= 0 || offset + 2 > b.size) return out;
  const quint16 n = u16(b, offset);
  for (int i = 0; i < n && i < kMaxIfdEntries; ++i) {
    // A two-byte count precedes entries of 12 bytes: tag, type, count and value at 0, 2, 4 and 8.
    // From offset 8, entry 2 starts at 8 + 2 + 24 = 34.
    const qint64 e = offset + 2 + 12 * qint64(i);
    if (e + 12 > b.size) break;
    out.insert(u16(b, e), Entry{u16(b, e + 2), u32(b, e + 4), u32(b, e + 8)});
  }
  return out;
}

std::optional<double> _rational(const Block& b, const std::optional<Entry>& entry) {
  if (!entry || entry->type != kTypeRational) return std::nullopt;
  const qint64 o = entry->value;
  if (o + 8 > b.size) return std::nullopt;
  const quint32 num = u32(b, o);
  const quint32 den = u32(b, o + 4);
  if (den == 0) return std::nullopt;
  const double x = double(num) / double(den);
  if (!(x > 0)) return std::nullopt;
  return x;
}

std::optional<QString> _ascii(const Block& b, const std::optional<Entry>& entry) {
  if (!entry || entry->type != kTypeAscii || entry->count == 0) return std::nullopt;
  QByteArray bytes;
  if (entry->count > 4) {
    const qint64 start = entry->value;
    const qint64 count = entry->count;
    if (start + count > b.size) return std::nullopt;
    bytes = QByteArray(reinterpret_cast<const char*>(b.data + start), count);
  } else {
    const quint32 v = entry->value;
    // u32 made a number of the field; this puts its bytes back in file order. Big-endian 'A' 'B' 0
    // 0 is 0x41420000, and v >> 24 gives 'A' again.
    const unsigned char field[4] = {static_cast<unsigned char>(b.littleEndian ? v : v >> 24),
                                    static_cast<unsigned char>(b.littleEndian ? v >> 8 : v >> 16),
                                    static_cast<unsigned char>(b.littleEndian ? v >> 16 : v >> 8),
                                    static_cast<unsigned char>(b.littleEndian ? v >> 24 : v)};
    bytes = QByteArray(reinterpret_cast<const char*>(field), qsizetype(entry->count));
  }
  const qsizetype zero = bytes.indexOf('\0');
  if (zero >= 0) bytes.truncate(zero);
  const QString text = QString::fromLatin1(bytes).trimmed();
  if (text.isEmpty()) return std::nullopt;
  return text;
}

std::optional<ExifInfo> _parseTiff(const Block& block) {
  if (block.size < 8) return std::nullopt;
  // Copied because the order mark, not the flag the caller passed, decides littleEndian, and u16
  // and u32 read by it.
  Block b = block;
  if (b.data[0] == 'I' && b.data[1] == 'I')
    b.littleEndian = true;
  else if (b.data[0] == 'M' && b.data[1] == 'M')
    b.littleEndian = false;
  else
    return std::nullopt;
  if (u16(b, 2) != 42) return std::nullopt;
  const Ifd ifd0 = _readIfd(b, u32(b, 4));
  std::optional<QString> make = _ascii(b, entryOf(ifd0, kTagMake));
  const std::optional<QString> model = _ascii(b, entryOf(ifd0, kTagModel));
  std::optional<double> focalMm;
  std::optional<double> focal35;
  if (const std::optional<Entry> pointer = entryOf(ifd0, kTagExifPointer)) {
    // Offsets count from the start of the block. This pointer is followed once, so directories
    // pointing at each other cannot cause a loop.
    const Ifd exif = _readIfd(b, pointer->value);
    focalMm = _rational(b, entryOf(exif, kTagFocalLength));
    focal35 = focal35Of(b, entryOf(exif, kTagFocal35));
  }
  // A model that repeats its maker's name shows it once.
  if (make && model && model->startsWith(*make)) make = std::nullopt;
  // (_ascii never gives an empty text.)
  if (!make && !model && !focalMm && !focal35) return std::nullopt;
  return ExifInfo{make, model, focalMm, focal35};
}

}  // namespace exif_detail

std::optional<ExifInfo> readExif(const QByteArray& file) {
  const auto* d = reinterpret_cast<const unsigned char*>(file.constData());
  const qint64 size = file.size();
  if (size < 4 || d[0] != 0xff || d[1] != 0xd8) return std::nullopt;
  qint64 pos = 2;
  while (true) {
    if (pos + 4 > size) return std::nullopt;
    if (d[pos] != 0xff) return std::nullopt;
    const unsigned char marker = d[pos + 1];
    if (marker == 0xd9 || marker == 0xda) return std::nullopt;
    // The length is big-endian whatever the TIFF block uses, and counts its own two bytes but not
    // the marker: 00 10 is 16, so the next marker is at pos + 18. A length of at least 2 makes pos
    // grow, which ends the loop.
    const qint64 length = (qint64(d[pos + 2]) << 8) | d[pos + 3];
    if (length < 2) return std::nullopt;
    const qint64 end = pos + 2 + length;
    if (end > size) return std::nullopt;
    // A length of 8 covers the length bytes, the four letters and two more bytes, so the block
    // begins at pos + 10 with a size of 0 or more.
    if (marker == 0xe1 && length >= 8 && d[pos + 4] == 'E' && d[pos + 5] == 'x' && d[pos + 6] == 'i' &&
        d[pos + 7] == 'f')
      return exif_detail::_parseTiff(exif_detail::Block{d + pos + 10, end - (pos + 10), true});
    pos = end;
  }
}

QString ExifInfo::_fmt(double value) {
  if (std::isfinite(value) && value == std::floor(value)) return QString::number(value, 'f', 0);
  return QString::number(value, 'f', 1);
}

QString ExifInfo::describe(const QString& equivAbbr) const {
  QStringList camera;
  if (make) camera.append(*make);
  if (model) camera.append(*model);
  QStringList lens;
  if (focalMm) lens.append(_fmt(*focalMm) + QStringLiteral(" mm"));
  if (focal35) lens.append(QLatin1Char('(') + _fmt(*focal35) + QStringLiteral(" mm ") + equivAbbr + QLatin1Char(')'));
  QStringList parts;
  const QString cameraPart = camera.join(QLatin1Char(' ')).trimmed();
  const QString lensPart = lens.join(QLatin1Char(' '));
  if (!cameraPart.isEmpty()) parts.append(cameraPart);
  if (!lensPart.isEmpty()) parts.append(lensPart);
  return parts.join(QStringLiteral(" \u00b7 "));
}

}  // namespace dorv::generator
