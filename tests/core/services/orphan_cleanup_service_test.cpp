// The orphan clean-up through the program's rules: the walls a user may list leave out other
// users' hidden walls, so a wall missing from the list is asked for by id, once per run, and only
// one that is not there takes the user's records and favourites with it.
#include <gtest/gtest.h>

#include "core/services/orphan_cleanup_service.h"
#include "tests/platform/async/capture.h"
#include "tests/support/backend_fixture.h"

namespace dorv::core {
namespace {

using platform::async::test::capture;
using platform::docdb::Map;
using platform::docdb::Write;

TEST(OrphanCleanupTest, KeepsWhatPointsAtAnotherUsersHiddenWallRemovesWhatPointsAtADeletedOne) {
  dorv::test::TestBackend backend;
  backend.serverWrite({
      Write::set("walls/hidden", {{"creatorId", "u2"}, {"hidden", true}, {"routeCount", 1}}),
      Write::set("walls/hidden/routes/r1", {{"creatorId", "u2"}, {"name", "Crimp"}}),
      Write::set("walls/open", {{"creatorId", "u2"}, {"hidden", false}, {"routeCount", 0}}),
      Write::set("userRouteStats/u1_r1", {{"uid", "u1"}, {"wallId", "hidden"}, {"routeId", "r1"}}),
      Write::set("routeFavorites/u1_r1", {{"userId", "u1"}, {"wallId", "hidden"}, {"routeId", "r1"}}),
      Write::set("favorites/u1_hidden", {{"userId", "u1"}, {"wallId", "hidden"}}),
      Write::set("favorites/u1_open", {{"userId", "u1"}, {"wallId", "open"}}),
      Write::set("userRouteStats/u1_r9", {{"uid", "u1"}, {"wallId", "deleted"}, {"routeId", "r9"}}),
      Write::set("favorites/u1_deleted", {{"userId", "u1"}, {"wallId", "deleted"}}),
  });
  auto client = backend.makeClient("u1");
  OrphanCleanupServiceUser cleanup(*client->db);
  const int before = client->transport->requestsSent();
  auto out = capture(cleanup.cleanForUser("u1"));
  backend.settle();
  ASSERT_TRUE(out->done);
  ASSERT_TRUE(out->value) << platform::async::describeError(out->error).toStdString();
  EXPECT_FALSE(out->value->skipped);
  EXPECT_EQ(out->value->deleted, 2);
  for (const char* kept : {"userRouteStats/u1_r1", "routeFavorites/u1_r1", "favorites/u1_hidden", "favorites/u1_open"})
    EXPECT_TRUE(backend.serverDocument(kept)) << kept;
  for (const char* removed : {"userRouteStats/u1_r9", "favorites/u1_deleted"})
    EXPECT_FALSE(backend.serverDocument(removed)) << removed;
  // The four lists, one get of each unlisted wall (the hidden wall is named three times), one of
  // the route and the two deletions.
  EXPECT_EQ(client->transport->requestsSent() - before, 4 + 2 + 1 + 2);
}

TEST(OrphanCleanupTest, ARefusedRouteCountsAsExistingAndTheScanGoesOn) {
  test::TestBackend backend;
  backend.serverWrite({
      Write::set("walls/open", {{"creatorId", "u2"}, {"hidden", false}, {"routeCount", 1}}),
      Write::set("walls/open/routes/secret", {{"creatorId", "u2"}, {"name", "Secret"}, {"hidden", true}}),
      Write::set("userRouteStats/u1_a", {{"uid", "u1"}, {"wallId", "open"}, {"routeId", "secret"}}),
      Write::set("userRouteStats/u1_b", {{"uid", "u1"}, {"wallId", "open"}, {"routeId", "gone"}}),
  });
  auto client = backend.makeClient("u1");
  OrphanCleanupServiceUser cleanup(*client->db);
  auto out = capture(cleanup.cleanForUser("u1"));
  backend.settle();
  ASSERT_TRUE(out->done);
  ASSERT_TRUE(out->value) << platform::async::describeError(out->error).toStdString();
  EXPECT_TRUE(backend.serverDocument("userRouteStats/u1_a"));   // another user's hidden route
  EXPECT_FALSE(backend.serverDocument("userRouteStats/u1_b"));  // a deleted route, after it
}

}  // namespace
}  // namespace dorv::core
