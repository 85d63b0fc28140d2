// The rules of follows, friend codes and friend-code requests among the program's registered rules
// and triggers, each judged with another user: what the application writes is allowed, what a
// client could forge is refused; and the backend's answer to a request.
#include <gtest/gtest.h>

#include "tests/support/rules_fixture.h"

namespace dorv::friends {
namespace {

namespace docdb = platform::docdb;
using docdb::Map;
using docdb::Value;
using docdb::Write;
using platform::backend::Caller;

// Here owner acts as u1 and other as u2. The builders return documents in the accepted shape, so a
// refused case can change one thing and leave no second reason for the refusal.
class FriendsRulesTest : public test::RulesFixture {
 protected:
  // The time is the server's placeholder rather than a clock reading, because the rules refuse a
  // follow whose createdAt the client chose.
  Map follow(const QString& from, const QString& to) const {
    return {{"followerId", from}, {"followedId", to}, {"createdAt", Value::serverTimestamp()}};
  }
  // Holds the only four keys a scanner may send. The status and ownerName are added by the
  // backend's answer, and a request that brings either is refused.
  Map request(const QString& scanner, const QString& codeOwner, const QString& code) const {
    return {{"scannerId", scanner}, {"ownerId", codeOwner}, {"code", code}, {"createdAt", Value::serverTimestamp()}};
  }
  // Reads as the backend service, so a check can look into documents that the acting user may not
  // read, such as another user's code. The result is empty when nothing is stored at the path.
  std::optional<docdb::Document> stored(const QString& path) { return store().get(Caller::backendService(), path); }
  // Only u1 has a photo, which lets the request test follow it into the notice. Users beyond these
  // two have to be seeded by the test that needs them.
  void seedUsers() {
    seed({Write::set("users/u1", {{"uid", "u1"}, {"displayName", "Ada"}, {"photoUrl", "https://example.org/ada.jpg"}}),
          Write::set("users/u2", {{"uid", "u2"}, {"displayName", "Ben"}})});
  }
  // 32 characters long. Tests derive wrong codes from it: replacing a letter keeps the length and
  // changes the value, while left(31) changes the length alone.
  const QString code_ = QStringLiteral("0123456789abcdef0123456789abcdef");
};

TEST_F(FriendsRulesTest, AFollowIsWrittenOnlyByItsFollowerUnderTheirOwnIdAndEndedByEither) {
  struct Case {
    const char* name;
    const Caller* caller;
    Write write;
    bool allowed;
  };
  // The cases run in this order against one store, and an allowed write takes effect. The first
  // creates u1_u2, the second overwrites it, and the last removes it, so moving a case can change
  // what a later one finds.
  const Case cases[] = {
      {"the follower follows", &owner, Write::set("follows/u1_u2", follow("u1", "u2")), true},
      {"following again rewrites the one document", &owner, Write::set("follows/u1_u2", follow("u1", "u2")), true},
      {"a forged follow of the victim", &other, Write::set("follows/u1_u2", follow("u1", "u2")), false},
      {"the victim's id with the attacker as follower", &other, Write::set("follows/u1_u2", follow("u2", "u1")), false},
      {"another pair under one's own id", &owner, Write::set("follows/u1_u2", follow("u1", "u3")), false},
      {"oneself", &owner, Write::set("follows/u1_u1", follow("u1", "u1")), false},
      {"a key of its own", &owner,
       Write::set("follows/u1_u3",
                  [&] {
                    // Starts from a valid follow, so the extra key is the one thing left to
                    // refuse.
                    Map m = follow("u1", "u3");
                    m.insert("note", "x");
                    return m;
                  }()),
       false},
      {"a time of the client's", &owner,
       Write::set("follows/u1_u3", {{"followerId", "u1"}, {"followedId", "u3"}, {"createdAt", Value(now())}}), false},
      {"signed out", &signedOut, Write::set("follows/u1_u3", follow("u1", "u3")), false},
      {"the followed user ends it", &other, Write::remove("follows/u1_u2"), true},
  };
  for (const Case& c : cases) EXPECT_EQ(allowed(*c.caller, c.write), c.allowed) << c.name;
  // The table's last case removed this document. It is written again so that the removal and the
  // reads below act on a follow that exists.
  EXPECT_TRUE(allowed(owner, Write::set("follows/u1_u2", follow("u1", "u2"))));
  EXPECT_FALSE(allowed(Caller::user("u3"), Write::remove("follows/u1_u2"))) << "a third user";
  EXPECT_TRUE(readable(other, "follows/u1_u2")) << "others' counts and lists";
  EXPECT_FALSE(readable(signedOut, "follows/u1_u2"));
  // The follower's half of the rule; the table already covered removal by the followed user.
  EXPECT_TRUE(allowed(owner, Write::remove("follows/u1_u2")));
}

TEST_F(FriendsRulesTest, AFriendCodeIsTheOwnersAndTheNoticeOfTheLastFriendIsTheBackends) {
  // A whole document with just the two keys the owner may write. Used with set, it replaces
  // whatever was stored, including a notice.
  const Map mine{{"code", code_}, {"updatedAt", Value::serverTimestamp()}};
  EXPECT_FALSE(allowed(other, Write::set("friendCodes/u1", mine)));
  EXPECT_TRUE(allowed(owner, Write::set("friendCodes/u1", mine)));
  EXPECT_TRUE(readable(owner, "friendCodes/u1"));
  EXPECT_FALSE(readable(other, "friendCodes/u1")) << "another user never reads a code";
  // The code document exists by now, so a count of 0 comes from the rules and not from an empty
  // collection. A query must not reveal what the single read refuses.
  EXPECT_EQ(visible(other, docdb::Query::collection("friendCodes")), 0);
  struct Case {
    const char* name;
    Map data;
  } refused[] = {
      {"a notice of one's own",
       {{"code", code_}, {"updatedAt", Value::serverTimestamp()}, {"lastFriend", Map{{"name", "Eve"}}}}},
      {"a short code", {{"code", "abc"}, {"updatedAt", Value::serverTimestamp()}}},
      {"a key of its own", {{"code", code_}, {"updatedAt", Value::serverTimestamp()}, {"x", 1}}},
      {"no time", {{"code", code_}}},
  };
  // A refused write changes nothing, so the valid code stored above is still there for the updates
  // that follow.
  for (const Case& c : refused) EXPECT_FALSE(allowed(owner, Write::set("friendCodes/u1", c.data))) << c.name;
  // The backend's notice stays through an edit that keeps it, and the owner's whole write drops it.
  seed({Write::update("friendCodes/u1", {{"lastFriend", Map{{"uid", "u2"}, {"name", "Ben"}}}})});
  // An update merges: the resulting document still carries the seeded lastFriend unchanged, and
  // that is what the rules accept. The new code swaps each 0 for f and so stays 32 characters
  // long.
  EXPECT_TRUE(allowed(owner, Write::update("friendCodes/u1", {{"code", QString(code_).replace('0', 'f')},
                                                              {"updatedAt", Value::serverTimestamp()}})));
  // The dotted path changes one field inside the notice. Protecting only the replacement of the
  // whole map would let this through.
  EXPECT_FALSE(allowed(owner, Write::update("friendCodes/u1", {{"lastFriend.name", "Eve"}})));
  EXPECT_TRUE(allowed(owner, Write::set("friendCodes/u1", mine)));
  EXPECT_FALSE(stored("friendCodes/u1")->data.contains("lastFriend"));
  EXPECT_FALSE(allowed(other, Write::remove("friendCodes/u1")));
  EXPECT_TRUE(allowed(owner, Write::remove("friendCodes/u1")));
}

TEST_F(FriendsRulesTest, ARequestIsTheScannersAndItsAnswerTheBackends) {
  seedUsers();
  // The stored code equals the one in the requests below, so a refusal in the table cannot be put
  // down to a wrong code, and the valid request is answered with ok.
  seed({Write::set("friendCodes/u2", {{"code", code_}, {"updatedAt", Value(now())}})});
  struct Case {
    const char* name;
    const Caller* caller;
    Write write;
  } refused[] = {
      {"for another scanner", &other, Write::set("friendScans/u1_u2", request("u1", "u2", code_))},
      {"under another id", &owner, Write::set("friendScans/u1_u3", request("u1", "u2", code_))},
      {"with a status of the client's", &owner,
       Write::set("friendScans/u1_u2",
                  [&] {
                    Map m = request("u1", "u2", code_);
                    m.insert("status", "ok");
                    return m;
                  }())},
      {"with the owner's name", &owner,
       Write::set("friendScans/u1_u2",
                  [&] {
                    Map m = request("u1", "u2", code_);
                    m.insert("ownerName", "Ben");
                    return m;
                  }())},
      {"signed out", &signedOut, Write::set("friendScans/u1_u2", request("u1", "u2", code_))},
  };
  for (const Case& c : refused) EXPECT_FALSE(allowed(*c.caller, c.write)) << c.name;

  // Everything below inspects the answer to this write, so the test stops here if it is refused.
  ASSERT_TRUE(allowed(owner, Write::set("friendScans/u1_u2", request("u1", "u2", code_))));
  // Answered in the same commit: both follows, the notice for the owner, the owner's name.
  const auto answered = stored("friendScans/u1_u2");
  ASSERT_TRUE(answered.has_value());
  EXPECT_EQ(answered->data.value("status"), Value("ok"));
  EXPECT_EQ(answered->data.value("ownerName"), Value("Ben"));
  EXPECT_TRUE(stored("follows/u1_u2").has_value());
  // Friendship is two follow documents, one in each direction; a single request from u1 yields
  // both.
  EXPECT_TRUE(stored("follows/u2_u1").has_value());
  // The notice is kept in the code document of u2, whose code was scanned, and describes the
  // scanner u1. Its name and photo come from u1's user document, not from the request.
  const Map notice = stored("friendCodes/u2")->data.value("lastFriend").toMap();
  EXPECT_EQ(notice.value("uid"), Value("u1"));
  EXPECT_EQ(notice.value("name"), Value("Ada"));
  EXPECT_EQ(notice.value("photoUrl"), Value("https://example.org/ada.jpg"));
  // The backend sets the time, so only its type can be checked.
  EXPECT_EQ(notice.value("at").type(), docdb::ValueType::Timestamp);

  EXPECT_TRUE(readable(owner, "friendScans/u1_u2"));
  EXPECT_FALSE(readable(other, "friendScans/u1_u2")) << "the owner does not read the scanner's request";
  // Even the scanner, who may create, read and remove the request, cannot alter its answer.
  EXPECT_FALSE(allowed(owner, Write::update("friendScans/u1_u2", {{"status", "invalid"}})));
  EXPECT_FALSE(allowed(other, Write::remove("friendScans/u1_u2")));
  EXPECT_TRUE(allowed(owner, Write::remove("friendScans/u1_u2")));
}

TEST_F(FriendsRulesTest, TheBackendAnswersEachRequestOnce) {
  seedUsers();
  // u3 has the same code as u2, so the request to u3 carries a correct code and the block alone
  // decides the answer. The block is stored under the user who blocked, with the blocked user's id
  // as its key.
  seed({Write::set("friendCodes/u2", {{"code", code_}, {"updatedAt", Value(now())}}),
        Write::set("users/u3", {{"uid", "u3"}, {"displayName", "Cyd"}}),
        Write::set("friendCodes/u3", {{"code", code_}, {"updatedAt", Value(now())}}),
        Write::set("users/u3/blocks/u1", {{"blockedAt", Value(now())}})});
  // The owner u1 has no stored code here, yet the first case is answered self and not invalid, so
  // scanning oneself is told apart from a missing code.
  struct Case {
    const char* name;
    QString scanOwner;
    QString code;
    const char* status;
  } cases[] = {
      {"one's own code", "u1", code_, "self"},
      {"another code", "u2", QString(code_).replace('a', 'b'), "invalid"},
      {"a code one character short", "u2", code_.left(31), "invalid"},
      {"a user without an account", "u9", code_, "invalid"},
      {"a user who blocked the scanner", "u3", code_, "banned"},
  };
  for (const Case& c : cases) {
    const QString path = "friendScans/u1_" + c.scanOwner;
    // The write itself must be allowed even for a wrong or short code: the rules accept the
    // request, and the refusal arrives as a status.
    ASSERT_TRUE(allowed(owner, Write::set(path, request("u1", c.scanOwner, c.code)))) << c.name;
    EXPECT_EQ(stored(path)->data.value("status"), Value(c.status)) << c.name;
    // No refusal may leave half a friendship, so both directions are checked.
    EXPECT_FALSE(stored("follows/u1_" + c.scanOwner).has_value()) << c.name;
    EXPECT_FALSE(stored("follows/" + c.scanOwner + "_u1").has_value()) << c.name;
    EXPECT_TRUE(allowed(owner, Write::remove(path)));
  }
  // A code without a notice yet gets none for a refusal.
  EXPECT_FALSE(stored("friendCodes/u2")->data.contains("lastFriend"));
  EXPECT_FALSE(stored("friendCodes/u3")->data.contains("lastFriend"));
}

}  // namespace
}  // namespace dorv::friends
