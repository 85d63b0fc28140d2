// Which of two patterns that match one path is the narrower: the narrowest rules alone judge a
// write, so that a collection's own rules are not opened up by a broader rule.
#include <gtest/gtest.h>

#include "platform/backend/access_rules.h"
#include "platform/backend/path_pattern.h"

namespace dorv::platform::backend {
namespace {

// Pairs of patterns are first compared directly, then rules under a broad and a narrow pattern are
// registered on one AccessRules, where a call counter shows which of them canWrite consulted.
TEST(PathPatternTest, NarrowerPatternsAreTheOnesWithLiteralsFurtherLeft) {
  // In the first pair the patterns agree up to the third segment, where the literal blocks beats
  // the variable {sub}.
  struct Case {
    const char* narrow;
    const char* broad;
  } cases[] = {
      {"users/{uid}/blocks/{id}", "users/{uid}/{sub}/{id}"},
      {"users/{uid}/{sub}/{id}", "users/{uid}/{rest=**}"},
      {"users/{uid}/blocks/{id}", "users/{uid}/{rest=**}"},
      {"walls/w1", "walls/{id}"},
      {"users/{uid}", "{path=**}"},
  };
  // Asking both ways round catches a comparison that holds in both directions.
  for (const Case& c : cases) {
    const PathPattern narrow{QString::fromLatin1(c.narrow)}, broad{QString::fromLatin1(c.broad)};
    EXPECT_TRUE(narrow.narrowerThan(broad)) << c.narrow << " than " << c.broad;
    EXPECT_FALSE(broad.narrowerThan(narrow)) << c.broad << " than " << c.narrow;
    EXPECT_FALSE(narrow.sameBreadthAs(broad));
  }
  // Variable names carry no weight: {id} and {other} are equally broad.
  EXPECT_TRUE(PathPattern("follows/{id}").sameBreadthAs(PathPattern("follows/{other}")));
}

TEST(PathPatternTest, OnlyTheNarrowestMatchingRulesJudgeAWrite) {
  AccessRules rules;
  int broadAsked = 0;
  // The comma expression counts the call, then allows, so only broadAsked can reveal that this
  // rule was consulted.
  rules.allowWrite(QStringLiteral("users/{uid}/{sub}/{id}"), [&](const WriteRequest&) { return ++broadAsked, true; });
  // Refuses the deletes below, whose after is empty; the next rule, on the same pattern, accepts
  // them.
  rules.allowWrite(QStringLiteral("users/{uid}/blocks/{id}"),
                   [](const WriteRequest& r) { return r.after.has_value(); });
  rules.allowWrite(QStringLiteral("users/{uid}/blocks/{id}"), [](const WriteRequest& r) { return !r.after; });
  const Caller caller = Caller::user(QStringLiteral("u1"));
  const std::optional<Document> none;
  const auto remove = [&](const QString& path) {
    return WriteRequest{caller, path, {}, WriteOp::Delete, none, none, docdb::Timestamp{1}, {}, {}};
  };
  EXPECT_TRUE(rules.canWrite(remove(QStringLiteral("users/u1/blocks/u2"))))
      << "either rule of the narrow pattern allows on its own";
  // Only the broad pattern matches notes, so broadAsked goes from 0 to 1 here.
  EXPECT_TRUE(rules.canWrite(remove(QStringLiteral("users/u1/notes/n1"))));
  EXPECT_EQ(broadAsked, 1) << "the broad rule judged only the path without narrower rules";
}

}  // namespace
}  // namespace dorv::platform::backend
