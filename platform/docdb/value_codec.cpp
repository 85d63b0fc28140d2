/*
 * Turns document fields into two byte formats. The storage format writes a tag and payload per
 * value, with byte lengths on strings and containers, so Reader can rebuild a whole map or jump
 * over values to reach one field. The index format gives up readability for order: comparing two
 * keys as unsigned bytes gives the same result as compareValues() on their values. fieldIndexKey()
 * links the two, building a key from a stored blob and copying text bytes straight across where it
 * can. The rest measures documents and enforces limits on nesting, field names and size before
 * they are stored.
 */
#include "platform/docdb/value_codec.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <map>

#include "platform/docdb/error.h"

namespace dorv::platform::docdb {

namespace {

// Storage tags.
enum : char {
  // These numbers are written into blobs, so changing or reordering them would make existing data
  // decode as the wrong type.
  kNull = 0,
  kFalse,
  kTrue,
  kInt,
  kDouble,
  kTime,
  kString,
  kBytes,
  kRef,
  kGeo,
  kArray,
  kMap,
};

// The growing output of the encoder: appends are inline and the buffer is handed over without a
// copy. (QByteArray's own append is a library call per byte or field.)
class EncodeBuffer {
 public:
  EncodeBuffer() {
    // resize() gives real, writable bytes, and size_ tracks how many are in use. ptr_ and
    // capacity_ mirror bytes_, so whatever resizes bytes_ must refresh them.
    bytes_.resize(256);
    ptr_ = bytes_.data();
    capacity_ = bytes_.size();
  }
  qsizetype size() const { return size_; }
  char* data() { return ptr_; }
  void append(char c) {
    reserveMore(1);
    ptr_[size_++] = c;
  }
  void append(const char* p, qsizetype n) {
    reserveMore(n);
    std::memcpy(ptr_ + size_, p, size_t(n));
    size_ += n;
  }
  void append(const QByteArray& b) { append(b.constData(), b.size()); }
  // The added bytes are not set to anything, so the caller must fill them.
  void resize(qsizetype n) {
    reserveMore(n - size_);
    size_ = n;
  }
  // Drops the unused tail and moves the array out. The buffer is spent afterwards, since ptr_ and
  // capacity_ no longer describe bytes_.
  QByteArray take() {
    bytes_.truncate(size_);
    return std::move(bytes_);
  }

