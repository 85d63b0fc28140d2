// The camera facts of a picked photo, read from the Exif segment of its JPEG bytes before anything
// re-encodes them: the maker, the model and the two focal lengths the wall geometry needs. The
// reader works on the bytes in place, checks every offset before it reads (in 64 bits, so no sum
// of a file's 32-bit offsets and counts can wrap) and never throws: whatever it cannot read gives
// no facts.
//
//   if (const std::optional<ExifInfo> exif = readExif(bytes)) line->setText(exif->describe(tr("equiv.")));
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>

namespace dorv::generator {

class ExifInfo {
 public:
  std::optional<QString> make;    // never empty
  std::optional<QString> model;   // never empty
  std::optional<double> focalMm;  // above 0
  std::optional<double> focal35;  // a whole number, at least 1

  // "M N · 4.2 mm (26 mm equiv.)": the camera, then the lens, each part left out when empty.
  QString describe(const QString& equivAbbr) const;
  // A whole number without decimals, anything else with one decimal after a point.
  static QString _fmt(double value);

  bool operator==(const ExifInfo&) const = default;
};

// The facts of a JPEG's first Exif segment; none for anything else, or when it holds none.
std::optional<ExifInfo> readExif(const QByteArray& file);

namespace exif_detail {

// One entry of an image file directory.
struct Entry {
  quint16 type = 0;
  quint32 count = 0;
  quint32 value = 0;  // the data itself when it fits four bytes, else its offset in the block
};

using Ifd = QHash<quint16, Entry>;

// A view of the TIFF block of an Exif segment.
struct Block {
  const unsigned char* data = nullptr;
  qint64 size = 0;
  bool littleEndian = true;
};

constexpr int kMaxIfdEntries = 512;

std::optional<ExifInfo> _parseTiff(const Block& block);
// At most kMaxIfdEntries entries, none that does not lie wholly inside the block.
Ifd _readIfd(const Block& block, qint64 offset);
std::optional<double> _rational(const Block& block, const std::optional<Entry>& entry);
std::optional<QString> _ascii(const Block& block, const std::optional<Entry>& entry);

}  // namespace exif_detail

}  // namespace dorv::generator
