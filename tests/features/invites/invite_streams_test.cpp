// The meetup streams and providers: the merge of two lists, the upcoming list of three, the unseen
// count with its stored seen time, and the whole flow with a friend and a stranger on one backend
// (friends-only meetups reach only the friends the owner still follows), and two clients of one
// owner creating at once.
#include <gtest/gtest.h>

#include "core/data/database_provider.h"
#include "core/providers/shared_preferences_provider.h"
#include "core/services/rate_limits.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/invites/data/invites_repository_impl.h"
#include "features/invites/presentation/invite_providers.h"
#include "features/moderation/presentation/moderation_providers.h"
#include "platform/backend/server_store.h"
#include "platform/device/preferences_store.h"
#include "platform/docdb/write.h"
#include "tests/platform/async/capture.h"
#include "tests/support/backend_fixture.h"

namespace dorv::invites {
namespace {

using platform::async::Stream;
using platform::async::StreamController;
using platform::async::test::capture;
using platform::docdb::Map;
using platform::docdb::Timestamp;
using platform::docdb::Value;
using platform::docdb::Write;
using platform::state::AsyncValue;
using platform::state::ProviderContainer;
using platform::state::ProviderSubscription;

// Only the fields that merging, sorting and counting look at are set. The expiry is one day after
// the start, so a start two days ago is already over. `updatedAt` stays unset, which makes two
// invites with the same id compare equal.
Invite made(const QString& id, QDateTime startsAt, std::optional<int> time = std::nullopt,
            const QString& owner = "o1") {
  Invite invite;
  invite.id = id;
  invite.ownerId = owner;
  invite.startsAt = startsAt;
  invite.time = time;
  invite.expiresAt = startsAt.addDays(1);
  return invite;
}

// Lists are compared by their ids in order, which also gives readable messages when a test fails.
QStringList idsOf(const QList<Invite>& invites) {
  QStringList ids;
  for (const Invite& invite : invites) ids.append(invite.id);
  return ids;
}

// The merge emits nothing until each side has sent a list; after that a new list on either side is
// joined with the last one of the other. An error is handed on without ending the subscription or
// clearing what was received.
TEST(InviteStreams, AMergeWaitsForBothSidesKeepsFirstPlacesPassesErrorsAndCancelsBoth) {
  StreamController<QList<Invite>> a;
  StreamController<QList<Invite>> b;
  const QDateTime t(QDate(2026, 5, 1), QTime(10, 0));
  std::vector<QStringList> lists;
  int errors = 0;
  auto subscription =
      mergeInviteLists(a.stream(), b.stream())
          .listen([&](const QList<Invite>& l) { lists.push_back(idsOf(l)); }, [&](std::exception_ptr) { ++errors; });
  a.add({made("x", t), made("y", t)});
  EXPECT_TRUE(lists.empty()) << "B has not spoken";
  // It has the id of the first item of A but another place, so the merge has to recognise it by
  // id. The lists hold ids only, so what is checked is the position.
  Invite later = made("x", t);
  later.place = "moved";
  b.add({made("z", t), later});
  // ASSERT stops the test here if nothing came, since back() on an empty vector is undefined.
  ASSERT_EQ(lists.size(), 1u);
  EXPECT_EQ(lists.back(), (QStringList{"x", "y", "z"})) << "a repeated id keeps its first place";
  b.addError(std::runtime_error("b failed"));
  EXPECT_EQ(errors, 1);
  // A now holds only y, and B still holds its last list, z and x. Since x is gone from A it takes
  // its place from B, hence y, z, x.
  a.add({made("y", t)});
  EXPECT_EQ(lists.back(), (QStringList{"y", "z", "x"})) << "both keep running after an error";
  // Checked before cancelling too, so that the two false results afterwards show the effect of
  // cancel() and not of the earlier error.
  EXPECT_TRUE(a.hasListener());
  EXPECT_TRUE(b.hasListener());
  subscription.cancel();
  EXPECT_FALSE(a.hasListener());
  EXPECT_FALSE(b.hasListener());
}

// Only the public list decides about error and loading. The friends' and own lists add items when
// they have them and otherwise count as empty, so a failing friends' list does not blank the
// screen.
TEST(InviteStreams, TheUpcomingListFollowsThePublicListAndSortsTotally) {
  const QDateTime now(QDate(2026, 5, 1), QTime(8, 0));
  const QDateTime day(QDate(2026, 5, 2), QTime(0, 0));
  const auto data = [](QList<Invite> l) { return AsyncValue<InviteList>::data(InviteList{std::move(l)}); };
  const auto failed = AsyncValue<InviteList>::error(std::make_exception_ptr(std::runtime_error("public")));
  const auto loading = AsyncValue<InviteList>::loading();
  // It starts two days before now and so expired one day before now.
  Invite expired = made("old", now.addDays(-2));
  // Four of these start at the same midnight and three of them would be shown. "t" has the time 0,
  // which is a real time and not all day, so it comes before "a" and "b"; those two are ordered by
  // id. "late" starts an hour after them and comes last.
  const QList<Invite> shown = {made("b", day),    made("a", day),
                               made("t", day, 0), made("late", day.addSecs(3600), 60),
                               expired,           made("hidden", day, 9 * 60, "blocked")};
  struct Case {
    const char* name;
    AsyncValue<InviteList> publicList, friendList, ownList;
    // One text covers all outcomes, so the table needs no separate columns for error and loading.
    const char* state;  // "error", "loading" or the ids
  } cases[] = {
      {"a public error wins", failed, data({made("f", day)}), data({made("o", day)}), "error"},
      {"public loading is loading", loading, data({made("f", day)}), data({made("o", day)}), "loading"},
      {"the others' errors and loading leave their items out", data({made("p", day)}),
       AsyncValue<InviteList>::error(std::make_exception_ptr(std::runtime_error("friends"))), loading, "p"},
      {"timed before all-day, then by id; expired and hidden ones left out", data(shown), data({}), data({}),
       "t,a,b,late"},
      {"one per id, the later list's item", data({made("p", day)}), data({made("p", day, 30)}), data({made("q", day)}),
       "p,q"},
  };
  for (const Case& c : cases) {
    // The set holds owner ids, not meetup ids: it takes out "hidden" through its owner "blocked".
    const AsyncValue<InviteList> result = upcomingOf(c.publicList, c.friendList, c.ownList, {"blocked"}, now);
    QString state;
    // The error is asked first, so a result holding an error counts as one even if it also has a
    // value.
    if (result.hasError())
      state = "error";
    else if (!result.hasValue())
      state = "loading";
    else
      state = idsOf(result.valueOrNull()->items).join(",");
    EXPECT_EQ(state, c.state) << c.name;
  }
  // The order does not depend on the order of the input.
  QList<Invite> reversed(shown.rbegin(), shown.rend());
  // "a" and "b" have the same start and both last all day. Without the id as the last criterion
  // their order would follow the input, and the reversed list could give b before a.
  EXPECT_EQ(idsOf(upcomingSorted(reversed, {}, now)), idsOf(upcomingSorted(shown, {}, now)));
  // Unseen: others' meetups created after the look; never one's own, never one without a time.
  QList<Invite> created = {made("n1", day), made("n2", day, std::nullopt, "me"), made("n3", day), made("n4", day)};
  // Seen at `now`: n1 was created a minute later and counts. n2 was too but belongs to "me", n3
  // came a minute earlier, and n4 has no creation time, so the count is 1.
  created[0].createdAt = now.addSecs(60);
  created[1].createdAt = now.addSecs(60);
  created[2].createdAt = now.addSecs(-60);
  EXPECT_EQ(unseenCount(created, "me", now), 1);
}

// One user's program on the shared backend: the client and the session's provider container.
struct Session {
  // The client comes first because the container's overrides take its database. Sign-in is
  // replaced by fixed values, so no login runs, and the content shield is empty. Storage is a null
  // handle: these tests save no photos.
  Session(test::TestBackend& backend, const QString& uid, const QString& cache = {})
      : uid(uid), client(backend.makeClient(uid, cache)) {
    auth::AppUser user;
    user.uid = uid;
    user.displayName = uid;
    const std::optional<auth::AppUser> signedIn = user;
    container = std::make_unique<ProviderContainer>(std::vector<platform::state::Override>{
        core::databaseProvider.overrideWithValue(core::DatabaseHandle(client->db.get())),
        core::storageProvider.overrideWithValue(core::StorageHandle(nullptr)),
        core::sharedPreferencesProvider.overrideWithValue(&prefs), auth::authStateProvider.overrideWithValue(signedIn),
        auth::currentUserProvider.overrideWithValue(signedIn),
        moderation::contentShieldProvider.overrideWithValue(core::ContentShield())});
  }
  InvitesRepository& repo() { return *container->read(invitesRepositoryProvider); }
  // The callbacks do nothing; the subscriptions are kept in `subs` so that the providers stay
  // listened to between the reads of a test.
  void watchAll() {
    subs.push_back(container->listen(upcomingInvitesProvider, [](const auto*, const auto&) {}));
    subs.push_back(container->listen(unseenInvitesCountProvider, [](const auto*, const auto&) {}));
  }
  // "-" stands for loading or failed, so that a test expecting an empty list does not pass on a
  // list that never arrived.
  QStringList upcoming() {
    const AsyncValue<InviteList> value = container->read(upcomingInvitesProvider);
    return value.hasValue() && !value.hasError() ? idsOf(value.valueOrNull()->items) : QStringList{"-"};
  }

