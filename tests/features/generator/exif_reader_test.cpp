// The camera facts of picked photos, from JPEG files built here byte by byte: the segment scan,
// both byte orders, the value field's forms, and files whose counts and offsets point anywhere.
#include <gtest/gtest.h>

#include <QList>
#include <QRandomGenerator>

#include "features/generator/domain/exif_reader.h"

namespace dorv::generator {
namespace {

using exif_detail::Block;

// kMake, kModel and kExifPointer are written as entries of IFD0, kFocal and kFocal35 as entries of
// the Exif IFD, which is found only by following the kExifPointer entry.
constexpr quint16 kMake = 271;
constexpr quint16 kModel = 272;
constexpr quint16 kExifPointer = 34665;
constexpr quint16 kFocal = 37386;
constexpr quint16 kFocal35 = 41989;

// A TIFF block with IFD0 and an Exif IFD, laid out in this order: header, IFD0, Exif IFD, data.
class Tiff {
 public:
  // The byte order holds for the whole block. An empty Tiff also serves the tests as an encoder
  // for loose numbers through u16 and u32.
  explicit Tiff(bool littleEndian = true) : le_(littleEndian) {}

  // The count includes the closing zero, so "ABC" has count 4 and fits the value field, while
  // "ABCD" has count 5 and moves to the data area.
  Tiff& text(quint16 tag, const QByteArray& s) { return entry0({tag, 2, quint32(s.size() + 1), s + '\0', {}}); }
  // The value goes into the four-byte field as given, and the count is not checked against any
  // data, so a test can claim a size or offset that does not exist.
  Tiff& raw0(quint16 tag, quint16 type, quint32 count, quint32 value) { return entry0({tag, type, count, {}, value}); }
  // Eight bytes, numerator first, never fit the value field, so a rational is always stored at an
  // offset.
  Tiff& rational(quint16 tag, quint32 num, quint32 den) {
    exif_.append({tag, 5, 1, u32(num) + u32(den), {}});
    return *this;
  }
  // Only two bytes are stored here and bytes() pads them on the right: 28 becomes 00 1C 00 00 in a
  // big-endian block and 1C 00 00 00 in a little-endian one.
  Tiff& shortValue(quint16 tag, quint16 v) {
    exif_.append({tag, 3, 1, u16(v), {}});
    return *this;
  }
  Tiff& rawExif(quint16 tag, quint16 type, quint32 count, quint32 value) {
    exif_.append({tag, type, count, {}, value});
    return *this;
  }
  // The Exif IFD pointer names this offset instead of the IFD's own.
  Tiff& exifAt(quint32 offset) {
    exifOffset_ = offset;
    return *this;
  }

  // All positions are worked out before anything is written, because entries hold offsets from the
  // start of the block. For camera(), IFD0 has 2 texts and the pointer, so the Exif IFD starts at
  // 8 + 2 + 36 + 4 = 50 and the data at 50 + 2 + 24 + 4 = 80: the make at 80, the model at 86, the
  // focal length at 94.
  QByteArray bytes() const {
    const quint32 ifd0 = 8;
    // The pointer entry counts when there are Exif entries or when exifAt() was called, and line
    // for line the same condition must decide whether it is appended below; otherwise the offsets
    // shift by 12 bytes.
    const int n0 = int(ifd0_.size()) + (exif_.isEmpty() && !exifOffset_ ? 0 : 1);
    const quint32 exifIfd = ifd0 + 2 + 12 * n0 + 4;
    const quint32 dataStart = exifIfd + (exif_.isEmpty() ? 0 : 2 + 12 * quint32(exif_.size()) + 4);
    QByteArray data;
    // Both IFDs append to the same data, so the offsets of the second continue where the first
    // stopped. IFD0 must therefore be built first, and the data joined last.
    auto ifd = [&](QList<Entry> entries) {
      QByteArray out = u16(quint16(entries.size()));
      for (const Entry& e : entries) {
        out += u16(e.tag) + u16(e.type) + u32(e.count);
        if (e.raw) {
          out += u32(*e.raw);
        } else if (e.data.size() <= 4) {
          out += e.data + QByteArray(4 - e.data.size(), '\0');
        } else {
          // The offset is taken before the append, while data.size() is still the place where this
          // value will begin.
          out += u32(dataStart + quint32(data.size()));
          data += e.data;
        }
      }
      // A zero offset to the next IFD ends the chain; these are the last 4 bytes in the size sums
      // above.
      return out + u32(0);
    };
    // The pointer is added to a copy, so bytes() can be called again without a second pointer
    // entry.
    QList<Entry> first = ifd0_;
    if (!exif_.isEmpty() || exifOffset_) first.append({kExifPointer, 4, 1, {}, exifOffset_.value_or(exifIfd)});
    QByteArray out = (le_ ? QByteArray("II") : QByteArray("MM")) + u16(42) + u32(ifd0);
    out += ifd(first);
    if (!exif_.isEmpty()) out += ifd(exif_);
    return out + data;
  }

