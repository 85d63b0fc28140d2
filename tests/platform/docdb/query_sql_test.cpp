/*
 * Checks how queries become SQL text, bound values and index columns, without opening a database.
 * The first test compares whole translations with their expected text, and asks for the bindings a
 * second time through the path that builds no text. The second test checks the shape by which such
 * text can be told apart. The two depend on each other: reusing text is right only if equal shapes
 * mean equal text and the bindings come in the order of its placeholders.
 */
#include <gtest/gtest.h>

#include "platform/docdb/query_sql.h"
#include "platform/docdb/value_codec.h"

namespace dorv::platform::docdb {
namespace {

// Each field's key column is named after the field, so that the expected SQL reads plainly.
SqlTable table() {
  // The table name appears in the expected text just once, as the side table in the array-contains
  // subselect.
  return SqlTable{QStringLiteral("c7_a"), [](const FieldPath& f) { return QStringLiteral("k_") + f.canonical(); }};
}

// The prefix keeps the storage types apart: a collection path is bound as text, a field value as
// the bytes of its index key, and a mix-up must not compare equal. Whatever is neither text, bytes
// nor a 64-bit integer comes out as null.
QString describe(const sqlite::Value& v) {
  if (const auto* s = std::get_if<QString>(&v)) return QStringLiteral("text:") + *s;
  if (const auto* b = std::get_if<QByteArray>(&v)) return QStringLiteral("key:") + QString::fromLatin1(b->toHex());
  if (const auto* i = std::get_if<qint64>(&v)) return QStringLiteral("int:") + QString::number(*i);
  return QStringLiteral("null");
}

QStringList describe(const QList<sqlite::Value>& values) {
  QStringList out;
  for (const sqlite::Value& v : values) out << describe(v);
  return out;
}

// Expected keys come from indexKey itself, so these tests check which values are bound and in what
// order, not how a key is encoded.
QStringList keys(std::initializer_list<QByteArray> list) {
  QList<sqlite::Value> values;
  for (const QByteArray& k : list) values << k;
  return describe(values);
}

// In the expected text, `k_rank >= X'00'` drops documents without the ordered field, because in
// SQL a comparison with a NULL column is not true. A filter on the same field already does that,
// so the range and IN cases carry no such term.
TEST(QuerySqlTest, QueryShapesBecomeSqlAndBindings) {
  const Query walls = Query::collection(QStringLiteral("walls"));
  struct Case {
    const char* name;
    Query query;
    // Turns every direction round. The order `k_rank DESC, path_key DESC` becomes `k_rank ASC,
    // path_key ASC`, so a limit of 3 takes the last three rows of the order asked for, last one
    // first.
    bool reversed;
    QString where;
    QString orderBy;
    // One entry for each `?`, from left to right; the literal X'00' takes none. A collection group
    // has no parent term, so its first binding here is the field name of the subselect.
    QStringList bindings;
    // Directions are named only when they are mixed. SQLite can read an index backwards, so
    // `k_rank, path_key` serves both orders, but `a` ascending with `b` descending needs `k_b
    // DESC` and `path_key DESC` in the index itself.
    QStringList indexColumns;
    // False means that the cursor is missing from the SQL and rows must still be checked against
    // it: in the mixed case the start value 1 is neither in the text nor among the bindings.
    bool cursorsInSql;
  };
  const Case cases[] = {
      {"equality",
       walls.where("name", "==", Value("A")),
       false,
       "parent = ? AND k_name = ?",
       "path_key ASC",
       QStringList{"text:walls"} + keys({indexKey(Value("A"))}),
       {"parent", "k_name", "path_key"},
       true},
      {"descending order: documents without the field are left out",
       walls.orderBy("rank", Direction::Descending),
       false,
       "parent = ? AND k_rank >= X'00'",
       "k_rank DESC, path_key DESC",
       {"text:walls"},
       {"parent", "k_rank", "path_key"},
       true},
      {"limit to last reads the order backwards",
       walls.orderBy("rank", Direction::Descending).limitToLast(3),
       true,
       "parent = ? AND k_rank >= X'00'",
       "k_rank ASC, path_key ASC",
       {"text:walls"},
       {"parent", "k_rank", "path_key"},
       true},
      {"two bounds on one field merge into one range",
       walls.where("grade", ">=", Value(3)).where("grade", "<", Value(7)),
       false,
       "parent = ? AND k_grade >= ? AND k_grade < ?",
       "k_grade ASC, path_key ASC",
       QStringList{"text:walls"} + keys({indexKey(Value(3)), indexKey(Value(7))}),
       {"parent", "k_grade", "path_key"},
       true},
      {"in lists one placeholder per value",
       walls.where("grade", "in", Value(Array{Value(1), Value(2)})),
       false,
       "parent = ? AND k_grade IN (?, ?)",
       "path_key ASC",
       QStringList{"text:walls"} + keys({indexKey(Value(1)), indexKey(Value(2))}),
       {"parent", "k_grade", "path_key"},
       true},
      {"array-contains over a collection group reads the side table",
       Query::collectionGroup(QStringLiteral("routes")).where("tags", "array-contains", Value("crimp")),
       false,
       "id IN (SELECT doc FROM c7_a WHERE field = ? AND elem = ?)",
       "path_key ASC",
       QStringList{"text:tags"} + keys({indexKey(Value("crimp"))}),
       {"path_key"},
       true},
      {"a cursor starts at its place in the index",
       walls.orderBy("rank").startAfter(Array{Value(5)}),
       false,
       "parent = ? AND k_rank >= X'00' AND (k_rank) > (?)",
       "k_rank ASC, path_key ASC",
       QStringList{"text:walls"} + keys({indexKey(Value(5))}),
       {"parent", "k_rank", "path_key"},
       true},
      {"mixed directions leave the cursor to the row check",
       walls.orderBy("a").orderBy("b", Direction::Descending).startAt(Array{Value(1)}),
       false,
       "parent = ? AND k_a >= X'00' AND k_b >= X'00'",
       "k_a ASC, k_b DESC, path_key DESC",
       {"text:walls"},
       {"parent", "k_a", "k_b DESC", "path_key DESC"},
       false},
  };
  for (const Case& c : cases) {
    const SqlQuery sql = translateQuery(c.query, table(), c.reversed);
    EXPECT_EQ(sql.where, c.where) << c.name;
    EXPECT_EQ(sql.orderBy, c.orderBy) << c.name;
    EXPECT_EQ(describe(sql.bindings), c.bindings) << c.name;
    EXPECT_EQ(sql.indexColumns, c.indexColumns) << c.name;
    EXPECT_EQ(sql.cursorsInSql, c.cursorsInSql) << c.name;
    // A shape seen before binds the same values in the same order without building text.
    EXPECT_EQ(describe(queryBindings(c.query)), c.bindings) << c.name;
  }
}

// The count matters because it changes the text: one value gives `IN (?)` and two give `IN (?,
// ?)`, so sharing them would leave a value without a placeholder.
TEST(QuerySqlTest, ShapeIgnoresValuesButNotTheirCount) {
  const Query walls = Query::collection(QStringLiteral("walls"));
  struct Case {
    const char* name;
    Query a, b;
    bool same;
  };
  // `walls` and `gyms` share a shape because the collection is bound to `parent = ?`. The last
  // pair sets one filter on a field named `a1:b` against two filters on `a` and `b`.
  const Case cases[] = {
      {"other value", walls.where("g", "==", Value(1)), walls.where("g", "==", Value("x")), true},
      {"other operator", walls.where("g", "==", Value(1)), walls.where("g", ">", Value(1)), false},
      {"other field", walls.where("g", "==", Value(1)), walls.where("h", "==", Value(1)), false},
      {"longer list", walls.where("g", "in", Value(Array{Value(1)})),
       walls.where("g", "in", Value(Array{Value(1), Value(2)})), false},
      {"other collection, same shape", walls, Query::collection(QStringLiteral("gyms")), true},
      {"collection group", walls, Query::collectionGroup(QStringLiteral("walls")), false},
      {"other direction", walls.orderBy("g"), walls.orderBy("g", Direction::Descending), false},
      {"a field name cannot pass for the text around it",
       walls.where(FieldPath(QStringList{QStringLiteral("a1:b")}), FilterOp::Equal, Value(1)),
       walls.where("a", "==", Value(1)).where("b", "==", Value(1)), false},
  };
  for (const Case& c : cases) EXPECT_EQ(queryShape(c.a, false) == queryShape(c.b, false), c.same) << c.name;
  // The same query read forwards and backwards has opposite ORDER BY directions, so the flag must
  // be part of the shape.
  EXPECT_NE(queryShape(walls.limitToLast(1), true), queryShape(walls.limitToLast(1), false));
}

}  // namespace
}  // namespace dorv::platform::docdb