 private:
  void reserveMore(qsizetype n) {
    if (size_ + n > capacity_) grow(size_ + n);
  }
  void grow(qsizetype needed) {
    // At least doubling keeps the total copying proportional to the output. Needing 300 bytes with
    // a capacity of 256 grows to 512. The storage may move, so pointers from data() do not survive
    // an append.
    bytes_.resize(std::max(needed, capacity_ * 2));
    ptr_ = bytes_.data();
    capacity_ = bytes_.size();
  }
  QByteArray bytes_;
  char* ptr_ = nullptr;
  qsizetype size_ = 0;
  qsizetype capacity_ = 0;
};

// Copies the number in the machine's own byte order, which Reader::u32() mirrors. Index keys need
// a fixed order and use putBigEndian() instead.
template <typename Out>
void putU32(Out& out, quint32 v) {
  char b[4];
  std::memcpy(b, &v, 4);
  out.append(b, 4);
}
template <typename Out>
void put64(Out& out, quint64 v) {
  char b[8];
  std::memcpy(b, &v, 8);
  out.append(b, 8);
}
template <typename Out>
void putBlob(Out& out, const QByteArray& bytes) {
  putU32(out, quint32(bytes.size()));
  out.append(bytes);
}

bool isAscii(QStringView text) {
  for (QChar c : text)
    if (c.unicode() >= 0x80) return false;
  return true;
}

// Field names and most strings are ASCII: their UTF-8 is their bytes, without a temporary buffer.
template <typename Out>
void appendUtf8(Out& out, QStringView text) {
  if (!isAscii(text)) {
    out.append(text.toUtf8());
    return;
  }
  const qsizetype at = out.size();
  out.resize(at + text.size());
  // Taken after resize(), which may have moved the buffer.
  char* p = out.data() + at;
  for (QChar c : text) *p++ = char(c.unicode());
}

qsizetype utf8Size(QStringView text) { return isAscii(text) ? text.size() : text.toUtf8().size(); }

// The encoded length is unknown until the text is written, so four bytes are held back and patched
// afterwards. The position is kept as an offset because the buffer may move meanwhile. "id"
// becomes a length of 2 followed by 69 64.
void putUtf8(EncodeBuffer& out, QStringView text) {
  const qsizetype lengthAt = out.size();
  putU32(out, 0);
  appendUtf8(out, text);
  const quint32 length = quint32(out.size() - lengthAt - 4);
  std::memcpy(out.data() + lengthAt, &length, 4);
}

void encodeValue(EncodeBuffer& out, const Value& value);

// Layout: tag, byte length, entry count, then key and value pairs in QMap order. mapBody()
// benefits from that order when it appends at the end.
void encodeMapBody(EncodeBuffer& out, const Map& map) {
  out.append(kMap);
  const qsizetype lengthAt = out.size();
  putU32(out, 0);
  putU32(out, quint32(map.size()));
  for (auto it = map.begin(); it != map.end(); ++it) {
    putUtf8(out, it.key());
    encodeValue(out, it.value());
  }
  // The length covers the count and the entries but not itself, so skipValue() can jump from just
  // after it. For {"a": true} it is 4 + 5 + 1 = 10.
  const quint32 length = quint32(out.size() - lengthAt - 4);
  std::memcpy(out.data() + lengthAt, &length, 4);
}

void encodeValue(EncodeBuffer& out, const Value& value) {
  switch (value.type()) {
    case ValueType::Null:
      out.append(kNull);
      break;
    case ValueType::Boolean:
      out.append(value.toBool() ? kTrue : kFalse);
      break;
    case ValueType::Integer:
      out.append(kInt);
      put64(out, quint64(value.toInt()));
      break;
    case ValueType::Double:
      out.append(kDouble);
      // The bits are stored as they are, so NaN and -0.0 come back unchanged.
      put64(out, std::bit_cast<quint64>(value.toDouble()));
      break;
    case ValueType::Timestamp:
      out.append(kTime);
      put64(out, quint64(value.toTimestamp().micros));
      break;
    case ValueType::String:
      out.append(kString);
      putUtf8(out, value.toString());
      break;
    case ValueType::Bytes:
      out.append(kBytes);
      putBlob(out, value.toBytes());
      break;
    case ValueType::Reference:
      out.append(kRef);
      putBlob(out, value.toReference().path.toUtf8());
      break;
    case ValueType::GeoPoint:
      out.append(kGeo);
      put64(out, std::bit_cast<quint64>(value.toGeoPoint().latitude));
      put64(out, std::bit_cast<quint64>(value.toGeoPoint().longitude));
      break;
    case ValueType::Array: {
      out.append(kArray);
      // Same scheme as a map: the length is patched in once the elements are written, and it
      // includes the count.
      const qsizetype lengthAt = out.size();
      putU32(out, 0);
      putU32(out, quint32(value.toArray().size()));
      for (const Value& v : value.toArray()) encodeValue(out, v);
      const quint32 length = quint32(out.size() - lengthAt - 4);
      std::memcpy(out.data() + lengthAt, &length, 4);
      break;
    }
    case ValueType::Map:
      encodeMapBody(out, value.toMap());
      break;
    case ValueType::Transform:
      // A transform is an instruction for a write and has no storage tag, so encoding stops here,
      // even for one nested in an array or map.
      throwError(ErrorCode::InvalidArgument, QStringLiteral("A field transform cannot be stored as a value"));
  }
}

// What the decoded form of a value takes, roughly: the value itself, a map entry's node and key,
// a text's UTF-16 copy. Only an estimate, to keep a peer's blob from growing without bound.
constexpr qint64 kValueCost = qint64(sizeof(Value));
constexpr qint64 kEntryCost = qint64(sizeof(Value) + sizeof(QString)) + 48;
constexpr qint64 kBufferCost = 32;

// A cursor over a storage blob it does not own; the bytes must outlive it. Reads check the
// remaining size first, so a truncated blob ends in damaged() and not in a read past the end.
// Without a name cache, keys are decoded afresh, and a negative budget means no limit.
class Reader {
 public:
  Reader(const char* data, qsizetype size, FieldNameCache* names = nullptr, qint64 budget = -1)
      : p_(data), end_(data + size), names_(names), budget_(budget) {}