  QString uid;
  // Members are destroyed in reverse order: the subscriptions, then the container, then the client
  // and the preferences. The container holds plain pointers to the last two, so it must stay
  // declared below them.
  platform::device::MemoryPreferencesStore prefs;
  std::unique_ptr<test::BackendClient> client;
  std::unique_ptr<ProviderContainer> container;
  std::vector<ProviderSubscription> subs;
};

class InvitesEndToEndTest : public ::testing::Test {
 protected:
  // The device's clock starts at the server's (the backend keeps the wall clock's time), so that
  // the server's creation times and the device's seen times compare as on one machine.
  InvitesEndToEndTest() {
    // The limits are kept for the whole process, so a save in an earlier test could otherwise hold
    // back one in this test.
    core::RateLimits::resetForTest();
    backend_.scheduler().setNow(QDateTime::currentDateTimeUtc());
  }
  // For work that must succeed: starts the task, lets the backend settle and expects it to be
  // finished without an error. Use capture() directly where a refusal is expected or the
  // connection is cut.
  template <typename T>
  std::shared_ptr<platform::async::test::Outcome<T>> run(platform::async::Task<T>&& task) {
    auto out = capture(std::move(task));
    backend_.settle();
    EXPECT_TRUE(out->done);
    EXPECT_FALSE(out->error) << platform::async::describeError(out->error).toStdString();
    return out;
  }
  // An all-day meetup for tomorrow by the backend's clock, taken as a local date because the day
  // is a local midnight. It is therefore upcoming however late in the day the tests run.
  InviteSave meetup(const QString& owner, InviteVisibility visibility, QStringList friends = {}) {
    InviteSave s;
    s.draft.place = "North wall";
    s.draft.day = QDateTime(backend_.scheduler().now().toLocalTime().date().addDays(1), QTime(0, 0));
    s.draft.visibility = visibility;
    s.friendIds = std::move(friends);
    s.ownerId = owner;
    s.ownerName = owner;
    return s;
  }
  // One direction only, so a friendship takes two calls. It is written as the server, so the
  // following user needs no session.
  void follow(const QString& from, const QString& to) {
    backend_.serverWrite({Write::set("follows/" + from + "_" + to,
                                     {{"followerId", from}, {"followedId", to}, {"createdAt", Value(Timestamp{1})}})});
  }

