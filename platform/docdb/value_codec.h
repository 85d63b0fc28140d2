// Binary forms of values: the compact storage form of a document's fields, from which one field can be
// read without decoding the rest, and the order-preserving index key form, whose byte order (memcmp)
// is the database's value order (int 1 and double 1.0 give the same key).
#pragma once

#include <QByteArray>
#include <vector>
#include <optional>

#include "platform/docdb/field_path.h"
#include "platform/docdb/value.h"

namespace dorv::platform::docdb {

QByteArray encodeFields(const Map& fields);
// Throws "failed-precondition" on a damaged blob.
Map decodeFields(const QByteArray& blob);
// Field names seen while decoding, shared so that many documents with the same fields share one copy
// of each name. Belongs to one thread.
class FieldNameCache {
 public:
  QString name(const char* utf8, qsizetype size);

 private:
  // A handful of recent names: documents of one collection repeat the same few.
  static constexpr size_t kEntries = 48;
  struct Entry {
    QByteArray utf8;
    QString name;
  };
  std::vector<Entry> entries_;
  size_t next_ = 0;
};

Map decodeFields(const char* blob, qsizetype size, FieldNameCache* names = nullptr);
// The same for bytes from a peer, whose decoded form must stay within `budget` bytes of memory (a
// blob of one-byte nulls would otherwise grow 32-fold): throws "invalid-argument" when it would
// take more, "failed-precondition" when it is damaged.
Map decodeFields(const QByteArray& blob, qint64 budget, FieldNameCache* names = nullptr);
// The memory a peer's blob of `size` bytes may take once decoded: a few times its size (documents
// of small fields take up to about eight), and never more than kMaxDecodeAllocation.
qint64 peerDecodeBudget(qint64 size);
inline constexpr qint64 kDecodeAllocationPerByte = 16;
inline constexpr qint64 kMaxDecodeAllocation = 256 * 1024 * 1024;
// The index key of the field at a canonical field path inside an encoded document, made from the
// stored bytes without decoding the document; false when the field is absent.
bool fieldIndexKey(const char* blob, qsizetype size, const char* canonicalPath, qsizetype pathSize, QByteArray& key);
// Where the stored bytes of the field at a canonical field path lie inside an encoded document, so
// that two versions of a document can be compared field by field without making keys. Equal bytes
// mean equal index keys. Unknown for a path with quoted segments (compare its keys instead).
enum class FieldBytes { Found, Absent, Unknown };
FieldBytes findFieldBytes(const char* blob, qsizetype size, const char* canonicalPath, qsizetype pathSize,
                          const char** start, qsizetype* length);
// The value at a path inside an encoded document, decoded alone; nothing when absent.
std::optional<Value> decodeField(const char* blob, qsizetype size, const FieldPath& path);

// Order-preserving keys.
QByteArray indexKey(const Value& value);
void appendIndexKey(QByteArray& out, const Value& value);
// A document path as a key ordered segment by segment (as references are).
QByteArray pathKey(const QString& documentPath);
// The smallest key of the value's type rank, and the smallest key of the next rank: the range of
// keys that an inequality filter on this value can match (inequalities do not cross types).
QByteArray typeLowerBound(const Value& value);
QByteArray typeUpperBound(const Value& value);

// The database's size of a document (name, fields and fixed overhead) and the checks that keep bad
// input out of the store: 1 MiB at most, nesting at most 20 deep, no array directly inside an array.
qint64 documentSize(const QString& path, const Map& fields);
void validateDocumentFields(const QString& path, const Map& fields);

inline constexpr qint64 kMaxDocumentSize = 1048576;
inline constexpr int kMaxDepth = 20;
// The deepest nesting the decoders accept (the document's own map is the first level). Stored
// documents are at most kMaxDepth deep and the write queue wraps them in a few levels more; a
// deeper blob is damaged and fails "failed-precondition" like any other damaged blob.
inline constexpr int kMaxDecodeDepth = 100;

}  // namespace dorv::platform::docdb
