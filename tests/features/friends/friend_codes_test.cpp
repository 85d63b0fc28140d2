// Friend codes and follows on the test backend with the program's rules and triggers: the token
// form, making and renewing a code, redeeming one (the backend's answers, the 25-second wait for
// an answer that never comes, an offline start) and the follows with their lists and counts.
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "features/follows/data/follow_repository_impl.h"
#include "features/follows/presentation/follow_providers.h"
#include "features/friends/data/friend_qr_repository.h"
#include "platform/docdb/write.h"
#include "tests/platform/async/capture.h"
#include "tests/support/backend_fixture.h"

namespace dorv::friends {
namespace {

using namespace std::chrono_literals;
using platform::async::test::capture;
using platform::docdb::Map;
using platform::docdb::Value;
using platform::docdb::Write;

// A token is an owner id, one dot and a code. The cases sit on both sides of each limit: ids of 5
// and 129 characters fail where 6 and 128 pass, and codes of 15 and 65 fail where 16 and 64 pass.
// An id may hold "_" and "-", but a hyphen inside the code, a second dot or an accented letter
// makes the whole token invalid.
TEST(FriendTokens, ParseOnlyTheLinkForm) {
  const QString code16 = QString(16, 'a'), code64 = QString(64, 'B');
  struct Case {
    QString token;
    bool parses;
  } cases[] = {
      {QString(5, 'u') + "." + code16, false},
      {QString(6, 'u') + "." + code16, true},
      {QString(128, 'u') + "." + code16, true},
      {QString(129, 'u') + "." + code16, false},
      {"ab_cd-ef." + code16, true},
      {"abcdef." + QString(15, 'a'), false},
      {"abcdef." + code64, true},
      {"abcdef." + code64 + "c", false},
      {"abcdef." + QString(8, 'a') + "-" + QString(8, 'a'), false},
      {"abcdef." + code16 + "." + code16, false},
      {"abc.def." + code16, false},
      {"abcdef" + code16, false},
      {"abcdéf." + code16, false},
  };
  for (const Case& c : cases) {
    const auto parsed = FriendQrRepository::parseToken(c.token);
    EXPECT_EQ(parsed.has_value(), c.parses) << c.token.toStdString();
    if (parsed) {
      // Joining the two halves with the dot must give the token back exactly, so parsing may
      // neither trim nor change case; code64 is all capitals for that reason.
      EXPECT_EQ(parsed->first + "." + parsed->second, c.token);
    }
  }
  const QString made = FriendQrRepository::newCode();
  // A new code has 32 lowercase hex digits, well inside the 16 to 64 that parseToken accepts.
  EXPECT_TRUE(QRegularExpression("^[0-9a-f]{32}$").match(made).hasMatch()) << made.toStdString();
  EXPECT_NE(made, FriendQrRepository::newCode());
  const QString link = FriendQrRepository::linkFor("abcdef", made);
  EXPECT_TRUE(link.startsWith("https://")) << link.toStdString();
  EXPECT_TRUE(link.endsWith("/friend/abcdef." + made));
  // The 8 is the length of "/friend/", so what remains is the bare token. This ties linkFor to
  // parseToken: a change to one that the other doesn't follow fails here.
  EXPECT_TRUE(FriendQrRepository::parseToken(link.mid(link.indexOf("/friend/") + 8)).has_value());
}

// Two signed-in clients share one backend: owner1 shows the code and scan01 redeems it. The order
// of the members matters, as they are constructed from top to bottom: the clients need backend_,
// and each repository is built on its client's database.
class FriendCodesTest : public ::testing::Test {
 protected:
  FriendCodesTest() {
    // Neither user has a photo field. The names come back later, "Ada" in the scanner's result and
    // "Ben" in the owner's notice.
    backend_.serverWrite({Write::set("users/owner1", {{"uid", "owner1"}, {"displayName", "Ada"}}),
                          Write::set("users/scan01", {{"uid", "scan01"}, {"displayName", "Ben"}})});
  }
  // Runs the backend until it settles, then unwraps the captured result. An error is reported as a
  // test failure and a default value returned, so the caller carries on without touching an empty
  // optional. For a void T the last line is dropped and nothing is returned.
  template <typename T>
  auto finish(const std::shared_ptr<platform::async::test::Outcome<T>>& c) {
    backend_.settle();
    EXPECT_TRUE(c->done);
    if (c->error) ADD_FAILURE() << platform::async::describeError(c->error).toStdString();
    if constexpr (!std::is_void_v<T>) return c->value.value_or(T());
  }
  // Reads the backend's own copy and not a client's view, so it shows what really arrived. A
  // missing document gives nullopt; tests that use "->" on the result rely on the document being
  // there.
  std::optional<Map> server(const QString& path) {
    const auto doc = backend_.serverDocument(path);
    return doc ? std::optional<Map>(doc->data) : std::nullopt;
  }

