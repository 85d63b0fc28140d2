// The persistent list against a vector doing the same edits, and earlier copies left as they were.
#include <gtest/gtest.h>

#include <random>

#include "platform/docdb/client/persistent_list.h"

namespace dorv::platform::docdb {
namespace {

// Makes the same random edits to a PersistentList<int> and a std::vector and compares the two,
// then checks partitionPoint() against std::lower_bound. Copies of the list are stored with the
// vector of that moment and compared after the last edit, so a later edit that reached shared data
// would show.
std::vector<int> contents(const PersistentList<int>& list) {
  std::vector<int> out;
  for (int v : list) out.push_back(v);
  return out;
}

TEST(PersistentListTest, EditsMatchAVectorAndLeaveCopiesUnchanged) {
  std::mt19937 random(7);
  struct Case {
    const char* name;
    size_t initial;
    int edits;
  };
  const Case cases[] = {{"from empty", 0, 2000}, {"from a built list", 1000, 2000}, {"single element", 1, 50}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<int> model;
    for (size_t i = 0; i < c.initial; ++i) model.push_back(int(i));
    PersistentList<int> list(model);
    std::vector<std::pair<PersistentList<int>, std::vector<int>>> copies;
    for (int e = 0; e < c.edits; ++e) {
      const int kind = int(random() % 4);
      // Half the draws insert, a quarter erase and a quarter set. An empty model forces an insert,
      // because the other branches take a remainder by its size.
      if (kind < 2 || model.empty()) {
        // The extra one lets an insert land behind the last element.
        const size_t at = random() % (model.size() + 1);
        model.insert(model.begin() + qsizetype(at), e + 100000);
        list.insert(at, e + 100000);
      } else if (kind == 2) {
        const size_t at = random() % model.size();
        model.erase(model.begin() + qsizetype(at));
        list.erase(at);
      } else {
        const size_t at = random() % model.size();
        model[at] = -e;
        list.set(at, -e);
      }
      if (e % 97 == 0) copies.emplace_back(list, model);
    }
    ASSERT_EQ(list.size(), model.size());
    EXPECT_EQ(contents(list), model);
    for (size_t i = 0; i < model.size(); i += 37) EXPECT_EQ(list[i], model[i]) << "at " << i;
    for (const auto& [copy, expected] : copies) EXPECT_EQ(contents(copy), expected) << "a copy kept its contents";
  }
}

TEST(PersistentListTest, PartitionPointFindsThePlaceInOrder) {
  std::vector<int> sorted;
  for (int i = 0; i < 500; ++i) sorted.push_back(i * 2);
  const PersistentList<int> list(sorted);
  // The list holds the even numbers 0 to 998. Probe 499 falls between two of them and gives 250,
  // -1 gives 0, and 999 gives 500, the size, as no element fails the predicate.
  for (int probe : {-1, 0, 1, 2, 499, 500, 998, 999}) {
    const size_t expected = size_t(std::lower_bound(sorted.begin(), sorted.end(), probe) - sorted.begin());
    EXPECT_EQ(list.partitionPoint([&](int v) { return v < probe; }), expected) << probe;
  }
  EXPECT_EQ(PersistentList<int>().partitionPoint([](int) { return true; }), 0u);
}

}  // namespace
}  // namespace dorv::platform::docdb
