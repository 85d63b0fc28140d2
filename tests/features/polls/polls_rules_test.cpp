// The polls among the program's registered rules and triggers, with another user: polls are read
// by signed-in users and written by no client; a vote is the caller's own, once, on an open poll,
// with indices valid for it; the backend counts it.
#include <gtest/gtest.h>

#include "tests/support/rules_fixture.h"

namespace dorv::polls {
namespace {

namespace docdb = platform::docdb;
using docdb::Array;
using docdb::Map;
using docdb::Query;
using docdb::Timestamp;
using docdb::Value;
using docdb::Write;

// Each test starts from the same five polls and sends its writes through allowed(). An accepted
// write stays in the store, so later checks in the same test build on it: a vote taken once is
// what makes the next one a repeat.
class PollsRulesTest : public test::RulesFixture {
 protected:
  void SetUp() override {
    // Four of the five polls are active, and the first test counts on that number. "closed" and
    // "ended" fail for different reasons: the first has active false, while the second is still
    // active and only its scheduledEnd, one microsecond before now(), rules it out.
    seed({Write::set("polls/single", {{"question", "Which?"},
                                      {"type", "single"},
                                      {"active", true},
                                      {"options", Array{Value("a"), Value("b"), Value("c")}}}),
          Write::set("polls/multi", {{"question", "Which ones?"},
                                     {"type", "multiple"},
                                     {"active", true},
                                     {"options", Array{Value("a"), Value("b"), Value("c"), Value("d")}}}),
          Write::set("polls/text", {{"question", "Why?"}, {"type", "text"}, {"active", true}}),
          Write::set("polls/closed", {{"question", "Old?"}, {"type", "yes_no"}, {"active", false}}),
          Write::set("polls/ended", {{"question", "Ended?"},
                                     {"type", "yes_no"},
                                     {"active", true},
                                     {"scheduledEnd", Value(Timestamp::fromMicros(now().micros - 1))}})});
  }
  // The uid fills only the userId field. The document path is given separately by the caller, so a
  // test can make the two disagree.
  static Map vote(const QString& uid, Array indices, Array labels) {
    return {{"userId", uid},
            {"optionIndices", Value(indices)},
            {"selectedLabels", Value(labels)},
            {"platform", "windows"},
            {"createdAt", Value::serverTimestamp()}};
  }
  // The map is taken by value, so the shared vote it is built from stays intact for later rows.
  // One call serves both to replace a field (userId, createdAt) and to add one (weight,
  // textResponse).
  static Map with(Map data, const QString& key, const Value& value) {
    data.insert(key, value);
    return data;
  }
};

TEST_F(PollsRulesTest, PollsAreReadBySignedInUsersAndWrittenByNoClient) {
  EXPECT_TRUE(readable(owner, "polls/single"));
  // single, multi, text and ended: the query filters on active alone, so a poll past its end still
  // counts.
  EXPECT_EQ(visible(other, Query::collection("polls").where("active", "==", true)), 4);
  EXPECT_FALSE(readable(signedOut, "polls/single"));
  EXPECT_FALSE(allowed(owner, Write::update("polls/single", {{"totalVotes", 100}})));
  // The path is not among the seeded ones, so this tries a create where the line before tried an
  // update.
  EXPECT_FALSE(allowed(owner, Write::set("polls/mine", {{"question", "Mine?"}, {"active", true}})));
}

TEST_F(PollsRulesTest, AVoteIsTheCallersOwnOnceOnAnOpenPollWithValidIndices) {
  // Valid as it stands: index 1 of a, b, c is "b". Rows that reuse it change one thing, so a
  // refusal points at that thing.
  const Map one = vote("u1", {Value(1)}, {Value("b")});
  struct Case {
    const char* name;
    const platform::backend::Caller* caller;
    QString path;
    Map data;
    bool allowed;
  };
  // The rows run in order against one store. Refusals come first, while no vote exists at their
  // path, so none can be put down to an earlier vote; "the same vote again" needs the accepted row
  // just before it. Bad rows are otherwise well formed: with three options the valid indices are 0
  // to 2, so 3 is the first one past them, and the out-of-order 3, 1 carries its matching labels
  // d, b.
  const Case cases[] = {
      {"another user's vote", &other, "polls/single/votes/u1", one, false},
      {"another user named inside", &owner, "polls/single/votes/u1", with(one, "userId", "u2"), false},
      {"a closed poll", &owner, "polls/closed/votes/u1", vote("u1", {Value(0)}, {Value("Áno")}), false},
      {"an ended poll", &owner, "polls/ended/votes/u1", vote("u1", {Value(0)}, {Value("Áno")}), false},
      {"no poll", &owner, "polls/none/votes/u1", one, false},
      {"an index past the options", &owner, "polls/single/votes/u1", vote("u1", {Value(3)}, {Value("x")}), false},
      {"two on a single choice", &owner, "polls/single/votes/u1",
       vote("u1", {Value(0), Value(1)}, {Value("a"), Value("b")}), false},
      {"out of order", &owner, "polls/multi/votes/u1", vote("u1", {Value(3), Value(1)}, {Value("d"), Value("b")}),
       false},
      {"repeated", &owner, "polls/multi/votes/u1", vote("u1", {Value(1), Value(1)}, {Value("b"), Value("b")}), false},
      {"labels not matching", &owner, "polls/single/votes/u1", vote("u1", {Value(1)}, {}), false},
      {"an extra field", &owner, "polls/single/votes/u1", with(one, "weight", 10), false},
      {"a back-dated vote", &owner, "polls/single/votes/u1", with(one, "createdAt", Value(Timestamp{1})), false},
      {"a text poll without an answer", &owner, "polls/text/votes/u1", vote("u1", {}, {}), false},
      {"a text poll answered", &owner, "polls/text/votes/u1", with(vote("u1", {}, {}), "textResponse", "Because"),
       true},
      {"a multiple choice", &owner, "polls/multi/votes/u1", vote("u1", {Value(1), Value(3)}, {Value("b"), Value("d")}),
       true},
      {"a single choice", &owner, "polls/single/votes/u1", one, true},
      {"the same vote again", &owner, "polls/single/votes/u1", one, false},
  };
  // A mismatch does not stop the loop, so a row wrongly accepted leaves its vote behind and can
  // make later rows on the same path fail too.
  for (const Case& c : cases) EXPECT_EQ(allowed(*c.caller, Write::set(c.path, c.data)), c.allowed) << c.name;
  // Index 2 is a valid choice on this poll, so what is refused here is changing a vote already
  // cast.
  EXPECT_FALSE(allowed(owner, Write::update("polls/single/votes/u1", {{"optionIndices", Array{Value(2)}}})));
  EXPECT_FALSE(allowed(owner, Write::remove("polls/single/votes/u1")));
  EXPECT_TRUE(readable(owner, "polls/single/votes/u1"));
  EXPECT_TRUE(readable(other, "polls/single/votes/u2")) << "one's own, before it exists";
  EXPECT_FALSE(readable(other, "polls/single/votes/u1"));
}

TEST_F(PollsRulesTest, TheBackendCountsEachVoteUnderItsOptions) {
  // Asserted, since the counts below mean nothing unless both votes were taken.
  ASSERT_TRUE(
      allowed(owner, Write::set("polls/multi/votes/u1", vote("u1", {Value(1), Value(3)}, {Value("b"), Value("d")}))));
  ASSERT_TRUE(allowed(other, Write::set("polls/multi/votes/u2", vote("u2", {Value(1)}, {Value("b")}))));
  const std::optional<docdb::Document> poll = store().get(platform::backend::Caller::backendService(), "polls/multi");
  ASSERT_TRUE(poll);
  // Votes are counted here, not choices: two votes with three choices between them give 2.
  EXPECT_EQ(poll->data.value("totalVotes"), Value(2));
  // Keys are option indices written as strings. Both voters chose 1 and one chose 3; options 0 and
  // 2, chosen by nobody, have no entry at all.
  EXPECT_EQ(poll->data.value("voteCounts").toMap(), (Map{{"1", 2}, {"3", 1}}));
}

}  // namespace
}  // namespace dorv::polls
