/*
 * Checks how a route id and a wall id become a short slug, and how the service stores a link under
 * it. The memory store keeps its documents by slug, and the service tests compute that slug with
 * forRoute to find the write count. Both sides must therefore treat the ids in the same way.
 */
#include "core/utils/short_links.h"

#include <QEventLoop>

#include <gtest/gtest.h>

using namespace dorv::core;

namespace {

// A failed ASSERT leaves only this helper, so the calling test carries on.
void run(dorv::platform::async::Task<void> task) {
  // The memory store never suspends, so the task has finished when it returns.
  ASSERT_TRUE(task.isReady());
}

TEST(ShortSlugTest, HashOfWallAndRouteIds) {
  // The literal pins the hash: a changed algorithm would give existing routes other slugs. An
  // empty wall id is accepted here.
  EXPECT_EQ(ShortSlugUtils::forRoute(QStringLiteral("abc"), QString()), QStringLiteral("zahekefuta"));
  const QString a = ShortSlugUtils::forRoute(QStringLiteral("abc"), QStringLiteral("w1"));
  const QString b = ShortSlugUtils::forRoute(QStringLiteral("abc"), QStringLiteral("w2"));
  EXPECT_NE(a, QStringLiteral("zahekefuta"));
  EXPECT_NE(a, b);
  EXPECT_EQ(a, ShortSlugUtils::forRoute(QStringLiteral("abc"), QStringLiteral("w1")));
  EXPECT_EQ(a.size(), 10);
  // Five pairs make the ten characters, so even positions hold consonants and odd ones vowels.
  for (int i = 0; i < 10; i += 2) {
    EXPECT_TRUE(QStringLiteral("bcdfghjklmnprstvz").contains(a[i])) << a.toStdString();
    EXPECT_TRUE(QStringLiteral("aeiou").contains(a[i + 1])) << a.toStdString();
  }
}

TEST(ShortLinkServiceTest, LinkForms) {
  const QString slug = ShortSlugUtils::forRoute(QStringLiteral("abc"), QString());
  EXPECT_EQ(ShortLinkService::routeUrl(QStringLiteral("abc"), QString()), QStringLiteral("https://dorv.sk/r/") + slug);
  EXPECT_EQ(ShortLinkService::routeDisplayUrl(QStringLiteral("abc"), QString()), QStringLiteral("dorv.sk/r/") + slug);
}

// What the stores share runs in short_link_stores_test.cpp; the memory store also counts merges.
TEST(ShortLinkServiceTest, EveryEnsureMergesOnceAndNeverOverAnotherRoutesSlug) {
  MemoryShortLinkStore store;
  ShortLinkService service(store);
  const QString slug = ShortSlugUtils::forRoute(QStringLiteral("r1"), QStringLiteral("w1"));
  run(service.ensureRouteShortLink(QStringLiteral(" 6A+ "), QStringLiteral(" r1 "), QStringLiteral("n"),
                                   QStringLiteral(" w1 ")));
  run(service.ensureRouteShortLink(QString(40, QLatin1Char('g')), QStringLiteral("r1"), QStringLiteral("   "),
                                   QStringLiteral("w1")));
  // Blanks around the ids are trimmed before hashing, so both calls reach one document and its
  // count is 2.
  EXPECT_EQ(store.documents[slug].writes, 2);

  const QString other = ShortSlugUtils::forRoute(QStringLiteral("r2"), QStringLiteral("w1"));
  // Setting the fields directly does not count as a write. The document under r2's slug names w9
  // and r9, so ensure must leave it alone.
  store.documents[other].fields = {QStringLiteral("w9"), QStringLiteral("r9"), QStringLiteral("Other"), std::nullopt};
  run(service.ensureRouteShortLink(QString(), QStringLiteral("r2"), QStringLiteral("Mine"), QStringLiteral("w1")));
  EXPECT_EQ(store.documents[other].writes, 0);
}

// Ids that are empty after trimming, or that hold a slash or an inner blank, write no document. An
// empty wall id is refused here although forRoute accepts one.
TEST(ShortLinkServiceTest, UnsafeIdsWriteNothing) {
  struct Case {
    const char* name;
    QString wall, route;
  };
  const Case cases[] = {
      {"slash in wall id", QStringLiteral("w/1"), QStringLiteral("r1")},
      {"blank inside route id", QStringLiteral("w1"), QStringLiteral("r 1")},
      {"empty route id", QStringLiteral("w1"), QStringLiteral("  ")},
      {"empty wall id", QString(), QStringLiteral("r1")},
  };
  for (const Case& c : cases) {
    MemoryShortLinkStore store;
    ShortLinkService service(store);
    run(service.ensureRouteShortLink(QString(), c.route, QStringLiteral("n"), c.wall));
    EXPECT_TRUE(store.documents.isEmpty()) << c.name;
  }
}

}  // namespace