  // One server for all sessions of a test. As a member of the fixture it outlives the sessions,
  // which are locals of the test bodies.
  test::TestBackend backend_;
};

TEST_F(InvitesEndToEndTest, AFriendsOnlyMeetupReachesTheFriendAndNeverTheStranger) {
  Session owner(backend_, "owner"), friend_(backend_, "friend"), stranger(backend_, "stranger");
  follow("owner", "friend");
  follow("friend", "owner");
  // Watching starts before the meetup exists: the first run stores the seen time, and only what is
  // created after it counts as unseen.
  for (Session* s : {&owner, &friend_, &stranger}) s->watchAll();
  backend_.settle();
  EXPECT_EQ(friend_.container->read(invitesSeenAtProvider), backend_.scheduler().now());
  EXPECT_EQ(friend_.prefs.getInt(InvitesSeenAt::prefsKey("friend")), backend_.scheduler().now().toMSecsSinceEpoch())
      << "the first run stores now";
  EXPECT_TRUE(friend_.upcoming().isEmpty());

  // Without this step the creation time could equal the stored seen time, and the friend's count
  // would stay 0.
  backend_.advance(std::chrono::seconds(5));
  // The stranger is listed as a friend on purpose. The list alone must not open the meetup, since
  // the owner does not follow them.
  run(owner.repo().save(meetup("owner", InviteVisibility::friends, {"friend", "stranger"})));
  const QString id = Invite::idFor("owner", 0);
  EXPECT_EQ(owner.upcoming(), QStringList{id}) << "one's own";
  EXPECT_EQ(owner.container->read(unseenInvitesCountProvider), 0) << "one's own is never unseen";
  EXPECT_EQ(owner.container->read(ownActiveInviteCountProvider), 1);
  EXPECT_EQ(friend_.upcoming(), QStringList{id});
  EXPECT_EQ(friend_.container->read(unseenInvitesCountProvider), 1) << "the badge";
  EXPECT_TRUE(stranger.upcoming().isEmpty()) << "listed, but not followed by the owner";
  EXPECT_EQ(stranger.container->read(unseenInvitesCountProvider), 0);

  // The detail: the friend reads it, the stranger is refused.
  auto friendsView = friend_.container->listen(inviteByIdProvider(id), [](const auto*, const auto&) {});
  // The subscriptions are held in variables so that both details are still watched when they are
  // read after settling.
  auto strangersView = stranger.container->listen(inviteByIdProvider(id), [](const auto*, const auto&) {});
  backend_.settle();
  const AsyncValue<InviteLookup> seen = friend_.container->read(inviteByIdProvider(id));
  // Both ASSERTs guard the dereferences that follow; a failed EXPECT would carry on into an empty
  // optional.
  ASSERT_TRUE(seen.hasValue());
  ASSERT_TRUE(seen.valueOrNull()->invite.has_value());
  EXPECT_EQ(seen.valueOrNull()->invite->place, "North wall");
  EXPECT_TRUE(stranger.container->read(inviteByIdProvider(id)).hasError());
  // The owner's profile as the friend sees it.
  auto profile = friend_.container->listen(userInvitesProvider("owner"), [](const auto*, const auto&) {});
  backend_.settle();
  EXPECT_EQ(friend_.container->read(userInvitesProvider("owner")).valueOrNull()->items.size(), 1);

  // Looking at the meetups marks them seen, on this device too.
  backend_.advance(std::chrono::seconds(1));
  // The clock has moved on since the save, so the seen time now lies after the meetup's creation.
  // Both the provider and the stored preference must take the new time, or the badge would return
  // at the next start.
  friend_.container->notifier(invitesSeenAtProvider).markSeen();
  backend_.settle();
  EXPECT_EQ(friend_.container->read(unseenInvitesCountProvider), 0);
  EXPECT_EQ(friend_.prefs.getInt(InvitesSeenAt::prefsKey("friend")), backend_.scheduler().now().toMSecsSinceEpoch());

  // An edit does not make it unseen again; every snapshot reaches the list.
  InviteSave edit = meetup("owner", InviteVisibility::friends, {"friend"});
  // `editing` makes the save go to the stored meetup instead of a new slot. The count compares
  // creation times, which the edit leaves alone, so it must stay 0.
  edit.editing = *seen.valueOrNull()->invite;
  edit.draft.place = "South wall";
  run(owner.repo().save(edit));
  EXPECT_EQ(friend_.container->read(unseenInvitesCountProvider), 0);
  EXPECT_EQ(friend_.container->read(upcomingInvitesProvider).valueOrNull()->items.first().place, "South wall");

  // Once the owner no longer follows the friend, the meetup is gone for them.
  backend_.serverWrite({Write::remove("follows/owner_friend")});
  backend_.settle();
  EXPECT_TRUE(friend_.upcoming().isEmpty());
  EXPECT_EQ(friend_.container->read(userInvitesProvider("owner")).valueOrNull()->items.size(), 0);
  // The owner's own list does not depend on whom they follow, so it still has the meetup.
  EXPECT_EQ(owner.upcoming(), QStringList{id});

  // A public meetup reaches the stranger until the owner blocks them.
  const Timestamp later = Timestamp::fromDateTime(backend_.scheduler().now().addDays(2));
  // Written straight as the server and not through save(), with only the fields the lists need. It
  // expires in two days, so it counts as upcoming.
  backend_.serverWrite({Write::set(
      "invites/owner_1",
      {{"ownerId", "owner"}, {"visibility", "public"}, {"startsAt", Value(later)}, {"expiresAt", Value(later)}})});
  backend_.settle();
  EXPECT_EQ(stranger.upcoming(), QStringList{"owner_1"});
  // No meetup document changes here, only the owner's block list, so the stranger's list has to
  // react to the block by itself.
  backend_.serverWrite({Write::set("users/owner/blocks/stranger", {{"createdAt", Value(Timestamp{1})}})});
  backend_.settle();
  EXPECT_TRUE(stranger.upcoming().isEmpty()) << "the block is looked up again";
  // The block names only the stranger. The friend gets this public meetup without being followed,
  // while the friends-only one stays gone.
  EXPECT_EQ(friend_.upcoming(), QStringList{"owner_1"});
}

// While the connection is cut both edits are pending and have no save time, so they compare equal.
// A provider that dropped updates by equality would stay at "First edit".
TEST_F(InvitesEndToEndTest, TwoOfflineEditsBothReachTheWatchers) {
  Session owner(backend_, "owner");
  owner.watchAll();
  run(owner.repo().save(meetup("owner", InviteVisibility::public_)));
  // Read while still connected; both edits start from this same stored meetup, the second not from
  // the first.
  const Invite stored = owner.container->read(upcomingInvitesProvider).valueOrNull()->items.first();
  owner.client->transport->cutConnection();
  QStringList places;
  // Every place the list passes through is recorded, because the final state alone would not show
  // that the first edit was seen. Empty lists are skipped, as first() needs an item.
  auto listening = owner.container->listen(upcomingInvitesProvider, [&](const auto*, const AsyncValue<InviteList>& v) {
    if (v.hasValue() && !v.valueOrNull()->items.isEmpty()) places.append(v.valueOrNull()->items.first().place);
  });
  for (const char* place : {"First edit", "Second edit"}) {
    InviteSave edit = meetup("owner", InviteVisibility::public_);
    edit.editing = stored;
    edit.draft.place = place;
    // capture() and not run(), because run() expects the save to be finished and here the server
    // cannot answer.
    auto pending = capture(owner.repo().save(edit));
    backend_.settle();
  }
  EXPECT_TRUE(places.contains("First edit"));
  EXPECT_EQ(places.last(), "Second edit") << "both read `updatedAt` as none, and both came through";
  owner.client->transport->restoreConnection();
  // Time for the client to reconnect and send what it held back. The later edit must be the one
  // that remains on the server.
  backend_.advance(std::chrono::seconds(2));
  EXPECT_EQ(backend_.serverDocument("invites/owner_0")->data.value("place"), Value("Second edit"));
}

TEST_F(InvitesEndToEndTest, ContactClicksBansAndCancelsLeaveTheirRecords) {
  Session owner(backend_, "owner"), climber(backend_, "climber"), admin(backend_, "admin");
  backend_.serverWrite({Write::set("roles/admin", {{"role", "admin"}})});
  run(owner.repo().save(meetup("owner", InviteVisibility::public_)));
  // Decoded from the server's document, so that the day compared below is the one really stored.
  const Invite invite = Invite::fromFirestore("owner_0", backend_.serverDocument("invites/owner_0")->data);
  // Counts as the backend itself and not as one of the three users, so the result does not depend
  // on what a user may read.
  const auto records = [&](const char* collection) {
    return int(
        backend_.store()
            .runQuery(platform::backend::Caller::backendService(), platform::docdb::Query::collection(collection))
            .documents.size());
  };

  // Two openings within 2 seconds record one click; the owner's own record none.
  run(climber.repo().logContactClick("Climber", "climber", invite, "instagram"));
  // Another kind, but the same meetup and no advance of the clock in between, so it falls within
  // the 2 seconds. The record that remains is the first, with "instagram".
  run(climber.repo().logContactClick("Climber", "climber", invite, "phone"));
  run(owner.repo().logContactClick("Owner", "owner", invite, "instagram"));
  EXPECT_EQ(records("contactClicks"), 1);
  const auto click =
      backend_.store()
          .runQuery(platform::backend::Caller::backendService(), platform::docdb::Query::collection("contactClicks"))
          .documents.front()
          .data;
  EXPECT_EQ(click.value("kind"), Value("instagram"));
  EXPECT_EQ(click.value("ownerId"), Value("owner"));
  // The date in the record is the meetup's day, here tomorrow, and not the day of the click.
  EXPECT_EQ(click.value("date"), Value(Invite::dayKey(invite.day)));

  // An administrator cancels one meetup, with the place and day in the record.
  run(admin.repo().adminCancel("admin", invite));
  EXPECT_FALSE(backend_.serverDocument("invites/owner_0").has_value());
  EXPECT_EQ(records("adminAudit"), 1);

  // A ban deletes every meetup of the user, expired ones included, in the ban's batch.
  backend_.serverWrite({Write::set("invites/owner_3", {{"ownerId", "owner"}, {"expiresAt", Value(Timestamp{1})}}),
                        Write::set("invites/owner_4", {{"ownerId", "owner"}, {"visibility", "friends"}})});
  // One of the two meetups expired long ago and the other has no expiry at all, so the ban has to
  // find them by owner; a search among the active ones would leave them behind.
  run(admin.repo().setBan("admin", "Owner", "owner"));
  EXPECT_FALSE(backend_.serverDocument("invites/owner_3").has_value());
  EXPECT_FALSE(backend_.serverDocument("invites/owner_4").has_value());
  EXPECT_EQ(backend_.serverDocument("inviteBans/owner")->data.value("displayName"), Value("Owner"));
  // One record from the cancel and one from the ban: the ban writes a single record, not one for
  // each meetup it deletes.
  EXPECT_EQ(records("adminAudit"), 2);
  auto banned = capture(owner.repo().isBanned("owner"));
  backend_.settle();
  // The value is optional, so an unfinished call would be empty and match neither true nor false.
  EXPECT_EQ(banned->value, std::optional<bool>(true));
  auto notBanned = capture(climber.repo().isBanned("owner"));
  backend_.settle();
  EXPECT_EQ(notBanned->value, std::optional<bool>(false)) << "another's ban cannot be read: false";
  auto refused = capture(owner.repo().save(meetup("owner", InviteVisibility::public_)));
  backend_.settle();
  // The refusal has its own error type, so callers can tell a ban from other failures.
  EXPECT_TRUE(refused->failedWith<InvitesBanned>());
}

// Unlike in Session, no database is overridden here: with nobody signed in the lists are plainly
// empty and the counts 0.
TEST(InvitesSeenTime, SignedOutHoldsNowAndStoresNothing) {
  platform::device::MemoryPreferencesStore prefs;
  ProviderContainer container({core::sharedPreferencesProvider.overrideWithValue(&prefs),
                               auth::authStateProvider.overrideWithValue(std::optional<auth::AppUser>()),
                               auth::currentUserProvider.overrideWithValue(std::optional<auth::AppUser>()),
                               moderation::contentShieldProvider.overrideWithValue(core::ContentShield())});
  auto a = container.listen(upcomingInvitesProvider, [](const auto*, const auto&) {});
  auto b = container.listen(unseenInvitesCountProvider, [](const auto*, const auto&) {});
  EXPECT_TRUE(container.read(upcomingInvitesProvider).valueOrNull()->items.isEmpty());
  EXPECT_EQ(container.read(unseenInvitesCountProvider), 0);
  EXPECT_EQ(container.read(ownActiveInviteCountProvider), 0);
  // The stored key is built from the user's id. With no user there is none, so marking as seen
  // must leave the preferences untouched.
  container.notifier(invitesSeenAtProvider).markSeen();
  EXPECT_TRUE(prefs.keys().isEmpty());
}

TEST_F(InvitesEndToEndTest, TwoClientsOfOneOwnerCreatingAtOnceFillTwoSlots) {
  // The 30-second stamp spaces one user's creations; here the two would fall within it, so the
  // backend forgets the stamp once a meetup is made and only the slots are at stake.
  backend_.store().addTrigger(
      "invites/{id}", [](const platform::backend::TriggerEvent& e, platform::backend::ServerStore& server) {
        // Present after but not before means a creation. Edits and deletions leave the stamp as it
        // is.
        if (e.after && !e.before)
          server.commit(platform::backend::Caller::backendService(), {Write::remove("rateLimits/owner")});
      });
  // Each client has its own cache name, so the two share nothing but the server, like two devices.
  Session laptop(backend_, "owner", "laptop.cache"), desktop(backend_, "owner", "desktop.cache");
  auto first = capture(laptop.repo().save(meetup("owner", InviteVisibility::public_)));
  // Both saves are started before the backend settles, so neither client has seen the other's
  // meetup when it begins. The one that finds slot 0 taken has to go on to slot 1 without failing
  // or overwriting.
  auto second = capture(desktop.repo().save(meetup("owner", InviteVisibility::public_)));
  backend_.settle();
  ASSERT_TRUE(first->done && second->done);
  EXPECT_FALSE(first->error) << platform::async::describeError(first->error).toStdString();
  EXPECT_FALSE(second->error) << platform::async::describeError(second->error).toStdString();
  // Which client gets which slot is left open; only both slots being filled is required.
  EXPECT_TRUE(backend_.serverDocument("invites/owner_0").has_value());
  EXPECT_TRUE(backend_.serverDocument("invites/owner_1").has_value());
}

}  // namespace
}  // namespace dorv::invites
