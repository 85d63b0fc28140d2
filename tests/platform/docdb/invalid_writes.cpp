/*
 * Supplies writes that must be refused, as plain data, together with the starting fields of the
 * one document they are aimed at. The cases put field deletes or transforms where they do not
 * belong, and the last two fail on a contradictory precondition and on overlapping merge paths. A
 * test can store the target fields, run each write and see that the fields are unchanged.
 */
#include "tests/platform/docdb/invalid_writes.h"

namespace dorv::platform::docdb::test {

// The names match the top-level fields the cases write, so a refused write that was applied anyway
// would show: `keep` would turn false or go, and `a` or `list` would change.
Map invalidWriteTargetFields() {
  return Map{
      {"a", Value(Map{{"b", Value(1)}, {"c", Value(2)}})}, {"keep", Value(true)}, {"list", Value(Array{Value(1)})}};
}

// The lambda builds the table on the first call, and later calls return a reference to that same
// table, which stays valid until the program ends.
const std::vector<InvalidWriteCase>& invalidWriteCases() {
  static const std::vector<InvalidWriteCase> cases = [] {
    const QString path = QString::fromLatin1(kInvalidWriteTarget);
    const Value del = Value::deleteField();
    // An update needs its document to exist, while this precondition demands that it does not, so
    // no state of the store could satisfy both.
    Write existsFalse = Write::update(path, Map{{"keep", Value(false)}});
    existsFalse.precondition = Precondition{false, std::nullopt};
    return std::vector<InvalidWriteCase>{
        {"update with a delete inside a map value", Write::update(path, Map{{"a", Value(Map{{"b", del}})}})},
        {"update with a delete deep inside a map value",
         Write::update(path, Map{{"a", Value(Map{{"x", Value(Map{{"y", del}})}})}})},
        {"plain set with a delete", Write::set(path, Map{{"keep", del}})},
        {"plain set with a nested delete", Write::set(path, Map{{"a", Value(Map{{"b", del}})}})},
        {"merge fields with a delete outside them",
         Write::setMergeFields(path, Map{{"keep", Value(false)}, {"a", del}}, {FieldPath::fromDotted("keep")})},
        {"merge fields with a delete inside a listed field's value",
         Write::setMergeFields(path, Map{{"a", Value(Map{{"b", del}})}}, {FieldPath::fromDotted("a")})},
        {"server timestamp in an array", Write::setMerge(path, Map{{"list", Value(Array{Value::serverTimestamp()})}})},
        {"increment in a map in an array",
         Write::update(path, Map{{"list", Value(Array{Value(Map{{"n", Value::increment(qint64(1))}})})}})},
        {"array union in a map in an array in a set",
         Write::set(path, Map{{"list", Value(Array{Value(Map{{"u", Value::arrayUnion({Value(1)})}})})}})},
        {"array remove in a map in an array in an update's map",
         Write::update(path,
                       Map{{"a", Value(Map{{"l", Value(Array{Value(Map{{"r", Value::arrayRemove({Value(1)})}})})}})}})},
        {"server timestamp in a map of an array union",
         Write::update(path, Map{{"list", Value::arrayUnion({Value(Map{{"t", Value::serverTimestamp()}})})}})},
        {"update that requires a missing document", existsFalse},
        {"overlapping merge fields", Write::setMergeFields(path, Map{{"a", Value(Map{{"b", Value(5)}})}},
                                                           {FieldPath::fromDotted("a"), FieldPath::fromDotted("a.b")})},
    };
  }();
  return cases;
}

}  // namespace dorv::platform::docdb::test