  [[noreturn]] static void damaged() {
    throwError(ErrorCode::FailedPrecondition, QStringLiteral("Damaged document data in the store"));
  }
  void need(qsizetype n) const {
    if (end_ - p_ < n) damaged();
  }
  char tag() {
    need(1);
    return *p_++;
  }
  quint32 u32() {
    need(4);
    quint32 v;
    // memcpy because the number can start at any offset, and reading it through a cast pointer
    // would need alignment.
    std::memcpy(&v, p_, 4);
    p_ += 4;
    return v;
  }
  quint64 u64() {
    need(8);
    quint64 v;
    std::memcpy(&v, p_, 8);
    p_ += 8;
    return v;
  }
  // The raw bytes of a length-prefixed key, without copying.
  std::pair<const char*, quint32> rawBlob() {
    const quint32 n = u32();
    need(qsizetype(n));
    const char* start = p_;
    p_ += n;
    return {start, n};
  }
  void skip(qsizetype n) {
    need(n);
    p_ += n;
  }

  // Counts `cost` bytes against the budget, if there is one.
  void spend(qint64 cost) {
    if (budget_ < 0) return;
    // Spending down to exactly 0 is still allowed; the first cost that takes the budget below 0
    // throws. Callers spend before they allocate, so the refusal comes before the memory is taken.
    budget_ -= cost;
    if (budget_ < 0)
      throwError(ErrorCode::InvalidArgument, QStringLiteral("The data would take more memory than its size allows"));
  }

  Value value() {
    const char t = tag();
    switch (t) {
      case kNull:
        return Value();
      case kFalse:
        return Value(false);
      case kTrue:
        return Value(true);
      case kInt:
        return Value(qint64(u64()));
      case kDouble:
        return Value(std::bit_cast<double>(u64()));
      case kTime:
        return Value(Timestamp{qint64(u64())});
      case kString: {
        auto [data, n] = rawBlob();
        // A UTF-8 byte yields at most one UTF-16 unit of two bytes, so 2 * n covers the text. A
        // 5-byte string costs 32 + 10 = 42.
        spend(kBufferCost + 2 * qint64(n));
        return Value(QString::fromUtf8(data, qsizetype(n)));
      }
      case kBytes: {
        auto [data, n] = rawBlob();
        spend(kBufferCost + qint64(n));
        return Value(QByteArray(data, qsizetype(n)));
      }
      case kRef: {
        auto [data, n] = rawBlob();
        spend(kBufferCost + 2 * qint64(n));
        return Value::reference(QString::fromUtf8(data, qsizetype(n)));
      }
      case kGeo: {
        // Read into a variable first because the order in which function arguments are evaluated
        // is not fixed, and latitude was written first.
        const double lat = std::bit_cast<double>(u64());
        return Value::geoPoint(lat, std::bit_cast<double>(u64()));
      }
      case kArray: {
        const Nested level(*this);
        // The byte length only serves skipping; decoding goes by the count.
        u32();
        const quint32 count = u32();
        Array a;
        // Each element takes at least one byte: no more room than the bytes left can fill.
        const qsizetype reserved = qsizetype(std::min<qint64>({qint64(count), qint64(1) << 16, qint64(end_ - p_)}));
        // The reserved room is paid for up front and elements beyond it one at a time. A count of
        // 70000 with enough bytes left pays for 65536 here and for the other 4464 in the loop. A
        // false count of 4 billion with 10 bytes left reserves just 10, and the loop then fails
        // when the bytes run out.
        spend(reserved * kValueCost);
        a.reserve(reserved);
        for (quint32 i = 0; i < count; ++i) {
          if (qsizetype(i) >= reserved) spend(kValueCost);
          a.append(value());
        }
        return Value(std::move(a));
      }
      case kMap:
        return Value(mapBody());
      default:
        damaged();
    }
  }

  // Expects the map's tag to have been read already, as value() and decodeFields() do.
  Map mapBody() {
    const Nested level(*this);
    u32();
    const quint32 count = u32();
    // Built as the standard map that QMap wraps, then handed over whole: QMap's own insert checks
    // sharing and walks to the hint on every call.
    std::map<QString, Value> m;
    for (quint32 i = 0; i < count; ++i) {
      auto [k, n] = rawBlob();
      // With a name cache the key's text is not charged, since a repeated name shares one string.
      // The entry itself is charged either way.
      spend(kEntryCost + (names_ ? 0 : kBufferCost + 2 * qint64(n)));
      QString key = names_ ? names_->name(k, qsizetype(n)) : QString::fromUtf8(k, qsizetype(n));
      // Keys were written in map order, so each one goes at the end.
      m.emplace_hint(m.end(), std::move(key), value());
    }
    return Map(std::move(m));
  }

