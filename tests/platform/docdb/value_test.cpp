/*
 * Checks values, their order, their stored and indexed bytes, and the paths that name documents
 * and fields. One ordered list drives both ordering tests, so comparison, equality and index keys
 * are all held to the same order. The codec tests go from a faithful round trip to damaged or
 * overly deep blobs, then to the limits set on documents before they are stored. The path tests
 * cover refused forms, parents, quoting and generated ids.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/docdb/error.h"
#include "platform/docdb/field_path.h"
#include "platform/docdb/path.h"
#include "platform/docdb/value.h"
#include "platform/docdb/value_codec.h"
#include "tests/platform/docdb/nested_blob.h"

namespace dorv::platform::docdb {
namespace {

// Values in the database's ascending order; values in one group compare equal.
std::vector<std::vector<Value>> orderedGroups() {
  // NaN has a place of its own below negative infinity and must equal itself, unlike in plain
  // floating-point comparison.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // The position in this list is the expected result, so a new value must go in its exact place,
  // or into an existing group if it compares equal. References compare segment by segment:
  // `a/b/c/d` comes before `a-b/c` because `a` is a prefix of `a-b`, although the character `-` is
  // lower than `/`. Maps compare their first key before its value, so `{a: 2}` precedes `{b: 0}`.
  return {
      {Value()},
      {Value(false)},
      {Value(true)},
      {Value(nan)},
      {Value(-inf)},
      {Value(std::numeric_limits<qint64>::min())},
      {Value(-1.5)},
      {Value(-1), Value(-1.0)},
      {Value(0), Value(0.0), Value(-0.0)},
      {Value(0.5)},
      {Value(1), Value(1.0)},
      {Value(qint64(9007199254740992)), Value(9007199254740992.0)},  // 2^53
      {Value(qint64(9007199254740993))},                             // 2^53 + 1: no double is equal
      {Value(std::numeric_limits<qint64>::max())},
      {Value(inf)},
      {Value(Timestamp{-5})},
      {Value(Timestamp{0})},
      {Value(Timestamp{1})},
      {Value("")},
      {Value("A")},
      {Value("Z")},
      {Value("a")},
      {Value("ab")},
      {Value(QString::fromUtf8("\xc3\xa9"))},          // U+00E9
      {Value(QString::fromUtf8("\xef\xa3\xbf"))},      // U+F8FF, the prefix sentinel
      {Value(QString::fromUtf8("\xf0\x9f\x98\x80"))},  // U+1F600: a surrogate pair in UTF-16, still after U+F8FF
      {Value(QByteArray())},
      {Value(QByteArray("\x00", 1))},
      {Value(QByteArray("a"))},
      {Value::reference("a/b")},
      {Value::reference("a/b/c/d")},
      {Value::reference("a-b/c")},
      {Value::geoPoint(-10, 50)},
      {Value::geoPoint(10, -50)},
      {Value::geoPoint(10, 50)},
      {Value(Array{})},
      {Value(Array{Value()})},
      {Value(Array{Value(1)}), Value(Array{Value(1.0)})},
      {Value(Array{Value(1), Value("x")})},
      {Value(Array{Value(2)})},
      {Value(Map{})},
      {Value(Map{{"a", Value(1)}})},
      {Value(Map{{"a", Value(2)}})},
      {Value(Map{{"a", Value(2)}, {"b", Value()}})},
      {Value(Map{{"b", Value(0)}})},
  };
}

// Walks every pair in both directions, and each value against itself, so an order that is not
// symmetric fails too.
TEST(ValueOrder, CrossTypeOrderAndIndexKeysAgree) {
  const auto groups = orderedGroups();
  for (size_t i = 0; i < groups.size(); ++i) {
    for (size_t j = 0; j < groups.size(); ++j) {
      for (const Value& a : groups[i]) {
        for (const Value& b : groups[j]) {
          const int expected = i < j ? -1 : (i > j ? 1 : 0);
          const std::string name = (a.debugString() + " vs " + b.debugString()).toStdString();
          EXPECT_EQ(compareValues(a, b), expected) << name;
          EXPECT_EQ(a == b, expected == 0) << name;
          const QByteArray ka = indexKey(a), kb = indexKey(b);
          // Equal values must give identical bytes, not merely neighbouring ones: a lookup by the
          // key of 1 has to find a stored 1.0 as well.
          const int keyOrder = ka < kb ? -1 : (kb < ka ? 1 : 0);
          EXPECT_EQ(keyOrder, expected) << "index keys of " << name;
        }
      }
    }
  }
}

// The lower bound may equal a key but the upper bound may not, so a range over one type reads `>=
// lower AND < upper`.
TEST(ValueOrder, TypeBoundsEncloseEveryKeyOfTheRank) {
  for (const auto& group : orderedGroups()) {
    for (const Value& v : group) {
      if (v.type() == ValueType::Map) continue;
      const QByteArray key = indexKey(v);
      EXPECT_LE(typeLowerBound(v), key) << v.debugString().toStdString();
      EXPECT_LT(key, typeUpperBound(v)) << v.debugString().toStdString();
    }
  }
}

TEST(Value, NullIsAValueAndAbsentIsNot) {
  const Map data{{"n", Value()}, {"m", Value(Map{{"x", Value(1)}})}};
  ASSERT_TRUE(fieldValue(data, FieldPath::fromDotted("n")).has_value());
  EXPECT_TRUE(fieldValue(data, FieldPath::fromDotted("n"))->isNull());
  EXPECT_FALSE(fieldValue(data, FieldPath::fromDotted("missing")).has_value());
  EXPECT_EQ(*fieldValue(data, FieldPath::fromDotted("m.x")), Value(1));
  // `n` holds null rather than a map, so the step down to `x` finds nothing, and this is an empty
  // result, not an error.
  EXPECT_FALSE(fieldValue(data, FieldPath::fromDotted("n.x")).has_value());
}

TEST(ValueCodec, StorageRoundTripKeepsTypes) {
  const Map data{{"i", Value(1)},
                 {"d", Value(1.0)},
                 {"s", Value(QString::fromUtf8("\xc5\xbe\xf0\x9f\x98\x80"))},
                 {"b", Value(QByteArray("\x00\x01", 2))},
                 {"t", Value(Timestamp{123456789})},
                 {"r", Value::reference("walls/w1")},
                 {"g", Value::geoPoint(48.1, 17.1)},
                 {"a", Value(Array{Value(), Value(true), Value(Map{{"k", Value("v")}})})},
                 {"m", Value(Map{{"nested", Value(Map{{"deep", Value(-7)}})}})}};
  const QByteArray blob = encodeFields(data);
  const Map back = decodeFields(blob);
  ASSERT_EQ(back.size(), data.size());
  // Plain equality would not do here, since Value(1) == Value(1.0) holds and a number that changed
  // its type would pass.
  for (auto it = data.begin(); it != data.end(); ++it)
    EXPECT_TRUE(back.value(it.key()).identical(it.value())) << it.key().toStdString();
  // Reads a single field straight from the blob by its path, and must agree with the full decode;
  // a path that leads nowhere gives an empty result.
  const auto deep = decodeField(blob.constData(), blob.size(), FieldPath::fromDotted("m.nested.deep"));
  ASSERT_TRUE(deep);
  EXPECT_TRUE(deep->identical(Value(-7)));
  EXPECT_FALSE(decodeField(blob.constData(), blob.size(), FieldPath::fromDotted("m.none")));
  // With three bytes cut off, the stored lengths reach past the end, which must throw rather than
  // yield part of the document.
  EXPECT_THROW(decodeFields(blob.left(blob.size() - 3)), DocdbError);
}

TEST(ValueCodec, ABlobNestedTooDeepIsDamagedNotACrash) {
  struct Case {
    const char* name;
    int levels;
    Nesting inner;
    bool decodes;
  };
  // The limit is tested on both sides, with maps and with arrays. The 60,000-level blobs would
  // take a decoder that recursed without counting levels deep into the stack.
  const Case cases[] = {
      {"maps at the limit", kMaxDecodeDepth, Nesting::Maps, true},
      {"arrays at the limit", kMaxDecodeDepth, Nesting::Arrays, true},
      {"maps one past the limit", kMaxDecodeDepth + 1, Nesting::Maps, false},
      {"arrays one past the limit", kMaxDecodeDepth + 1, Nesting::Arrays, false},
      {"60,000 maps", 60000, Nesting::Maps, false},
      {"60,000 arrays", 60000, Nesting::Arrays, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QByteArray blob = nestedBlob(c.levels, c.inner);
    const FieldPath field = FieldPath::fromDotted("a");
    if (c.decodes) {
      const Map fields = decodeFields(blob);
      // Starts at 1 for the document's own map and adds one for each container entered. With three
      // levels, `a` is the second and its content the third, then the null ends the loop at 3.
      int depth = 1;
      for (Value v = fields.value("a"); v.type() == ValueType::Map || v.type() == ValueType::Array; ++depth)
        v = v.type() == ValueType::Map ? v.toMap().value("a") : v.toArray().value(0);
      EXPECT_EQ(depth, c.levels);
      EXPECT_TRUE(decodeField(blob.constData(), blob.size(), field).has_value());
      QByteArray key;
      EXPECT_TRUE(fieldIndexKey(blob.constData(), blob.size(), "a", 1, key));
    } else {
      // Each reader must refuse the blob, even those asked only for the top-level field `a`, since
      // the excess depth lies inside its value.
      EXPECT_THROW(decodeFields(blob), DocdbError);
      EXPECT_THROW(decodeFields(blob.constData(), blob.size()), DocdbError);
      EXPECT_THROW(decodeField(blob.constData(), blob.size(), field), DocdbError);
      QByteArray key;
      EXPECT_THROW(fieldIndexKey(blob.constData(), blob.size(), "a", 1, key), DocdbError);
    }
  }
}

TEST(ValueCodec, RefusesOversizedAndDeepDocuments) {
  struct Case {
    const char* name;
    Map fields;
  };
  Value deep(1);
  // This puts kMaxDepth + 1 maps under `m`, clearly too many; the accepted value below has
  // kMaxDepth - 2, which with the document's own map makes kMaxDepth - 1.
  for (int i = 0; i < kMaxDepth + 1; ++i) deep = Value(Map{{"x", deep}});
  Value nearlyDeep(1);
  for (int i = 0; i < kMaxDepth - 2; ++i) nearlyDeep = Value(Map{{"x", nearlyDeep}});
  // The byte value alone fills the whole size allowance, so whatever else is counted takes the
  // document over it; the accepted one further down leaves 100 bytes spare. Arrays directly inside
  // arrays are refused here, although the decoder reads them.
  const Case refused[] = {
      {"over 1 MiB", Map{{"blob", Value(QByteArray(kMaxDocumentSize, 'x'))}}},
      {"too deep", Map{{"m", deep}}},
      {"array in array", Map{{"a", Value(Array{Value(Array{Value(1)})})}}},
      {"empty field name", Map{{"", Value(1)}}},
  };
  for (const Case& c : refused) {
    try {
      validateDocumentFields("c/d", c.fields);
      ADD_FAILURE() << c.name << " was accepted";
    } catch (const DocdbError& e) {
      EXPECT_EQ(e.code(), ErrorCode::InvalidArgument) << c.name;
    }
  }
  EXPECT_NO_THROW(validateDocumentFields("c/d", Map{{"m", nearlyDeep}}));
  EXPECT_NO_THROW(validateDocumentFields("c/d", Map{{"blob", Value(QByteArray(kMaxDocumentSize - 100, 'x'))}}));
}

TEST(Paths, InvalidPathsAreRefused) {
  struct Case {
    QString path;
    bool document;
  };
  // The flag picks the parser: a document path has an even number of segments and a collection
  // path an odd one. Empty segments must not be dropped silently, or `a//b`, `/a/b` and `a/b/`
  // would all pass as `a/b`. `a/./c` has the right count for a collection, so the dot alone is
  // what gets it refused.
  const Case cases[] = {
      {"", true},     {"a", true},    {"a/b/c", true},  {"a//b", true},    {"/a/b", true},
      {"a/b/", true}, {"a/b", false}, {"a/./c", false}, {"a/__x__", true}, {"a/b/..", false},
  };
  for (const Case& c : cases) {
    try {
      c.document ? ResourcePath::document(c.path) : ResourcePath::collection(c.path);
      ADD_FAILURE() << c.path.toStdString() << " was accepted";
    } catch (const DocdbError& e) {
      EXPECT_EQ(e.code(), ErrorCode::InvalidArgument) << c.path.toStdString();
    }
  }
  const ResourcePath doc = ResourcePath::document("walls/w1/routes/r1");
  EXPECT_EQ(doc.lastSegment(), "r1");
  EXPECT_EQ(doc.parent().toString(), "walls/w1/routes");
  EXPECT_TRUE(doc.parent().parent().isDocument());
  EXPECT_EQ(doc.parent().parent().parent().toString(), "walls");
  EXPECT_THROW(FieldPath::fromDotted("a..b"), DocdbError);
  // The names contain a dot and a backtick, so the canonical text must quote them; otherwise `a.b`
  // would come back as two segments.
  EXPECT_EQ(FieldPath::fromCanonical(FieldPath(QStringList{"a.b", "c`d", "e"}).canonical()),
            FieldPath(QStringList{"a.b", "c`d", "e"}));
}

TEST(Paths, NewIdsAreTwentyAlphanumerics) {
  QSet<QString> seen;
  for (int i = 0; i < 200; ++i) {
    const QString id = newDocumentId();
    ASSERT_EQ(id.size(), 20);
    // isLetterOrNumber also accepts letters outside ASCII, hence the extra bound of 128.
    for (QChar c : id) ASSERT_TRUE(c.unicode() < 128 && c.isLetterOrNumber()) << id.toStdString();
    seen.insert(id);
  }
  // With ids this long a chance repeat is practically impossible, so a smaller set means that the
  // generator repeats itself.
  EXPECT_EQ(seen.size(), 200);
}

}  // namespace
}  // namespace dorv::platform::docdb
