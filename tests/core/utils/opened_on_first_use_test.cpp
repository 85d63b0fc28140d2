/*
 * Checks a pointer-like handle that calls its opener at the first read and keeps the result, null
 * included. Copies share that state, and a handle made from a plain pointer has nothing to open.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "core/utils/opened_on_first_use.h"

namespace dorv::core {
namespace {

TEST(OpenedOnFirstUseTest, OpensOnceOnTheFirstReadAndCopiesShareTheOpening) {
  int value = 7;
  int opened = 0;
  OpenedOnFirstUse<int> handle(std::function<int*()>([&] {
    ++opened;
    return &value;
  }));
  // Copied before the first read, so that reading through the copy must also open the original.
  const OpenedOnFirstUse<int> copy = handle;
  EXPECT_FALSE(handle.opened());
  EXPECT_EQ(opened, 0);

  EXPECT_EQ(*copy, 7);
  EXPECT_TRUE(handle.opened());
  EXPECT_EQ(handle.get(), &value);
  EXPECT_TRUE(handle);
  EXPECT_EQ(opened, 1);
}

TEST(OpenedOnFirstUseTest, PlainPointersAndNullNeverOpen) {
  int value = 3;
  const OpenedOnFirstUse<int> plain = &value;
  const OpenedOnFirstUse<int> none = nullptr;
  const OpenedOnFirstUse<int> empty;
  EXPECT_TRUE(plain.opened());
  EXPECT_EQ(plain.get(), &value);
  EXPECT_FALSE(none);
  EXPECT_FALSE(empty);
  // An opener that finds nothing leaves the handle null, and is not asked again.
  int asked = 0;
  const OpenedOnFirstUse<int> nothing(std::function<int*()>([&]() -> int* {
    ++asked;
    return nullptr;
  }));
  EXPECT_FALSE(nothing);
  EXPECT_FALSE(nothing);
  EXPECT_EQ(asked, 1);
}

TEST(OpenedOnFirstUseTest, AnOpenerThatThrowsIsAskedAgain) {
  int value = 1;
  int asked = 0;
  const OpenedOnFirstUse<int> handle(std::function<int*()>([&]() -> int* {
    // Failing on the first call alone shows that an exception is not remembered as a result,
    // unlike a returned null: the handle stays unopened and the second get() succeeds.
    if (++asked == 1) throw std::runtime_error("the file is locked");
    return &value;
  }));
  EXPECT_THROW(handle.get(), std::runtime_error);
  EXPECT_FALSE(handle.opened());
  EXPECT_EQ(handle.get(), &value);
  EXPECT_EQ(asked, 2);
}

}  // namespace
}  // namespace dorv::core