  // Moves past one value without building it. Arrays and maps are a single jump over their stored
  // length, so the cost does not depend on what they contain and there is no recursion.
  void skipValue() {
    const char t = tag();
    switch (t) {
      case kNull:
      case kFalse:
      case kTrue:
        return;
      case kInt:
      case kDouble:
      case kTime:
        skip(8);
        return;
      case kString:
      case kBytes:
      case kRef:
        skip(qsizetype(u32()));
        return;
      case kGeo:
        skip(16);
        return;
      case kArray:
      case kMap:
        skip(qsizetype(u32()));
        return;
      default:
        damaged();
    }
  }

  bool findInMap(const QByteArray& key) { return findInMap(key.constData(), key.size()); }
  // Positions the reader at the value of `key` in the map that starts here; false when absent.
  bool findInMap(const char* key, qsizetype keySize) {
    // The tag is consumed even when this is not a map, and a failed search leaves the reader
    // further on. Callers give up on false and do not read on from there.
    if (tag() != kMap) return false;
    // The reader stays inside the map: what it decodes next is one level deeper.
    ++depth_;
    u32();
    const quint32 count = u32();
    for (quint32 i = 0; i < count; ++i) {
      auto [k, n] = rawBlob();
      // Compares raw UTF-8, so no key is decoded. On a match the reader stands just before the
      // value's tag, which is where value(), skipValue() or a further findInMap() must start.
      if (qsizetype(n) == keySize && std::memcmp(k, key, n) == 0) return true;
      skipValue();
    }
    return false;
  }

  bool atEnd() const { return p_ == end_; }
  const char* position() const { return p_; }
  // Restores the position only; depth and budget stay as they are.
  void rewind(const char* to) { p_ = to; }

 private:
  // One level of array or map being decoded. Decoding recurses once per level, so a blob nested
  // deeper than any stored value can be is damaged, and is refused before it exhausts the stack.
  class Nested {
   public:
    // Counts the level in and the destructor counts it out, so siblings don't add up and only true
    // nesting reaches the limit. Levels entered through findInMap() count as well.
    explicit Nested(Reader& r) : r_(r) {
      if (++r_.depth_ > kMaxDecodeDepth) damaged();
    }
    ~Nested() { --r_.depth_; }
    Nested(const Nested&) = delete;
    Nested& operator=(const Nested&) = delete;

   private:
    Reader& r_;
  };

