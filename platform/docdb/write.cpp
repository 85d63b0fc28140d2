/*
 * Builds, checks and applies one write to a document's fields. The factories fill in a Write
 * without checking it; validateWrite throws at the first malformed part, and applyWrite computes
 * the new fields. applyWrite relies on that check having passed, since it dereferences merge field
 * lookups without testing them. Both split nested data into plain values and a list of pending
 * transforms. The plain values go into the fields first and the transforms run last, on the
 * result.
 */
#include "platform/docdb/write.h"

#include <limits>

#include "platform/docdb/error.h"
#include "platform/docdb/path.h"

namespace dorv::platform::docdb {

namespace {

[[noreturn]] void invalid(const QString& message) { throwError(ErrorCode::InvalidArgument, message); }

// A transform taken out of the data, with its full path from the document's root, so that it can
// be applied once the plain values are in place.
struct PendingTransform {
  FieldPath path;
  const FieldTransform* transform;
  Value keep;  // holds the transform alive
};

// Refuses a field transform anywhere inside an array, maps inside arrays included: an array element
// is a plain value, so a transform there would be stored (and shown to listeners) as it is.
void checkNoTransformInArray(const Value& value, bool inArray = false) {
  // Once inArray is true it stays true all the way down. A transform in a map that is outside any
  // array passes, while one at [{"a": transform}] is refused because the map inherits the flag
  // from the array.
  if (value.isTransform()) {
    if (inArray) invalid(QStringLiteral("Field transforms are not supported inside arrays"));
  } else if (value.type() == ValueType::Array) {
    for (const Value& e : value.toArray()) checkNoTransformInArray(e, true);
  } else if (value.type() == ValueType::Map) {
    for (const Value& e : value.toMap()) checkNoTransformInArray(e, inArray);
  }
}

void checkTransformOperand(const Value& value) {
  const FieldTransform* t = value.transform();
  if (!t) return;
  if (t->kind == TransformKind::ArrayUnion || t->kind == TransformKind::ArrayRemove) {
    // Elements of a union or remove are array elements too, so they follow the same rules: no
    // transform at any depth and no array directly inside. Values that are not transforms have
    // already returned above.
    for (const Value& e : t->operand.toArray()) {
      if (e.isTransform()) invalid(QStringLiteral("Field transforms cannot be array union/remove elements"));
      if (e.type() == ValueType::Array) invalid(QStringLiteral("Arrays cannot directly contain arrays"));
      checkNoTransformInArray(e, true);
    }
  }
}

// Splits data into plain values and the transforms found at any depth of nested maps.
// `leaves` gets every field path that the data sets (a non-empty map is not a leaf; an empty one is).
Map stripTransforms(const Map& data, const FieldPath& prefix, QList<PendingTransform>& transforms,
                    QList<FieldPath>* leaves) {
  // For {a: 1, s: {n: increment 2}, e: {}} this returns {a: 1, s: {}, e: {}}, appends one
  // transform at s.n, and lists a and e as leaves. The path s is not a leaf, so a merge does not
  // overwrite an existing s with the empty map.
  Map plain;
  for (auto it = data.begin(); it != data.end(); ++it) {
    const FieldPath path = prefix.isEmpty() ? FieldPath(QStringList{it.key()}) : prefix.child(it.key());
    const Value& v = it.value();
    if (v.isTransform()) {
      transforms.append(PendingTransform{path, v.transform(), v});
    } else if (v.type() == ValueType::Map && !v.toMap().isEmpty()) {
      Map child = stripTransforms(v.toMap(), path, transforms, leaves);
      // A map that held only transforms still exists as a (possibly empty) map in a plain set.
      plain.insert(it.key(), Value(std::move(child)));
    } else {
      checkNoTransformInArray(v);
      plain.insert(it.key(), v);
      if (leaves) leaves->append(path);
    }
  }
  return plain;
}

qint64 saturatingAdd(qint64 a, qint64 b) {
  qint64 r;
  // An overflow needs both operands to have the same sign, so the sign of b alone tells which
  // limit was passed: the largest qint64 plus 1 stays the largest qint64.
  if (__builtin_add_overflow(a, b, &r))
    return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
  return r;
}

Value applyTransform(const FieldTransform& t, const std::optional<Value>& base, Timestamp commitTime) {
  switch (t.kind) {
    case TransformKind::ServerTimestamp:
      return Value(commitTime);
    case TransformKind::Increment: {
      // A missing or non-numeric field counts as no base, and the operand becomes the value. Two
      // integers stay an integer and saturate; any other mix is added as doubles, so 1 and 0.5
      // give 1.5.
      if (!base || !base->isNumber()) return t.operand;
      if (base->type() == ValueType::Integer && t.operand.type() == ValueType::Integer)
        return Value(saturatingAdd(base->toInt(), t.operand.toInt()));
      return Value(base->toDouble() + t.operand.toDouble());
    }
    case TransformKind::ArrayUnion: {
      Array result = base && base->type() == ValueType::Array ? base->toArray() : Array();
      // Checks against the growing result, so repeats within the operand are dropped as well: [1,
      // 2] with [2, 3, 3] gives [1, 2, 3]. Duplicates already in the base stay.
      for (const Value& e : t.operand.toArray())
        if (!result.contains(e)) result.append(e);
      return Value(std::move(result));
    }
    case TransformKind::ArrayRemove: {
      // Drops every occurrence of a listed element: [1, 2, 1] without [1] gives [2]. A missing
      // field or one that is not an array becomes an empty array.
      Array result;
      if (base && base->type() == ValueType::Array)
        for (const Value& e : base->toArray())
          if (!t.operand.toArray().contains(e)) result.append(e);
      return Value(std::move(result));
    }
    // applyTransforms handles deletes itself before calling here, because a delete removes the
    // field and has no value to return.
    case TransformKind::Delete:
      break;
  }
  return Value();
}

void applyTransforms(Map& fields, const QList<PendingTransform>& transforms, Timestamp commitTime) {
  // Each transform reads its base from the fields as they now stand, plain values of the same
  // write included. With s.n at 5 before, a merge of {s: {n: increment 2}} leaves s in place and
  // gives 7; an update of s to the same map first replaces s with {}, so the result is 2.
  for (const PendingTransform& p : transforms) {
    if (p.transform->kind == TransformKind::Delete) {
      removeFieldValue(fields, p.path);
    } else {
      setFieldValue(fields, p.path, applyTransform(*p.transform, fieldValue(fields, p.path), commitTime));
    }
  }
}

}  // namespace

Write Write::set(const QString& path, Map data) {
  Write w;
  w.kind = WriteKind::Set;
  w.path = path;
  w.data = std::move(data);
  return w;
}

Write Write::setMerge(const QString& path, Map data) {
  Write w = set(path, std::move(data));
  w.merge = MergeMode::All;
  return w;
}

Write Write::setMergeFields(const QString& path, Map data, QList<FieldPath> fields) {
  Write w = set(path, std::move(data));
  w.merge = MergeMode::Fields;
  w.mergeFields = std::move(fields);
  return w;
}

Write Write::update(const QString& path, const Map& dottedFields) {
  QList<std::pair<FieldPath, Value>> fields;
  for (auto it = dottedFields.begin(); it != dottedFields.end(); ++it)
    fields.append({FieldPath::fromDotted(it.key()), it.value()});
  return update(path, std::move(fields));
}

Write Write::update(const QString& path, QList<std::pair<FieldPath, Value>> fields) {
  Write w;
  w.kind = WriteKind::Update;
  w.path = path;
  w.updates = std::move(fields);
  // An update requires an existing document. The caller of applyWrite has to enforce this, as
  // applyWrite itself would start from empty fields.
  w.precondition.exists = true;
  return w;
}

Write Write::remove(const QString& path) {
  Write w;
  w.kind = WriteKind::Delete;
  w.path = path;
  return w;
}

Write Write::verify(const QString& path, Precondition precondition) {
  Write w;
  w.kind = WriteKind::Verify;
  w.path = path;
  w.precondition = precondition;
  return w;
}

void validateWrite(const Write& write) {
  validateDocumentPath(write.path);
  switch (write.kind) {
    case WriteKind::Set: {
      for (auto it = write.data.begin(); it != write.data.end(); ++it) {
        if (it.key().isEmpty()) invalid(QStringLiteral("Empty field name"));
      }
      if (write.merge == MergeMode::Fields) {
        for (qsizetype i = 0; i < write.mergeFields.size(); ++i) {
          const FieldPath& f = write.mergeFields[i];
          // applyWrite dereferences this same lookup for each listed field, so a missing value has
          // to be refused here.
          if (!fieldValue(write.data, f))
            invalid(QStringLiteral("Merge field \"%1\" is missing from the data").arg(f.canonical()));
          // Compares with all the other fields, not just the later ones, because a prefix works in
          // one direction: for a.b followed by a, the overlap shows up only when a is the outer
          // field.
          for (qsizetype j = 0; j < write.mergeFields.size(); ++j)
            if (i != j && f.isPrefixOf(write.mergeFields[j]))
              invalid(QStringLiteral("Merge field \"%1\" is given twice or overlaps another merge field")
                          .arg(f.canonical()));
        }
      }
      QList<PendingTransform> transforms;
      // The plain map is discarded. The call is made to collect the transforms and to refuse those
      // inside arrays.
      stripTransforms(write.data, FieldPath(), transforms, nullptr);
      for (const PendingTransform& t : transforms) {
        checkTransformOperand(t.keep);
        if (t.transform->kind != TransformKind::Delete) continue;
        if (write.merge == MergeMode::None)
          invalid(QStringLiteral("deleteField() can only be used with update() and set() with merge"));
        // With merge fields a delete must be the value of a listed field itself: outside them it
        // would be dropped, and below one it would empty the listed field.
        if (write.merge == MergeMode::Fields && !write.mergeFields.contains(t.path))
          invalid(QStringLiteral("deleteField() at \"%1\" is not the value of a listed merge field")
                      .arg(t.path.canonical()));
      }
      break;
    }
    case WriteKind::Update: {
      if (write.updates.isEmpty()) invalid(QStringLiteral("update() needs at least one field"));
      if (write.precondition.exists && !*write.precondition.exists)
        invalid(QStringLiteral("update() cannot require the document to be missing"));
      for (qsizetype i = 0; i < write.updates.size(); ++i) {
        const auto& [path, value] = write.updates[i];
        if (path.isEmpty() || path.isDocumentId()) invalid(QStringLiteral("Invalid field path in update()"));
        checkTransformOperand(value);
        // stripTransforms takes a map, so an array given directly as an update value needs its own
        // check.
        if (value.type() == ValueType::Array) checkNoTransformInArray(value);
        if (value.type() == ValueType::Map) {
          QList<PendingTransform> nested;
          stripTransforms(value.toMap(), path, nested, nullptr);
          for (const PendingTransform& t : nested) {
            checkTransformOperand(t.keep);
            // A map value replaces the field whole: a delete inside it would leave an empty map
            // where the caller meant to remove one nested field.
            if (t.transform->kind == TransformKind::Delete)
              invalid(QStringLiteral(
                          "deleteField() at \"%1\" must be the value of an update() field path, not inside a map")
                          .arg(t.path.canonical()));
          }
        }
        // Without overlaps, the order of the updates cannot change the result, and no update
        // overwrites part of another.
        for (qsizetype j = 0; j < write.updates.size(); ++j)
          if (i != j && path.isPrefixOf(write.updates[j].first))
            invalid(
                QStringLiteral("Field \"%1\" is given twice or overlaps another update path").arg(path.canonical()));
      }
      break;
    }
    case WriteKind::Delete:
    case WriteKind::Verify:
      break;
  }
}

std::optional<Map> applyWrite(const Write& write, const std::optional<Map>& before, Timestamp commitTime) {
  switch (write.kind) {
    case WriteKind::Delete:
      return std::nullopt;
    case WriteKind::Verify:
      return before;
    case WriteKind::Set: {
      QList<PendingTransform> transforms;
      if (write.merge == MergeMode::None) {
        Map fields = stripTransforms(write.data, FieldPath(), transforms, nullptr);
        applyTransforms(fields, transforms, commitTime);
        return fields;
      }
      Map fields = before.value_or(Map());
      if (write.merge == MergeMode::All) {
        QList<FieldPath> leaves;
        const Map plain = stripTransforms(write.data, FieldPath(), transforms, &leaves);
        // Setting leaf by leaf keeps the siblings: {a: {x: 1, y: 2}} merged with {a: {x: 5}} gives
        // {a: {x: 5, y: 2}}. An empty map is a leaf and replaces what was there. The lookup cannot
        // fail, as each leaf was inserted into plain.
        for (const FieldPath& leaf : leaves) setFieldValue(fields, leaf, *fieldValue(plain, leaf));
      } else {
        // A listed field is replaced whole, unlike in a full merge: with a listed, {a: {x: 1, y:
        // 2}} and data {a: {x: 5}} give {a: {x: 5}}. Data outside the listed fields is ignored.
        for (const FieldPath& f : write.mergeFields) {
          const Value v = *fieldValue(write.data, f);
          if (v.isTransform()) {
            transforms.append(PendingTransform{f, v.transform(), v});
          } else if (v.type() == ValueType::Map) {
            setFieldValue(fields, f, Value(stripTransforms(v.toMap(), f, transforms, nullptr)));
          } else {
            setFieldValue(fields, f, v);
          }
        }
      }
      applyTransforms(fields, transforms, commitTime);
      return fields;
    }
    case WriteKind::Update: {
      Map fields = before.value_or(Map());
      QList<PendingTransform> transforms;
      for (const auto& [path, value] : write.updates) {
        if (value.isTransform()) {
          // Held back until the loop ends, and the field keeps its old value meanwhile, which is
          // the base that an increment or array transform needs.
          transforms.append(PendingTransform{path, value.transform(), value});
        } else if (value.type() == ValueType::Map) {
          setFieldValue(fields, path, Value(stripTransforms(value.toMap(), path, transforms, nullptr)));
        } else {
          setFieldValue(fields, path, value);
        }
      }
      applyTransforms(fields, transforms, commitTime);
      return fields;
    }
  }
  return before;
}

}  // namespace dorv::platform::docdb