  QByteArray u16(quint16 v) const {
    const char lo = char(v & 0xff), hi = char(v >> 8);
    return le_ ? QByteArray{} + lo + hi : QByteArray{} + hi + lo;
  }
  QByteArray u32(quint32 v) const { return le_ ? u16(v & 0xffff) + u16(v >> 16) : u16(v >> 16) + u16(v & 0xffff); }

 private:
  // A value is either data, placed inline or at an offset by its size, or raw, which is written as
  // it stands and wins when set.
  struct Entry {
    quint16 tag;
    quint16 type;
    quint32 count;
    QByteArray data;
    std::optional<quint32> raw;
  };
  Tiff& entry0(Entry e) {
    ifd0_.append(std::move(e));
    return *this;
  }
  bool le_;
  QList<Entry> ifd0_;
  QList<Entry> exif_;
  std::optional<quint32> exifOffset_;
};

// The length counts its own two bytes but not the marker: a 14-byte payload gives 00 10. It is
// big-endian whatever the order inside the TIFF block.
QByteArray segment(quint8 marker, const QByteArray& payload) {
  const int length = int(payload.size()) + 2;
  return QByteArray("\xff") + char(marker) + char(length >> 8) + char(length & 0xff) + payload;
}
// The size is passed because the literal contains zeros. Offsets in the TIFF block count from
// after these six bytes.
QByteArray exifSegment(const QByteArray& tiff) { return segment(0xe1, QByteArray("Exif\0\0", 6) + tiff); }
QByteArray jpeg(const QList<QByteArray>& segments) {
  QByteArray out("\xff\xd8");
  for (const QByteArray& s : segments) out += s;
  return out + "\xff\xda" + QByteArray(20, '\x55') + "\xff\xd9";
}
QByteArray jfif() { return segment(0xe0, QByteArray("JFIF\0\1\1\0\0\1\0\1\0\0", 14)); }
// XMP shares the marker 0xe1 with Exif, so only the text at the start of the payload tells them
// apart.
QByteArray xmp() { return segment(0xe1, QByteArray("http://ns.adobe.com/xap/1.0/\0<x:xmpmeta/>", 41)); }

Tiff camera(bool le = true) {
  Tiff t(le);
  t.text(kMake, "Maker").text(kModel, "Phone 9").rational(kFocal, 42, 10).shortValue(kFocal35, 26);
  return t;
}

TEST(ExifReader, FindsTheFirstExifSegmentOrNothing) {
  const ExifInfo facts{"Maker", "Phone 9", 4.2, 26};
  struct Case {
    const char* name;
    QByteArray file;
    std::optional<ExifInfo> expected;
  };
  // The bad first header shows that the scan stops at the first Exif segment even when a good one
  // follows. In the file cut to 40 bytes, 12 bytes precede the TIFF block, leaving 28 of its 102,
  // while the segment length still claims them all.
  const Case cases[] = {
      {"three bytes", QByteArray("\xff\xd8\xff"), std::nullopt},
      {"a PNG", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) + QByteArray(40, '\0'), std::nullopt},
      {"no APP1", jpeg({jfif()}), std::nullopt},
      {"Exif alone", jpeg({exifSegment(camera().bytes())}), facts},
      {"JFIF first", jpeg({jfif(), exifSegment(camera().bytes())}), facts},
      {"XMP before Exif", jpeg({xmp(), exifSegment(camera().bytes())}), facts},
      {"a bad first Exif header",
       jpeg({exifSegment(QByteArray("XX*\0\10\0\0\0", 8) + QByteArray(8, '\0')), exifSegment(camera().bytes())}),
       std::nullopt},
      {"Exif after the image data", QByteArray("\xff\xd8\xff\xda\0\2", 6) + exifSegment(camera().bytes()),
       std::nullopt},
      {"a segment past the end", jpeg({exifSegment(camera().bytes())}).left(40), std::nullopt},
      {"fill bytes before a marker", QByteArray("\xff\xd8\0\xff", 4) + exifSegment(camera().bytes()), std::nullopt},
      {"a length below 2", QByteArray("\xff\xd8\xff\xe1\0\1", 6) + QByteArray(30, '\0'), std::nullopt},
      {"big-endian", jpeg({exifSegment(camera(false).bytes())}), facts},
  };
  for (const Case& c : cases) EXPECT_EQ(readExif(c.file), c.expected) << c.name;
}

TEST(ExifReader, ReadsEachValueFieldForm) {
  const auto read = [](const Tiff& t) { return readExif(jpeg({exifSegment(t.bytes())})); };
  struct Case {
    const char* name;
    Tiff tiff;
    std::optional<ExifInfo> expected;
  };
  // Where a value must be refused, a Model "N" usually stands beside it: the result then shows
  // that just this field is missing and not that the whole block was rejected. With no usable
  // field left, the result is nullopt.
  const Case cases[] = {
      {"big-endian SHORT from the high half", Tiff(false).shortValue(kFocal35, 28), ExifInfo{{}, {}, {}, 28}},
      {"little-endian SHORT from the low half", Tiff(true).shortValue(kFocal35, 28), ExifInfo{{}, {}, {}, 28}},
      {"LONG focal35 whole", Tiff(false).rawExif(kFocal35, 4, 1, 70000), ExifInfo{{}, {}, {}, 70000}},
      {"focal35 0", Tiff().text(kModel, "N").shortValue(kFocal35, 0), ExifInfo{{}, "N", {}, {}}},
      {"focal35 count 0", Tiff().text(kModel, "N").rawExif(kFocal35, 3, 0, 26), ExifInfo{{}, "N", {}, {}}},
      {"Make count 4 inline", Tiff().text(kMake, "ABC"), ExifInfo{"ABC", {}, {}, {}}},
      {"Make count 5 at an offset", Tiff().text(kMake, "ABCD"), ExifInfo{"ABCD", {}, {}, {}}},
      {"text cut at its zero and trimmed", Tiff().text(kMake, QByteArray("  Ab\0cd", 7)), ExifInfo{"Ab", {}, {}, {}}},
      {"Latin-1 text", Tiff().text(kModel, "Z\xe9ta"), ExifInfo{{}, QString::fromLatin1("Z\xe9ta"), {}, {}}},
      {"model repeating the make", Tiff().text(kMake, "ABC").text(kModel, "ABC 100"), ExifInfo{{}, "ABC 100", {}, {}}},
      {"prefix test is case-sensitive", Tiff().text(kMake, "ABC").text(kModel, "abc 100"),
       ExifInfo{"ABC", "abc 100", {}, {}}},
      {"FocalLength 0/0", Tiff().text(kModel, "N").rational(kFocal, 0, 0), ExifInfo{{}, "N", {}, {}}},
      {"FocalLength 0/1", Tiff().text(kModel, "N").rational(kFocal, 0, 1), ExifInfo{{}, "N", {}, {}}},
      {"a signed rational refused", Tiff().text(kModel, "N").rawExif(kFocal, 10, 1, 0), ExifInfo{{}, "N", {}, {}}},
      {"an Exif pointer outside the block", Tiff().text(kMake, "M").text(kModel, "N").exifAt(100000),
       ExifInfo{"M", "N", {}, {}}},
      {"only an empty Model", Tiff().text(kModel, ""), std::nullopt},
      {"a Make of the wrong type", Tiff().raw0(kMake, 4, 1, 0x41424300), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(read(c.tiff), c.expected) << c.name;
}

TEST(ExifReader, ReadsAtMost512EntriesOfAnIfd) {
  // An IFD claiming 65535 entries, 600 of them present, each with its own tag.
  const Tiff t;
  QByteArray block = QByteArray("II") + t.u16(42) + t.u32(8) + t.u16(65535);
  // Tags run from 1000, so the 512th entry has tag 1511 and the first one beyond the limit 1512.
  for (int i = 0; i < 600; ++i) block += t.u16(quint16(1000 + i)) + t.u16(4) + t.u32(1) + t.u32(quint32(i));
  const auto* d = reinterpret_cast<const unsigned char*>(block.constData());
  const exif_detail::Ifd ifd = exif_detail::_readIfd(Block{d, block.size(), true}, 8);
  EXPECT_EQ(ifd.size(), 512);
  EXPECT_TRUE(ifd.contains(1511));
  EXPECT_FALSE(ifd.contains(1512));
  // A truncated IFD keeps the entries that lie wholly inside the block.
  EXPECT_EQ(exif_detail::_readIfd(Block{d, 8 + 2 + 12 * 3 + 5, true}, 8).size(), 3);
}

TEST(ExifReader, CountsAndOffsetsNearTwoToThe32ReadNothingOutside) {
  // Sums of these with a position wrap in 32 bits: each must be seen as outside the block.
  for (const quint32 huge : {0xffffffffu, 0xfffffffeu, 0xfffffff8u, 0xfffffff4u, 0x80000000u}) {
    Tiff t;
    // The make has a huge count at a valid offset, the focal length a huge offset. In 32 bits
    // 0xfffffff8 + 8 would wrap to 0 and look inside. The inline 35 must still be read.
    t.text(kModel, "N").raw0(kMake, 2, huge, 8).rawExif(kFocal, 5, 1, huge).rawExif(kFocal35, 4, 1, 35);
    EXPECT_EQ(readExif(jpeg({exifSegment(t.bytes())})), (ExifInfo{{}, "N", {}, 35})) << huge;
    Tiff textAt;
    textAt.text(kModel, "N").raw0(kMake, 2, 16, huge);
    EXPECT_EQ(readExif(jpeg({exifSegment(textAt.bytes())})), (ExifInfo{{}, "N", {}, {}})) << huge;
    Tiff pointer;
    // Without Exif entries the pointer is still written, since exifAt() alone is enough for it.
    pointer.text(kModel, "N").exifAt(huge);
    EXPECT_EQ(readExif(jpeg({exifSegment(pointer.bytes())})), (ExifInfo{{}, "N", {}, {}})) << huge;
    // IFD0 itself far away.
    const QByteArray far = QByteArray("II") + t.u16(42) + t.u32(huge) + QByteArray(8, '\0');
    EXPECT_EQ(readExif(jpeg({exifSegment(far)})), std::nullopt) << huge;
  }
}

TEST(ExifReader, MutatedHeadersNeverGiveEmptyOrNonPositiveFacts) {
  const QByteArray good = jpeg({jfif(), exifSegment(camera().text(0x8298, "Someone, 2026").bytes())});
  // The fixed seed repeats the same mutations on each run, so a failing round can be reproduced.
  QRandomGenerator random(20261217);
  int read = 0;
  for (int round = 0; round < 4000; ++round) {
    QByteArray file = good;
    const int flips = 1 + int(random.bounded(8));
    for (int i = 0; i < flips; ++i) {
      const int at = int(random.bounded(int(file.size())));
      // Mostly bytes of the headers, sometimes the 0xff and length bytes that steer the scan.
      file[at] = random.bounded(4) == 0 ? char(0xff) : char(random.bounded(256));
    }
    // About one file in five is also cut, to anything from 0 bytes to one less than its size.
    if (random.bounded(5) == 0) file.truncate(int(random.bounded(int(file.size()))));
    const std::optional<ExifInfo> info = readExif(file);
    // Refusing a damaged file is a valid outcome; only facts that are returned get checked.
    if (!info) continue;
    ++read;
    EXPECT_TRUE(info->make || info->model || info->focalMm || info->focal35);
    if (info->make) {
      EXPECT_FALSE(info->make->isEmpty());
    }
    if (info->model) {
      EXPECT_FALSE(info->model->isEmpty());
    }
    if (info->focalMm) {
      EXPECT_GT(*info->focalMm, 0);
    }
    if (info->focal35) {
      EXPECT_GE(*info->focal35, 1);
    }
  }
  // The mutations leave many files readable: the checks above saw real results.
  EXPECT_GT(read, 100);
}

TEST(ExifReader, DescribesTheCameraAndTheLens) {
  struct Case {
    ExifInfo info;
    const char* text;
  };
  // A missing part leaves no gap: without a focal length the equivalent keeps its brackets, and
  // 4.27 is rounded to one decimal, 4.3.
  const Case cases[] = {
      {{"M", "N", 4.2, 26}, "M N · 4.2 mm (26 mm equiv.)"},
      {{{}, "N", {}, 26}, "N · (26 mm equiv.)"},
      {{{}, {}, 24, {}}, "24 mm"},
      {{"M", {}, {}, {}}, "M"},
      {{{}, {}, 4.27, 28}, "4.3 mm (28 mm equiv.)"},
      {{}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(c.info.describe("equiv."), QString::fromUtf8(c.text)) << c.text;
  EXPECT_EQ(ExifInfo::_fmt(26), "26");
  EXPECT_EQ(ExifInfo::_fmt(4.2), "4.2");
}

}  // namespace
}  // namespace dorv::generator