  const char* p_;
  const char* end_;
  FieldNameCache* names_;
  qint64 budget_;
  int depth_ = 0;
};

// Index keys.
constexpr char kKeyEnd = 0x00;
// The tags rise in the order of typeOrder(), with NaN just below the other numbers. kKeyEnd is
// lower than any tag, so an array that ends sorts before one that continues. Keys must be compared
// as unsigned bytes, or the tags from 80 up would sort first.
constexpr char kKeyNull = 0x10;
constexpr char kKeyBool = 0x20;
constexpr char kKeyNaN = 0x30;
constexpr char kKeyNumber = 0x31;
constexpr char kKeyTime = 0x40;
constexpr char kKeyString = 0x50;
constexpr char kKeyBytes = 0x60;
constexpr char kKeyRef = 0x70;
constexpr char kKeyGeo = char(0x80);
constexpr char kKeyArray = char(0x90);
constexpr char kKeyMap = char(0xA0);
constexpr char kKeyAfterMap = char(0xB0);

// Most significant byte first, so byte order equals numeric order. 258 ends in 01 02 and sorts
// after 255, which ends in 00 FF.
void putBigEndian(QByteArray& out, quint64 v) {
  char b[8];
  for (int i = 7; i >= 0; --i) {
    b[i] = char(v & 0xFF);
    v >>= 8;
  }
  out.append(b, 8);
}

void putOrderedDouble(QByteArray& out, double d) {
  if (d == 0) d = 0;  // -0.0 equals 0.0
  quint64 bits = std::bit_cast<quint64>(d);
  // Setting the sign bit lifts positives above negatives, and inverting negatives reverses them so
  // that larger magnitudes sort lower. -2.0 becomes 3FFF..., -1.0 becomes 400F... and 1.0 becomes
  // BFF0....
  bits = (bits & (quint64(1) << 63)) ? ~bits : (bits | (quint64(1) << 63));
  putBigEndian(out, bits);
}

void putOrderedInt(QByteArray& out, qint64 v) { putBigEndian(out, quint64(v) ^ (quint64(1) << 63)); }

// A zero byte is written as 00 FF and the end as 00 01, so the end can't be confused with content
// and a prefix sorts first. "a" gives 61 00 01, "a" plus a zero byte gives 61 00 FF 00 01, and
// "ab" gives 61 62 00 01, in that order.
void putEscaped(QByteArray& out, const char* data, qsizetype n) {
  // Zero bytes are rare: the runs between them go in whole.
  const char* p = data;
  const char* end = data + n;
  while (const char* zero = static_cast<const char*>(std::memchr(p, 0, size_t(end - p)))) {
    out.append(p, zero - p + 1);
    out.append(char(0xFF));
    p = zero + 1;
  }
  out.append(p, end - p);
  static constexpr char kTerminator[2] = {0, 1};
  out.append(kTerminator, 2);
}

void putEscaped(QByteArray& out, const QByteArray& bytes) { putEscaped(out, bytes.constData(), bytes.size()); }

void putPath(QByteArray& out, const QString& path) {
  QByteArray utf8;
  appendUtf8(utf8, path);
  const char* p = utf8.constData();
  const char* end = p + utf8.size();
  // The test is <= so that an empty last segment, or an empty path, still writes its terminator.
  // After the last segment p is end + 1 and the loop stops.
  while (p <= end) {
    const char* slash = static_cast<const char*>(std::memchr(p, '/', size_t(end - p)));
    const char* segmentEnd = slash ? slash : end;
    putEscaped(out, p, segmentEnd - p);
    p = segmentEnd + 1;
  }
  // 00 00 sorts below the 00 01 and 00 FF with which a further segment might begin, so a path
  // precedes those that extend it. "a" is 61 00 01 00 00 and "a/b" is 61 00 01 62 00 01 00 00.
  out.append(char(0));
  out.append(char(0));
}

char keyTag(const Value& value) {
  switch (value.type()) {
    case ValueType::Null:
      return kKeyNull;
    case ValueType::Boolean:
      return kKeyBool;
    case ValueType::Integer:
      return kKeyNumber;
    case ValueType::Double:
      return value.isNaN() ? kKeyNaN : kKeyNumber;
    case ValueType::Timestamp:
      return kKeyTime;
    case ValueType::String:
      return kKeyString;
    case ValueType::Bytes:
      return kKeyBytes;
    case ValueType::Reference:
      return kKeyRef;
    case ValueType::GeoPoint:
      return kKeyGeo;
    case ValueType::Array:
      return kKeyArray;
    case ValueType::Map:
      return kKeyMap;
    case ValueType::Transform:
      break;
  }
  throwError(ErrorCode::InvalidArgument, QStringLiteral("A field transform has no order"));
}

// Counts a value's size for the document limit, which is not its encoded length: tags, length
// prefixes and counts are left out. Text counts its UTF-8 bytes plus one, so the map {"ab": 5} is
// 3 + 8 = 11.
qint64 valueSize(const Value& value) {
  switch (value.type()) {
    case ValueType::Null:
    case ValueType::Boolean:
      return 1;
    case ValueType::Integer:
    case ValueType::Double:
    case ValueType::Timestamp:
      return 8;
    case ValueType::GeoPoint:
      return 16;
    case ValueType::String:
      return utf8Size(value.toString()) + 1;
    case ValueType::Bytes:
      return value.toBytes().size();
    case ValueType::Reference: {
      // For the path "a/b" this comes to 16 + 3 + 1 = 20.
      qint64 n = 16;
      // Each segment and its terminator: the path's bytes with each '/' standing for one terminator.
      return n + utf8Size(value.toReference().path) + 1;
    }
    case ValueType::Array: {
      qint64 n = 0;
      for (const Value& v : value.toArray()) n += valueSize(v);
      return n;
    }
    case ValueType::Map: {
      qint64 n = 0;
      const Map& m = value.toMap();
      for (auto it = m.begin(); it != m.end(); ++it) n += utf8Size(it.key()) + 1 + valueSize(it.value());
      return n;
    }
    case ValueType::Transform:
      return 8;
  }
  return 0;
}

// depth is the number of levels already around the value. Only an array directly inside an array
// is refused; a map between them resets insideArray. Since the depth is tested before descending,
// the recursion is bounded by kMaxDepth.
void checkNesting(const Value& value, int depth, bool insideArray) {
  if (value.type() == ValueType::Array) {
    if (insideArray) throwError(ErrorCode::InvalidArgument, QStringLiteral("Arrays cannot directly contain arrays"));
    if (depth + 1 > kMaxDepth)
      throwError(ErrorCode::InvalidArgument, QStringLiteral("Value nested more than %1 levels deep").arg(kMaxDepth));
    for (const Value& v : value.toArray()) checkNesting(v, depth + 1, true);
  } else if (value.type() == ValueType::Map) {
    if (depth + 1 > kMaxDepth)
      throwError(ErrorCode::InvalidArgument, QStringLiteral("Value nested more than %1 levels deep").arg(kMaxDepth));
    const Map& m = value.toMap();
    for (auto it = m.begin(); it != m.end(); ++it) {
      if (it.key().isEmpty()) throwError(ErrorCode::InvalidArgument, QStringLiteral("Empty field name"));
      checkNesting(it.value(), depth + 1, false);
    }
  } else if (value.type() == ValueType::Transform) {
    throwError(ErrorCode::InvalidArgument, QStringLiteral("A field transform cannot be stored as a value"));
  }
}

}  // namespace

QByteArray encodeFields(const Map& fields) {
  EncodeBuffer out;
  encodeMapBody(out, fields);
  return out.take();
}

Map decodeFields(const QByteArray& blob) {
  Reader r(blob.constData(), blob.size());
  if (r.tag() != kMap) Reader::damaged();
  return r.mapBody();
}

// Looks the name up by its raw bytes, so a hit needs no decoding. Once the cache is full, new
// names replace old entries in turn. The result is returned by value and stays good after its
// entry is replaced.
QString FieldNameCache::name(const char* utf8, qsizetype size) {
  for (const Entry& e : entries_)
    if (e.utf8.size() == size && std::memcmp(e.utf8.constData(), utf8, size_t(size)) == 0) return e.name;
  QString name = QString::fromUtf8(utf8, size);
  Entry entry{QByteArray(utf8, size), name};
  if (entries_.size() < kEntries) {
    entries_.push_back(std::move(entry));
  } else {
    entries_[next_++ % kEntries] = std::move(entry);
  }
  return name;
}

Map decodeFields(const char* blob, qsizetype size, FieldNameCache* names) {
  Reader r(blob, size, names);
  if (r.tag() != kMap) Reader::damaged();
  return r.mapBody();
}

// For blobs whose decoded size must be bounded: the budget caps the estimated memory, and decoding
// throws once it is exceeded.
Map decodeFields(const QByteArray& blob, qint64 budget, FieldNameCache* names) {
  Reader r(blob.constData(), blob.size(), names, budget);
  if (r.tag() != kMap) Reader::damaged();
  return r.mapBody();
}

// Grows with the blob's size up to a fixed cap. The constant 64 KiB lets a very small blob decode
// despite the per-entry costs.
qint64 peerDecodeBudget(qint64 size) {
  return std::min(kMaxDecodeAllocation, kDecodeAllocationPerByte * size + 64 * 1024);
}

// Builds the index key of one field from a stored blob. It returns false with an empty key when
// the field is absent or a step of the path is not a map; a stored null does get a key.
bool fieldIndexKey(const char* blob, qsizetype size, const char* canonicalPath, qsizetype pathSize, QByteArray& key) {
  key.clear();
  // A backtick marks a quoted segment, which may contain dots, so cutting at '.' would be wrong.
  // Such paths are parsed in full and take the slower decode.
  if (std::memchr(canonicalPath, '`', size_t(pathSize))) {
    const FieldPath path = FieldPath::fromCanonical(QString::fromUtf8(canonicalPath, pathSize));
    const std::optional<Value> v = decodeField(blob, size, path);
    if (!v) return false;
    appendIndexKey(key, *v);
    return true;
  }
  Reader r(blob, size);
  const char* segment = canonicalPath;
  const char* end = canonicalPath + pathSize;
  // Each found segment leaves the reader at its value, where the next search expects a map. "a.b"
  // looks up a, then b inside it.
  while (segment <= end) {
    const char* dot = static_cast<const char*>(std::memchr(segment, '.', size_t(end - segment)));
    const char* segmentEnd = dot ? dot : end;
    if (!r.findInMap(segment, segmentEnd - segment)) return false;
    segment = segmentEnd + 1;
  }
  // Strings, bytes and references go from their stored UTF-8 straight to the key.
  const char* at = r.position();
  const char t = r.tag();
  // Must produce the same bytes as appendIndexKey() does for these types, or lookups would miss
  // entries depending on which function built the key.
  if (t == kString || t == kBytes) {
    auto [data, n] = r.rawBlob();
    key.append(t == kString ? kKeyString : kKeyBytes);
    putEscaped(key, data, qsizetype(n));
    return true;
  }
  if (t == kRef) {
    auto [data, n] = r.rawBlob();
    key.append(kKeyRef);
    const char* p = data;
    const char* e = data + n;
    // Repeats the segment loop of putPath() on the stored bytes; a change to the path layout has
    // to be made in both.
    while (p <= e) {
      const char* slash = static_cast<const char*>(std::memchr(p, '/', size_t(e - p)));
      const char* segEnd = slash ? slash : e;
      putEscaped(key, p, segEnd - p);
      p = segEnd + 1;
    }
    key.append(char(0));
    key.append(char(0));
    return true;
  }
  // value() reads the tag itself, so the reader goes back to before it.
  r.rewind(at);
  appendIndexKey(key, r.value());
  return true;
}

// Locates a field's stored bytes without decoding them. Unknown means the path has quoted segments
// and was not searched, which is different from Absent. start and length are set only for Found;
// the span begins with the value's tag and points into the blob.
FieldBytes findFieldBytes(const char* blob, qsizetype size, const char* canonicalPath, qsizetype pathSize,
                          const char** start, qsizetype* length) {
  if (std::memchr(canonicalPath, '`', size_t(pathSize))) return FieldBytes::Unknown;
  Reader r(blob, size);
  const char* segment = canonicalPath;
  const char* end = canonicalPath + pathSize;
  while (segment <= end) {
    const char* dot = static_cast<const char*>(std::memchr(segment, '.', size_t(end - segment)));
    const char* segmentEnd = dot ? dot : end;
    if (!r.findInMap(segment, segmentEnd - segment)) return FieldBytes::Absent;
    segment = segmentEnd + 1;
  }
  *start = r.position();
  r.skipValue();
  *length = r.position() - *start;
  return FieldBytes::Found;
}

// Gives no value when a segment is missing or leads through something other than a map. A field
// stored as null gives a Value that is null.
std::optional<Value> decodeField(const char* blob, qsizetype size, const FieldPath& path) {
  Reader r(blob, size);
  for (const QString& segment : path.segments())
    if (!r.findInMap(segment.toUtf8())) return std::nullopt;
  return r.value();
}

void appendIndexKey(QByteArray& out, const Value& value) {
  // Fetched first because it throws for a transform, before this call has appended anything.
  const char tag = keyTag(value);
  out.append(tag);
  switch (value.type()) {
    case ValueType::Null:
      break;
    case ValueType::Boolean:
      out.append(value.toBool() ? char(1) : char(0));
      break;
    case ValueType::Integer: {
      const qint64 i = value.toInt();
      double d = double(i);
      // An integer near the top of the range rounds up to 2^63, which no longer fits a qint64, so
      // that case subtracts in 128 bits. The largest qint64 gets a distance of -1, while 2^53 + 1
      // rounds to 2^53 and gets +1, placing it just after the double 2^53.
      constexpr double kTwo63 = 9223372036854775808.0;
      // The double nearest the integer, then the integer's exact distance from it, so that
      // integers beyond 2^53 still order exactly and an integral double shares its key.
      __int128 diff = d >= kTwo63 ? (__int128(i) - (__int128(1) << 63)) : (__int128(i) - __int128(qint64(d)));
      putOrderedDouble(out, d);
      putOrderedInt(out, qint64(diff));
      break;
    }
    case ValueType::Double:
      // NaN is just its tag, so NaNs with different bits share one key.
      if (!value.isNaN()) {
        putOrderedDouble(out, value.toDouble());
        // The zero distance keeps the layout of an integer, so 1 and 1.0 have identical keys, as
        // compareValues() requires.
        putOrderedInt(out, 0);
      }
      break;
    case ValueType::Timestamp:
      putOrderedInt(out, value.toTimestamp().micros);
      break;
    case ValueType::String:
      // UTF-8 byte order is code point order, which is what compareStrings() gives.
      putEscaped(out, value.toString().toUtf8());
      break;
    case ValueType::Bytes:
      putEscaped(out, value.toBytes());
      break;
    case ValueType::Reference:
      putPath(out, value.toReference().path);
      break;
    case ValueType::GeoPoint:
      putOrderedDouble(out, value.toGeoPoint().latitude);
      putOrderedDouble(out, value.toGeoPoint().longitude);
      break;
    case ValueType::Array:
      // Elements need no separators because each key marks its own end or has a length fixed by
      // its tag. An array that is a prefix of another meets kKeyEnd where the other has a tag, and
      // so sorts first.
      for (const Value& v : value.toArray()) appendIndexKey(out, v);
      out.append(kKeyEnd);
      break;
    case ValueType::Map: {
      const Map& m = value.toMap();
      QStringList keys = m.keys();
      // The keys go in the order compareValues() walks them; QMap's own order can differ for
      // characters above U+FFFF.
      std::sort(keys.begin(), keys.end(), [](const QString& a, const QString& b) { return compareStrings(a, b) < 0; });
      for (const QString& k : keys) {
        putEscaped(out, k.toUtf8());
        appendIndexKey(out, m.value(k));
      }
      out.append(kKeyEnd);
      break;
    }
    case ValueType::Transform:
      break;
  }
}

QByteArray indexKey(const Value& value) {
  QByteArray out;
  appendIndexKey(out, value);
  return out;
}

// Holds only the path, without the type tag that indexKey() puts before a reference.
QByteArray pathKey(const QString& documentPath) {
  QByteArray out;
  // Each segment gains a two-byte terminator; the path ends with two more.
  out.reserve(documentPath.size() * 2 + 8);
  putPath(out, documentPath);
  return out;
}

// A lone tag is a prefix of that type's keys, so none sorts below it. Numbers start at the NaN
// tag, so a range over numbers includes NaN.
QByteArray typeLowerBound(const Value& value) {
  const char tag = keyTag(value);
  return QByteArray(1, tag == kKeyNumber ? kKeyNaN : tag);
}

// An exclusive end: the tag of the next type up, which is greater than any key of this one. For
// the integer 5 the two bounds are 30 and 40, taking in NaN, integers and doubles. No value uses
// kKeyAfterMap, so it can close the range of maps.
QByteArray typeUpperBound(const Value& value) {
  switch (value.type()) {
    case ValueType::Null:
      return QByteArray(1, kKeyBool);
    case ValueType::Boolean:
      return QByteArray(1, kKeyNaN);
    case ValueType::Integer:
    case ValueType::Double:
      return QByteArray(1, kKeyTime);
    case ValueType::Timestamp:
      return QByteArray(1, kKeyString);
    case ValueType::String:
      return QByteArray(1, kKeyBytes);
    case ValueType::Bytes:
      return QByteArray(1, kKeyRef);
    case ValueType::Reference:
      return QByteArray(1, kKeyGeo);
    case ValueType::GeoPoint:
      return QByteArray(1, kKeyArray);
    case ValueType::Array:
      return QByteArray(1, kKeyMap);
    case ValueType::Map:
    case ValueType::Transform:
      break;
  }
  return QByteArray(1, kKeyAfterMap);
}

// Path "c/d" with {"n": 1} counts 48 + 4 + 2 + 8 = 62.
qint64 documentSize(const QString& path, const Map& fields) {
  qint64 n = 16 + 32;
  n += utf8Size(path) + 1;  // every segment with its terminator ('/' counts as one)
  for (auto it = fields.begin(); it != fields.end(); ++it) n += utf8Size(it.key()) + 1 + valueSize(it.value());
  return n;
}

// Throws InvalidArgument at the first rule broken. Nesting starts at 1 because the document's own
// map is the first level.
void validateDocumentFields(const QString& path, const Map& fields) {
  for (auto it = fields.begin(); it != fields.end(); ++it) {
    if (it.key().isEmpty()) throwError(ErrorCode::InvalidArgument, QStringLiteral("Empty field name"));
    checkNesting(it.value(), 1, false);
  }
  // Measured after the nesting check, which has by then limited how deep valueSize() can recurse.
  if (documentSize(path, fields) > kMaxDocumentSize)
    throwError(ErrorCode::InvalidArgument,
               QStringLiteral("Document \"%1\" exceeds the maximum size of 1,048,576 bytes").arg(path));
}

}  // namespace dorv::platform::docdb
