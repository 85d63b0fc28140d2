/*
 * Turns a list of writes into bytes and back. On the way out each write becomes a map with short
 * keys, and strip() splits its values into plain data and a list of transforms. On the way in
 * restore() puts those transforms back at their recorded paths, so a decoded write again holds
 * them inside its values. Both directions must agree on the keys, the three-part entries and the
 * enum numbers, because batches stored earlier are read with the same code.
 */
#include "platform/docdb/client/write_codec.h"

#include "platform/docdb/error.h"
#include "platform/docdb/value_codec.h"

namespace dorv::platform::docdb {

namespace {

// A path is kept as a list of segments, not as dotted text, so a key that itself contains a dot,
// such as "a.b", stays one segment.
Value segmentsValue(const QStringList& segments) {
  Array out;
  for (const QString& s : segments) out.append(Value(s));
  return Value(std::move(out));
}

QStringList segmentsOf(const Value& value) {
  QStringList out;
  for (const Value& s : value.toArray()) out << s.toString();
  return out;
}

// Moves the transforms out of a value (they sit only in maps, never in arrays), recording each one
// as [path segments relative to the value, kind, operand].
Value strip(const Value& value, const QStringList& prefix, Array& transforms) {
  // A transform leaves a null behind. That null matters only when the whole value is a transform;
  // restore() then replaces it through the empty path.
  if (const FieldTransform* t = value.transform()) {
    transforms.append(Value(Array{segmentsValue(prefix), Value(qint64(t->kind)), t->operand}));
    return Value();
  }
  if (value.type() != ValueType::Map) return value;
  Map plain;
  const Map& map = value.toMap();
  for (auto it = map.begin(); it != map.end(); ++it) {
    // The key is left out of the plain map and the returned null dropped, so only the recorded
    // entry tells of the field. For {a: 1, n: {c: increment(2)}} the plain value is {a: 1, n: {}}
    // and the entry has path [n, c] and operand 2.
    if (it.value().isTransform()) {
      strip(it.value(), prefix + QStringList{it.key()}, transforms);
      continue;
    }
    plain.insert(it.key(), strip(it.value(), prefix + QStringList{it.key()}, transforms));
  }
  return Value(std::move(plain));
}

Value transformValue(TransformKind kind, const Value& operand) {
  switch (kind) {
    case TransformKind::ServerTimestamp:
      return Value::serverTimestamp();
    case TransformKind::Increment:
      // The operand's type is kept, so an increment by 2.0 stays a double and one by 2 an integer.
      return operand.type() == ValueType::Double ? Value::increment(operand.toDouble())
                                                 : Value::increment(operand.toInt());
    case TransformKind::ArrayUnion:
      return Value::arrayUnion(operand.toArray());
    case TransformKind::ArrayRemove:
      return Value::arrayRemove(operand.toArray());
    case TransformKind::Delete:
      return Value::deleteField();
  }
  // Reached when the stored number matches no known kind, since the cast from an integer accepts
  // any number.
  throwError(ErrorCode::FailedPrecondition, QStringLiteral("Unknown field transform in the write queue"));
}

// Puts the recorded transforms back; a transform at the empty path replaces the value itself.
Value restore(Value value, const Array& transforms) {
  for (const Value& entry : transforms) {
    const Array& parts = entry.toArray();
    if (parts.size() != 3)
      throwError(ErrorCode::FailedPrecondition, QStringLiteral("Damaged write in the write queue"));
    const QStringList path = segmentsOf(parts[0]);
    const Value t = transformValue(TransformKind(parts[1].toInt()), parts[2]);
    if (path.isEmpty()) {
      value = t;
      continue;
    }
    // Works on a copy of the map and wraps it again, so each entry applies to the result of the
    // entries before it.
    Map map = value.toMap();
    setFieldValue(map, FieldPath(path), t);
    value = Value(std::move(map));
  }
  return value;
}

// Kinds and the merge mode are stored as their enum numbers; renumbering those enums would change
// the meaning of batches already in a queue.
Value encodeWrite(const Write& w) {
  Map m;
  m.insert(QStringLiteral("k"), Value(qint64(w.kind)));
  m.insert(QStringLiteral("p"), Value(w.path));
  m.insert(QStringLiteral("m"), Value(qint64(w.merge)));
  Array mergeFields;
  for (const FieldPath& f : w.mergeFields) mergeFields.append(segmentsValue(f.segments()));
  m.insert(QStringLiteral("mf"), Value(std::move(mergeFields)));
  Array dataTransforms;
  m.insert(QStringLiteral("d"), strip(Value(w.data), {}, dataTransforms));
  m.insert(QStringLiteral("dt"), Value(std::move(dataTransforms)));
  Array updates;
  for (const auto& [path, value] : w.updates) {
    Array transforms;
    const Value plain = strip(value, {}, transforms);
    updates.append(Value(Array{segmentsValue(path.segments()), plain, Value(std::move(transforms))}));
  }
  m.insert(QStringLiteral("u"), Value(std::move(updates)));
  // A condition is written only when set, so a missing key means no condition, which differs from
  // a stored false.
  if (w.precondition.exists) m.insert(QStringLiteral("pe"), Value(*w.precondition.exists));
  if (w.precondition.updateTime) m.insert(QStringLiteral("pu"), Value(*w.precondition.updateTime));
  return Value(std::move(m));
}

Write decodeWrite(const Map& m) {
  Write w;
  w.kind = WriteKind(m.value(QStringLiteral("k")).toInt());
  w.path = m.value(QStringLiteral("p")).toString();
  w.merge = MergeMode(m.value(QStringLiteral("m")).toInt());
  for (const Value& f : m.value(QStringLiteral("mf")).toArray()) w.mergeFields.append(FieldPath(segmentsOf(f)));
  w.data = restore(m.value(QStringLiteral("d")), m.value(QStringLiteral("dt")).toArray()).toMap();
  for (const Value& u : m.value(QStringLiteral("u")).toArray()) {
    const Array& parts = u.toArray();
    if (parts.size() != 3)
      throwError(ErrorCode::FailedPrecondition, QStringLiteral("Damaged update in the write queue"));
    w.updates.append({FieldPath(segmentsOf(parts[0])), restore(parts[1], parts[2].toArray())});
  }
  if (m.contains(QStringLiteral("pe"))) w.precondition.exists = m.value(QStringLiteral("pe")).toBool();
  if (m.contains(QStringLiteral("pu"))) w.precondition.updateTime = m.value(QStringLiteral("pu")).toTimestamp();
  return w;
}

}  // namespace

QByteArray encodeWrites(const QList<Write>& writes) {
  Array list;
  for (const Write& w : writes) list.append(encodeWrite(w));
  Map root;
  root.insert(QStringLiteral("w"), Value(std::move(list)));
  return encodeFields(root);
}

// A negative budget means no limit, while 0 is still passed on as a limit.
QList<Write> decodeWrites(const QByteArray& blob, qint64 budget) {
  FieldNameCache names;
  const Map root = budget < 0 ? decodeFields(blob) : decodeFields(blob, budget, &names);
  QList<Write> writes;
  for (const Value& w : root.value(QStringLiteral("w")).toArray()) writes.append(decodeWrite(w.toMap()));
  return writes;
}

}  // namespace dorv::platform::docdb