  test::TestBackend backend_;
  std::unique_ptr<test::BackendClient> owner_ = backend_.makeClient("owner1");
  std::unique_ptr<test::BackendClient> scanner_ = backend_.makeClient("scan01");
  FriendQrRepository owners_{*owner_->db};
  FriendQrRepository scanners_{*scanner_->db};
};

TEST_F(FriendCodesTest, MyCodeIsMadeOnceKeptAndRenewedWithoutTheNotice) {
  // No friendCodes document exists yet, so this first call has to make the code and store it.
  const QString first = finish(capture(owners_.myCode("owner1")));
  EXPECT_EQ(first.size(), 32);
  EXPECT_EQ(server("friendCodes/owner1")->value("code"), Value(first));
  EXPECT_EQ(finish(capture(owners_.myCode("owner1"))), first);
  // A stored code of 16 or more characters is kept; a shorter one is replaced.
  backend_.serverWrite({Write::update("friendCodes/owner1", {{"code", QString(16, 'x')}})});
  EXPECT_EQ(finish(capture(owners_.myCode("owner1"))), QString(16, 'x'));
  // 15 is one below the shortest code parseToken accepts, so a link made from this code could not
  // be opened.
  backend_.serverWrite({Write::update("friendCodes/owner1", {{"code", QString(15, 'x')}})});
  const QString replaced = finish(capture(owners_.myCode("owner1")));
  EXPECT_EQ(replaced.size(), 32);
  // Renewing makes a new code even over a good one and drops the notice of the last friend.
  backend_.serverWrite({Write::update("friendCodes/owner1", {{"lastFriend", Map{{"name", "Ben"}}}})});
  std::vector<std::optional<FriendNotice>> notices;
  // The listener writes into notices by reference, so the vector is declared first and outlives
  // the subscription.
  const platform::async::Subscription watching =
      owners_.watchLastFriend("owner1").listen([&](const std::optional<FriendNotice>& n) { notices.push_back(n); });
  backend_.settle();
  ASSERT_FALSE(notices.empty());
  ASSERT_TRUE(notices.back().has_value());
  EXPECT_EQ(notices.back()->name, "Ben");
  // The second argument forces a new code. The stored one already has 32 characters, so without it
  // the call would return that same code.
  const QString renewed = finish(capture(owners_.myCode("owner1", true)));
  EXPECT_NE(renewed, replaced);
  EXPECT_FALSE(server("friendCodes/owner1")->contains("lastFriend"));
  EXPECT_FALSE(notices.back().has_value()) << "a renewal announces no friend";
}

TEST_F(FriendCodesTest, RedeemingConnectsBothAndAnOldCodeNoLonger) {
  const QString code = finish(capture(owners_.myCode("owner1")));
  // 32 zeros are well formed, so the refusal comes from the comparison with the owner's stored
  // code and not from the form of the token.
  const FriendScanResult wrong = finish(capture(scanners_.redeem(QString(32, '0'), "owner1", "scan01")));
  EXPECT_EQ(wrong.status, FriendScanStatus::invalid);
  EXPECT_FALSE(server("friendScans/scan01_owner1").has_value()) << "the request goes in every outcome";

  const FriendScanResult ok = finish(capture(scanners_.redeem(code, "owner1", "scan01")));
  EXPECT_EQ(ok.status, FriendScanStatus::ok);
  EXPECT_EQ(ok.ownerName, "Ada");
  EXPECT_EQ(ok.ownerPhotoUrl, std::nullopt) << "a blank photo is none";
  EXPECT_FALSE(server("friendScans/scan01_owner1").has_value());
  // The id of a follow is the follower, "_" and the followed user. One redeemed code writes both
  // directions, which is what makes the two friends.
  EXPECT_TRUE(server("follows/scan01_owner1").has_value());
  EXPECT_TRUE(server("follows/owner1_scan01").has_value());
  EXPECT_EQ(server("friendCodes/owner1")->value("lastFriend").toMap().value("name"), Value("Ben"));

  finish(capture(owners_.myCode("owner1", true)));
  // The code that worked a moment ago is refused once the stored one has changed, even though the
  // two already follow each other.
  EXPECT_EQ(finish(capture(scanners_.redeem(code, "owner1", "scan01"))).status, FriendScanStatus::invalid);
}

TEST_F(FriendCodesTest, AnAnswerThatNeverComesFailsTwentyFiveSecondsAfterTheConfirmedWrite) {
  // A backend without the answering trigger: only the rules.
  test::BackendOptions rulesOnly = test::programBackend();
  // With no trigger, nothing writes a status into the request, so the client's own time limit is
  // what has to end the wait.
  rulesOnly.triggers = {};
  test::TestBackend silent(std::move(rulesOnly));
  auto scanner = silent.makeClient("scan01");
  FriendQrRepository repository(*scanner->db);

  // Offline at the start: the wait begins only once the request is on the server.
  scanner->transport->cutConnection();
  auto result = capture(repository.redeem(QString(32, 'a'), "owner1", "scan01"));
  // 30 seconds is longer than the whole 25-second wait. Had the clock started with the call, the
  // result would be done by now.
  silent.advance(30s);
  EXPECT_FALSE(result->done) << "still writing the request";
  scanner->transport->restoreConnection();
  silent.advance(1s);
  ASSERT_TRUE(silent.serverDocument("friendScans/scan01_owner1").has_value());
  // The request reached the server at some point in the 1 second before. After 23 more the wait is
  // 23 to 24 seconds old and must still run; after another 2 it is 25 to 26 and must be over.
  silent.advance(23s);
  EXPECT_FALSE(result->done);
  silent.advance(2s);
  ASSERT_TRUE(result->done);
  // Running out of time is an ordinary result with the status failed, not an error, and the
  // request is removed from the server as well.
  EXPECT_EQ(result->value->status, FriendScanStatus::failed);
  EXPECT_FALSE(silent.serverDocument("friendScans/scan01_owner1").has_value());

  // Answers the device does not know, "OK" among them, are failures too.
  for (const char* status : {"OK", "maybe", ""}) {
    // Each pass uses the same request document, which works because the attempt before it has
    // removed its own. Settling first puts the request on the server before the answer is written
    // into it.
    auto answered = capture(repository.redeem(QString(32, 'a'), "owner1", "scan01"));
    silent.settle();
    silent.serverWrite({Write::update("friendScans/scan01_owner1", {{"status", status}, {"ownerName", "Ada"}})});
    silent.settle();
    ASSERT_TRUE(answered->done) << status;
    EXPECT_EQ(answered->value->status, FriendScanStatus::failed) << status;
    // The answer did carry "Ada", so this shows that the name is dropped when the status is not
    // understood.
    EXPECT_EQ(answered->value->ownerName, "") << status;
    EXPECT_FALSE(silent.serverDocument("friendScans/scan01_owner1").has_value()) << status;
  }
}

// Adds follows on the same two clients: a_ acts on owner1's database and b_ on scan01's.
class FollowsTest : public FriendCodesTest {
 protected:
  follows::FollowRepositoryImpl a_{*owner_->db};
  follows::FollowRepositoryImpl b_{*scanner_->db};
};

TEST_F(FollowsTest, ListsCountsAndFriendsFollowTheDocuments) {
  std::vector<QStringList> followers;
  std::vector<int> counts;
  std::vector<bool> following;
  const auto s1 = a_.watchFollowerIds("owner1").listen([&](const QStringList& v) { followers.push_back(v); });
  const auto s2 = a_.watchFollowerCount("owner1").listen([&](const int& v) { counts.push_back(v); });
  const auto s3 = b_.watchIsFollowing("scan01", "owner1").listen([&](const bool& v) { following.push_back(v); });
  // The first values come at once, before any answer.
  ASSERT_EQ(followers.size(), 1u);
  EXPECT_TRUE(followers.front().isEmpty());
  // Comparing the whole vector also proves that exactly one value has been delivered so far.
  EXPECT_EQ(counts, std::vector<int>{0});
  EXPECT_EQ(following, std::vector<bool>{false});

  finish(capture(b_.follow("scan01", "owner1")));
  // The second follow lands on the same document id, scan01_owner1, so it can't add to the count.
  finish(capture(b_.follow("scan01", "owner1")));
  EXPECT_EQ(followers.back(), QStringList{"scan01"});
  EXPECT_EQ(counts.back(), 1) << "twice is one document";
  EXPECT_TRUE(following.back());

  // One way is no friendship; following back makes both friends.
  std::vector<QStringList> aFollowing, aFollowers;
  const auto s4 = a_.watchFollowingIds("owner1").listen([&](const QStringList& v) { aFollowing.push_back(v); });
  const auto s5 = a_.watchFollowerIds("owner1").listen([&](const QStringList& v) { aFollowers.push_back(v); });
  backend_.settle();
  using platform::state::AsyncValue;
  // friendsOf keeps the ids found in both lists. Here owner1 follows nobody and is followed by
  // scan01, so the result is empty; once owner1 follows back, both lists hold scan01 and so does
  // the set.
  EXPECT_TRUE(follows::friendsOf(AsyncValue<QStringList>::data(aFollowing.back()),
                                 AsyncValue<QStringList>::data(aFollowers.back()))
                  .valueOrNull()
                  ->isEmpty());
  finish(capture(a_.follow("owner1", "scan01")));
  EXPECT_EQ(*follows::friendsOf(AsyncValue<QStringList>::data(aFollowing.back()),
                                AsyncValue<QStringList>::data(aFollowers.back()))
                 .valueOrNull(),
            QSet<QString>{"scan01"});

  // A document without a follower id is counted but not listed.
  backend_.serverWrite({Write::set("follows/x_owner1", {{"followedId", "owner1"}, {"followerId", ""}})});
  backend_.settle();
  // The count takes in the document with the blank follower id and the list leaves it out, so the
  // count can be higher than the length of the list.
  EXPECT_EQ(counts.back(), 2);
  EXPECT_EQ(followers.back(), QStringList{"scan01"});

  // Unfollowing someone not followed changes nothing; unfollowing ends the follow.
  finish(capture(a_.unfollow("owner1", "nobody")));
  finish(capture(b_.unfollow("scan01", "owner1")));
  EXPECT_FALSE(following.back());
  // The one still counted is x_owner1, the document without a follower id: 2 less scan01's follow.
  EXPECT_EQ(counts.back(), 1);
  EXPECT_TRUE(followers.back().isEmpty());
}

// Offline, a follow stops waiting after about 3 seconds: still pending at 2.9, done at 3.1. It
// ends without an error although the server has nothing yet, so a finished follow doesn't mean a
// stored one.
TEST_F(FollowsTest, AFollowOfflineReturnsAfterThreeSecondsAndIsWrittenLater) {
  scanner_->transport->cutConnection();
  auto following = capture(b_.follow("scan01", "owner1"));
  backend_.advance(2900ms);
  EXPECT_FALSE(following->done);
  backend_.advance(200ms);
  ASSERT_TRUE(following->done);
  EXPECT_FALSE(following->error);
  EXPECT_FALSE(server("follows/scan01_owner1").has_value());
  // Nobody calls follow again. The client has kept the write and sends it once the connection is
  // back.
  scanner_->transport->restoreConnection();
  backend_.advance(1s);
  EXPECT_TRUE(server("follows/scan01_owner1").has_value());
}

// The set needs both lists, so while either one is loading the result is loading too, and an error
// in either becomes the error of the result.
TEST(FriendSets, ErrorsAndLoadingOfEitherListComeThrough) {
  using platform::state::AsyncValue;
  const auto data = AsyncValue<QStringList>::data({"a", "b"});
  const auto loading = AsyncValue<QStringList>::loading();
  // The two errors carry different texts so that the check on both can tell which one came
  // through.
  const auto failedOut = AsyncValue<QStringList>::error(std::make_exception_ptr(std::runtime_error("out")));
  const auto failedIn = AsyncValue<QStringList>::error(std::make_exception_ptr(std::runtime_error("in")));
  EXPECT_TRUE(follows::friendsOf(data, loading).isLoading());
  EXPECT_TRUE(follows::friendsOf(loading, data).isLoading());
  const auto both = follows::friendsOf(failedOut, failedIn);
  ASSERT_TRUE(both.hasError());
  EXPECT_TRUE(platform::async::describeError(both.error()).contains("out")) << "the following list's error first";
  EXPECT_TRUE(follows::friendsOf(data, failedIn).hasError());
}

}  // namespace
}  // namespace dorv::friends
