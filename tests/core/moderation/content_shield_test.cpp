/*
 * Asks a ContentShield, built from hidden user ids and hidden content paths, what it hides. Users
 * are matched by id and walls by path. A route is hidden by its creator, by a co-author or by its
 * own path. The remaining tests cover the shared empty shield and equality.
 */
#include <gtest/gtest.h>

#include "core/moderation/content_shield.h"

namespace dorv::core {
namespace {

TEST(ContentShieldTest, AnswersEachQuestion) {
  // Ids are matched against whole paths: route r1 on wall w1 fits "walls/w1/routes/r1", while r2
  // and the wall w1 itself stay visible. hidesWall("a1") is true through "outdoorAreas/a1", so one
  // question covers both collections.
  const ContentShield shield({"blocked", "blocker"}, {"walls/w1/routes/r1", "walls/w2", "outdoorAreas/a1"});
  struct Case {
    const char* name;
    bool actual;
    bool expected;
  };
  const Case cases[] = {
      {"blocked user", shield.hidesUser(QStringLiteral("blocked")), true},
      {"user who blocked me", shield.hidesUser(QStringLiteral("blocker")), true},
      {"other user", shield.hidesUser(QStringLiteral("friend")), false},
      {"empty uid", shield.hidesUser(QString()), false},
      {"absent uid", shield.hidesUser(std::nullopt), false},
      {"route of a hidden creator", shield.hidesRoute(QStringLiteral("blocked"), "r9", "w9"), true},
      {"route with a blocked co-author",
       shield.hidesRoute(QStringLiteral("friend"), "r9", "w9", QStringList{"x", "blocked"}), true},
      {"route with clean co-authors", shield.hidesRoute(QStringLiteral("friend"), "r9", "w9", QStringList{"x"}), false},
      {"reported route", shield.hidesRoute(QStringLiteral("friend"), "r1", "w1"), true},
      {"other route of the same creator", shield.hidesRoute(QStringLiteral("friend"), "r2", "w1"), false},
      {"reported wall", shield.hidesWall("w2"), true},
      {"reported outdoor area", shield.hidesWall("a1"), true},
      {"other wall", shield.hidesWall("w1"), false},
      {"path", shield.hidesPath("walls/w2"), true},
  };
  for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected) << c.name;
}

TEST(ContentShieldTest, EmptyShieldHidesNothing) {
  const ContentShield& e = ContentShield::empty();
  // The empty shield is one shared object, checked by address.
  EXPECT_EQ(&e, &ContentShield::empty());
  EXPECT_FALSE(e.hidesUser(QStringLiteral("a")));
  EXPECT_FALSE(e.hidesRoute(QStringLiteral("a"), "r", "w", QStringList{"b"}));
  EXPECT_FALSE(e.hidesWall("w"));
}

TEST(ContentShieldTest, EqualityIgnoresOrder) {
  const ContentShield a({"u1", "u2"}, {"p1", "p2"});
  const ContentShield b({"u2", "u1"}, {"p2", "p1"});
  const ContentShield c({"u1"}, {"p1", "p2"});
  EXPECT_EQ(a, b);
  // Equal shields must hash alike, so the hash cannot depend on the order of the ids or paths.
  EXPECT_EQ(a.hash(), b.hash());
  EXPECT_NE(a, c);
  EXPECT_EQ(a.hiddenUidsInOrder(), (QStringList{"u1", "u2"}));
}

}  // namespace
}  // namespace dorv::core
