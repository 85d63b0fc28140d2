/*
 * Checks what a database write does to a single document, with no store involved. One table pairs
 * a document and a write with the document expected afterwards; each row goes through
 * validateWrite first and then applyWrite with a fixed commit time, so it shows both that the
 * write is accepted and what it yields. An empty optional stands for a document that does not
 * exist, before or after the write. Writes that must be refused come from a local list and a
 * shared one, and both go through the same check for the error code.
 */
#include <gtest/gtest.h>

#include <limits>

#include "platform/docdb/error.h"
#include "platform/docdb/write.h"
#include "tests/platform/docdb/invalid_writes.h"

namespace dorv::platform::docdb {
namespace {

// Server timestamps take the commit time passed to applyWrite, so a fixed value lets the rows
// state the resulting `t` fields exactly.
const Timestamp kCommit{1700000000000000};

// Gives the nested braces in the tables a concrete type to convert to, so that a field can be
// written as a name and a Value.
Map m(std::initializer_list<std::pair<const QString, Value>> fields) { return Map(fields); }

// A dotted key in an update is a path: "a.x" = 10 changes x inside a and keeps y = 2, while the
// key "a" with a map replaces all of a. A merge works level by level instead, so {a: {y: 3, z: 4}}
// keeps x = 1; an empty map is the exception and replaces what was there.
TEST(ApplyWrite, Table) {
  struct Case {
    const char* name;
    // std::nullopt means there is no document; Map{} is a document that exists and has no fields.
    std::optional<Map> before;
    Write write;
    std::optional<Map> expected;
  };
  // Has fields beside each other on two levels, so a row shows whether the write left alone both
  // `keep` at the top and the neighbour inside `a`.
  const Map nested = m({{"a", Value(m({{"x", Value(1)}, {"y", Value(2)}}))}, {"keep", Value(true)}});
  const Map point = m({{"x", Value(1)}, {"y", Value(2)}});
  // Increments add to a number (1 + 5 is 6, 1 + 0.5 is 1.5) and stop at the qint64 maximum instead
  // of wrapping; on a missing field or a string the operand becomes the value. A plain set ignores
  // the old x = 1, so an increment of 4 gives 4. Array elements match by value across int and
  // double: a union of {k: v}, 1.0, 2, 2 into [1, {k: v}] adds a single 2, and removing 1 and {k:
  // 1.0} from [1, 2, 1, {k: 1}] leaves [2].
  const Case cases[] = {
      {"set replaces the document", nested, Write::set("c/d", m({{"b", Value(1)}})), m({{"b", Value(1)}})},
      {"merge deep-merges nested maps", nested,
       Write::setMerge("c/d", m({{"a", Value(m({{"y", Value(3)}, {"z", Value(4)}}))}})),
       m({{"a", Value(m({{"x", Value(1)}, {"y", Value(3)}, {"z", Value(4)}}))}, {"keep", Value(true)}})},
      {"merge with a nested delete", nested,
       Write::setMerge("c/d", m({{"a", Value(m({{"x", Value::deleteField()}}))}})),
       m({{"a", Value(m({{"y", Value(2)}}))}, {"keep", Value(true)}})},
      {"merge with a top-level delete", nested, Write::setMerge("c/d", m({{"keep", Value::deleteField()}})),
       m({{"a", Value(m({{"x", Value(1)}, {"y", Value(2)}}))}})},
      {"merge of an empty map sets it", nested, Write::setMerge("c/d", m({{"a", Value(Map{})}})),
       m({{"a", Value(Map{})}, {"keep", Value(true)}})},
      {"merge fields replace only the listed fields", nested,
       Write::setMergeFields("c/d", m({{"a", Value(m({{"z", Value(9)}}))}, {"keep", Value(false)}}),
                             {FieldPath::fromDotted("a")}),
       m({{"a", Value(m({{"z", Value(9)}}))}, {"keep", Value(true)}})},
      {"merge fields with a delete as a listed field's value", nested,
       Write::setMergeFields("c/d", m({{"keep", Value::deleteField()}, {"a", Value(5)}}),
                             {FieldPath::fromDotted("keep")}),
       m({{"a", Value(m({{"x", Value(1)}, {"y", Value(2)}}))}})},
      {"merge fields with a delete at a listed dotted path", nested,
       Write::setMergeFields("c/d", m({{"a", Value(m({{"x", Value::deleteField()}}))}}),
                             {FieldPath::fromDotted("a.x")}),
       m({{"a", Value(m({{"y", Value(2)}}))}, {"keep", Value(true)}})},
      {"update with a transform nested in a map value", point,
       Write::update("c/d", m({{"m", Value(m({{"t", Value::serverTimestamp()}}))}})),
       m({{"x", Value(1)}, {"y", Value(2)}, {"m", Value(m({{"t", Value(kCommit)}}))}})},
      {"merge fields with a dotted path", nested,
       Write::setMergeFields("c/d", m({{"a", Value(m({{"x", Value(5)}, {"y", Value(6)}}))}}),
                             {FieldPath::fromDotted("a.x")}),
       m({{"a", Value(m({{"x", Value(5)}, {"y", Value(2)}}))}, {"keep", Value(true)}})},
      {"merge on a missing document creates it", std::nullopt, Write::setMerge("c/d", m({{"a", Value(1)}})),
       m({{"a", Value(1)}})},
      {"update with dotted paths", nested, Write::update("c/d", m({{"a.x", Value(10)}, {"b.c", Value("new")}})),
       m({{"a", Value(m({{"x", Value(10)}, {"y", Value(2)}}))},
          {"b", Value(m({{"c", Value("new")}}))},
          {"keep", Value(true)}})},
      {"update replaces a whole map", nested, Write::update("c/d", m({{"a", Value(m({{"z", Value(0)}}))}})),
       m({{"a", Value(m({{"z", Value(0)}}))}, {"keep", Value(true)}})},
      {"update deletes nested fields", nested, Write::update("c/d", m({{"a.y", Value::deleteField()}})),
       m({{"a", Value(m({{"x", Value(1)}}))}, {"keep", Value(true)}})},
      {"update through a non-map replaces it", m({{"a", Value(1)}}), Write::update("c/d", m({{"a.b", Value(2)}})),
       m({{"a", Value(m({{"b", Value(2)}}))}})},
      {"delete", nested, Write::remove("c/d"), std::nullopt},
      {"server timestamp", point, Write::setMerge("c/d", m({{"t", Value::serverTimestamp()}})),
       m({{"x", Value(1)}, {"y", Value(2)}, {"t", Value(kCommit)}})},
      {"server timestamp nested in a set", std::nullopt,
       Write::set("c/d", m({{"m", Value(m({{"t", Value::serverTimestamp()}}))}})),
       m({{"m", Value(m({{"t", Value(kCommit)}}))}})},
      {"increment an int", point, Write::update("c/d", m({{"x", Value::increment(qint64(5))}})),
       m({{"x", Value(6)}, {"y", Value(2)}})},
      {"increment an int by a double", point, Write::update("c/d", m({{"x", Value::increment(0.5)}})),
       m({{"x", Value(1.5)}, {"y", Value(2)}})},
      {"increment a missing field", point, Write::update("c/d", m({{"n", Value::increment(qint64(3))}})),
       m({{"x", Value(1)}, {"y", Value(2)}, {"n", Value(3)}})},
      {"increment a string replaces it", m({{"s", Value("x")}}),
       Write::update("c/d", m({{"s", Value::increment(2.5)}})), m({{"s", Value(2.5)}})},
      {"increment saturates", m({{"n", Value(std::numeric_limits<qint64>::max() - 1)}}),
       Write::update("c/d", m({{"n", Value::increment(qint64(10))}})),
       m({{"n", Value(std::numeric_limits<qint64>::max())}})},
      {"increment in a plain set starts from the operand", point,
       Write::set("c/d", m({{"x", Value::increment(qint64(4))}})), m({{"x", Value(4)}})},
      {"array union skips equal elements, maps by value",
       m({{"a", Value(Array{Value(1), Value(m({{"k", Value("v")}}))})}}),
       Write::update("c/d",
                     m({{"a", Value::arrayUnion({Value(m({{"k", Value("v")}})), Value(1.0), Value(2), Value(2)})}})),
       m({{"a", Value(Array{Value(1), Value(m({{"k", Value("v")}})), Value(2)})}})},
      {"array union on a non-array", m({{"a", Value("x")}}),
       Write::update("c/d", m({{"a", Value::arrayUnion({Value(1)})}})), m({{"a", Value(Array{Value(1)})}})},
      {"array remove removes every equal element",
       m({{"a", Value(Array{Value(1), Value(2), Value(1), Value(m({{"k", Value(1)}}))})}}),
       Write::update("c/d", m({{"a", Value::arrayRemove({Value(1), Value(m({{"k", Value(1.0)}}))})}})),
       m({{"a", Value(Array{Value(2)})}})},
      {"array remove on a missing field gives an empty array", Map{},
       Write::setMerge("c/d", m({{"a", Value::arrayRemove({Value(1)})}})), m({{"a", Value(Array{})}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Refusal is an exception, so a row that is wrongly refused ends the whole table here and not
    // just its own turn.
    validateWrite(c.write);
    const std::optional<Map> result = applyWrite(c.write, c.before, kCommit);
    // Has to be fatal: the block below dereferences `expected` whenever there is a result, which
    // needs both optionals to agree.
    ASSERT_EQ(result.has_value(), c.expected.has_value());
    if (result) {
      // Compares whole documents, so a field that should have stayed untouched counts as much as
      // the written one.
      EXPECT_TRUE(Value(*result).identical(Value(*c.expected))) << Value(*result).debugString().toStdString();
    }
  }
}

// Each row breaks one rule: a delete marker has nothing to act on in a plain set, "a" and "a.b"
// overlap because one path contains the other, and the listed merge field "b" is not in the data.
// "c" has one segment and so names a collection, and "c//d" has an empty segment in the middle.
TEST(ValidateWrite, RefusesMisuse) {
  struct Case {
    const char* name;
    Write write;
  };
  const Case cases[] = {
      {"delete in a plain set", Write::set("c/d", m({{"a", Value::deleteField()}}))},
      {"transform inside an array", Write::set("c/d", m({{"a", Value(Array{Value::serverTimestamp()})}}))},
      {"overlapping update paths", Write::update("c/d", m({{"a", Value(1)}, {"a.b", Value(2)}}))},
      {"empty update", Write::update("c/d", Map{})},
      {"merge field missing from data",
       Write::setMergeFields("c/d", m({{"a", Value(1)}}), {FieldPath::fromDotted("b")})},
      {"collection path", Write::set("c", Map{})},
      {"empty segment", Write::set("c//d", Map{})},
  };
  // Takes the name and the write separately because the two lists have different row types.
  // Acceptance is a non-fatal failure, so the remaining writes are still tried.
  auto expectRefused = [](const char* name, const Write& write) {
    try {
      validateWrite(write);
      ADD_FAILURE() << name << " was accepted";
    } catch (const DocdbError& e) {
      // The type alone is not enough, since other database errors share it; only InvalidArgument
      // counts as a refusal.
      EXPECT_EQ(e.code(), ErrorCode::InvalidArgument) << name;
    }
  };
  for (const Case& c : cases) expectRefused(c.name, c.write);
  for (const test::InvalidWriteCase& c : test::invalidWriteCases()) expectRefused(c.name, c.write);
}

}  // namespace
}  // namespace dorv::platform::docdb
