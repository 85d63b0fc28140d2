// The poll and vote documents as the application reads them, the options a vote stores, the
// cleaning of a written answer, what a vote's indices become, and the results a voter sees.
#include <gtest/gtest.h>

#include "features/polls/domain/poll.h"
#include "features/polls/domain/polls_repository.h"
#include "features/polls/presentation/poll_providers.h"
#include "platform/docdb/timestamp.h"

namespace dorv::polls {
namespace {

using platform::docdb::Array;
using platform::docdb::Map;
using platform::docdb::Timestamp;
using platform::docdb::Value;

// Fills in a question when the test gives none, so each test names only the fields it is about. A
// poll that cannot be read marks the test as failed, and an empty entity is returned so that the
// remaining checks still run.
PollEntity poll(Map data, const QString& id = "p1") {
  data.insert("question", data.value("question", Value("Q?")));
  const std::optional<PollEntity> decoded = PollEntity::fromDoc(id, data);
  EXPECT_TRUE(decoded);
  return decoded.value_or(PollEntity{});
}

// The type has to match exactly: "yesNo" and "Text" look close but read as a single choice, as
// does a missing type.
TEST(PollModelTest, TypesLabelsAndDefaultsReadAsStored) {
  EXPECT_EQ(poll({{"type", "yesNo"}}).type, PollType::single);
  EXPECT_EQ(poll({{"type", "yes_no"}}).type, PollType::yesNo);
  EXPECT_EQ(poll({{"type", "Text"}}).type, PollType::single);
  EXPECT_EQ(poll({}).type, PollType::single);
  struct Case {
    const char* name;
    Map data;
    QStringList shown;
    QStringList stored;
  };
  const Case cases[] = {
      {"default labels", {{"type", "yes_no"}}, {"Ja", "Nein"}, {"Áno", "Nie"}},
      {"the stored Slovak ones",
       {{"type", "yes_no"}, {"yesLabel", " Áno "}, {"noLabel", "Nie"}},
       {"Ja", "Nein"},
       {"Áno", "Nie"}},
      {"own labels",
       {{"type", "yes_no"}, {"yesLabel", "Sure"}, {"noLabel", "Never"}},
       {"Sure", "Never"},
       {"Sure", "Never"}},
      {"a blank own label", {{"type", "yes_no"}, {"yesLabel", "  "}}, {"Ja", "Nein"}, {"Áno", "Nie"}},
      {"options of a choice poll",
       {{"options", Array{Value(" a "), Value(""), Value(3), Value()}}},
       {"a", "3"},
       {"a", "3"}},
  };
  // What is shown and what is stored differ only for the default labels: the screen gets the
  // translated words, the vote the Slovak ones. A label that equals the Slovak default after
  // trimming counts as the default, and so does a blank one. In a choice poll blank and null
  // options drop out and the number 3 becomes "3".
  for (const Case& c : cases) {
    EXPECT_EQ(poll(c.data).localizedOptions("Ja", "Nein"), c.shown) << c.name;
    EXPECT_EQ(poll(c.data).effectiveOptions(), c.stored) << c.name;
  }
  EXPECT_TRUE(poll({}).showResultsAfterVote);
  // A stored null reads like a missing field, so the results are shown. Only a real false hides
  // them.
  EXPECT_TRUE(poll({{"showResultsAfterVote", Value()}}).showResultsAfterVote);
  EXPECT_FALSE(poll({{"showResultsAfterVote", false}}).showResultsAfterVote);
  EXPECT_EQ(poll({}).textMaxLength, 240);
  // Fractions are cut off, not rounded: 99.9 becomes 99, just as a count of 2.5 becomes 2 below.
  EXPECT_EQ(poll({{"textMaxLength", 99.9}}).textMaxLength, 99);
  EXPECT_EQ(poll({{"textPlaceholder", "  "}}).textPlaceholder, QString()) << "empty stays empty";
  EXPECT_EQ(poll({{"voteCounts", Map{{"0", 2.5}, {"1", "x"}}}}).countForOptionIndex(0), 2);
  // A count that is not a number reads as 0 and does not spoil the rest of the poll. An index
  // without any entry gives 0 as well.
  EXPECT_EQ(poll({{"voteCounts", Map{{"0", 2.5}, {"1", "x"}}}}).countForOptionIndex(1), 0);
  EXPECT_EQ(poll({}).countForOptionIndex(5), 0);
}

TEST(PollModelTest, AFieldOfTheWrongKindLeavesThePollOut) {
  const Map wrong[] = {{{"question", 3}},
                       {{"options", "a,b"}},
                       {{"voteCounts", Array{}}},
                       {{"textMaxLength", "5"}},
                       {{"totalVotes", "2"}}};
  // These maps go straight to fromDoc, because the poll() helper would report a refused document
  // as a failure.
  for (const Map& data : wrong) EXPECT_FALSE(PollEntity::fromDoc("p", data)) << data.firstKey().toStdString();
  EXPECT_FALSE(PollVote::fromDoc({{"optionIndices", "0"}}));
  EXPECT_FALSE(PollVote::fromDoc({{"textResponse", 1}}));
  // The list itself has to be a list, but its entries are read leniently: 1.7 becomes 1, and the
  // others end up negative and are dropped.
  const std::optional<PollVote> vote = PollVote::fromDoc({{"optionIndices", Array{Value(1.7), Value("x"), Value(-2)}}});
  ASSERT_TRUE(vote);
  EXPECT_EQ(vote->optionIndices, QList<int>{1}) << "a text reads -1 and negatives go";
}

TEST(PollModelTest, VisibilityIncludesBothBoundsAndOrderPutsUndatedLast) {
  const QDateTime start(QDate(2026, 3, 1), QTime(10, 0));
  const QDateTime end(QDate(2026, 3, 2), QTime(10, 0));
  // The start is stored as a timestamp and the end as ISO text in UTC, so both forms have to be
  // read as the same kind of moment. One day after the start is exactly the end defined above.
  const Map scheduled = {{"active", true},
                         {"scheduledStart", Value(Timestamp::fromDateTime(start))},
                         {"scheduledEnd", start.addDays(1).toUTC().toString(Qt::ISODate)}};
  const PollEntity p = poll(scheduled);
  EXPECT_TRUE(p.isVisibleAt(start));
  EXPECT_TRUE(p.isVisibleAt(end));
  EXPECT_FALSE(p.isVisibleAt(start.addSecs(-1)));
  EXPECT_FALSE(p.isVisibleAt(end.addSecs(1)));
  Map inactive = scheduled;
  inactive.insert("active", false);
  EXPECT_FALSE(poll(inactive).isVisibleAt(start.addSecs(60)));
  EXPECT_FALSE(poll({{"active", "true"}}).isVisibleAt(start)) << "only exactly true";

  // The poll with a blank question is left out although it is active. The rest come newest first,
  // and one without a creation time goes to the end.
  const QList<PollEntity> offered = pollsToOffer(
      {poll({{"active", true}}, "undated"), poll({{"active", true}, {"question", " "}}, "blank"),
       poll({{"active", true}, {"createdAt", Value(Timestamp::fromDateTime(QDateTime(QDate(2001, 1, 1), QTime())))}},
            "old"),
       poll({{"active", true}, {"createdAt", Value(Timestamp::fromDateTime(start))}}, "new")},
      start);
  QStringList ids;
  for (const PollEntity& o : offered) ids.append(o.id);
  EXPECT_EQ(ids, QStringList({"new", "old", "undated"}));
}

TEST(PollModelTest, AnAnswerIsCleanedOnceAndForAll) {
  struct Case {
    const char* name;
    QString text;
    qint64 max;
    QString expected;
  };
  // One @ and 299 letters make 300 units. The blank put in front of the @ counts towards the
  // limit, so 1 + 1 + 238 letters fill the 240.
  const QString ats = "@" + QString(299, QLatin1Char('a'));
  const Case cases[] = {
      {"a tag pair", "<b>word</b>", 240, "word"},
      {"only a tag", "<img src=x>", 240, ""},
      {"a lone <", "1 < 2", 240, "1 < 2"},
      {"control characters",
       QString::fromUtf8("a\x01\x0b"
                         "b\tc\nd\x7f"),
       240, "ab\tc\nd"},
      {"a formula", "=SUM(A1)", 240, " =SUM(A1)"},
      {"a minus without a limit", "-5", 0, " -5"},
      {"300 units from @", ats, 240, " @" + QString(238, QLatin1Char('a'))},
      {"a cut never splits a character", QString(239, QLatin1Char('a')) + QString::fromUtf8("😀"), 240,
       QString(239, QLatin1Char('a'))},
      {"blanks at both ends", "  ok  ", 240, "ok"},
  };
  for (const Case& c : cases) {
    const QString once = sanitizePollText(c.text, c.max);
    EXPECT_EQ(once, c.expected) << c.name;
    // Cleaning a cleaned text must change nothing, so the blank in front of a formula sign is not
    // added twice and the length does not grow. The emoji case depends on UTF-16: it takes two
    // units, 239 + 2 passes 240, and it goes as a whole, leaving 239.
    EXPECT_EQ(sanitizePollText(once, c.max), once) << c.name << " again";
  }
  EXPECT_EQ(sanitizePollText(ats, 240).size(), 240);
}

TEST(PollModelTest, AVoteStoresValidIndicesAndTheirLabels) {
  const PollEntity single = poll({{"options", Array{Value("a"), Value("b"), Value("c")}}});
  // The indices are sorted and freed of duplicates before a single choice keeps the first: {2, 0,
  // 2} becomes {0, 2} and then {0}, whatever was tapped first.
  EXPECT_EQ(voteIndices(single, {2, 0, 2}), QList<int>{0});
  const PollEntity multiple =
      poll({{"type", "multiple"}, {"options", Array{Value("a"), Value("b"), Value("c"), Value("d")}}});
  // Of these, 7 and -1 do not exist among four options, the second 1 is a duplicate, and the rest
  // are stored in ascending order.
  const Map fields = voteFields(multiple, {3, 1, 7, -1, 1}, "", "u1");
  EXPECT_EQ(fields.value("optionIndices"), Value(Array{Value(1), Value(3)}));
  EXPECT_EQ(fields.value("selectedLabels"), Value(Array{Value("b"), Value("d")}));
  EXPECT_EQ(fields.value("userId"), Value("u1"));
  EXPECT_EQ(fields.value("platform"), Value("windows"));
  EXPECT_FALSE(fields.contains("textResponse"));
  const PollEntity yesNo = poll({{"type", "yes_no"}});
  EXPECT_EQ(voteFields(yesNo, {1, 0}, "  <i>fine</i> ", "u1").value("selectedLabels"), Value(Array{Value("Áno")}));
  EXPECT_EQ(voteFields(yesNo, {1}, "<i>fine</i>", "u1").value("textResponse"), Value("fine"));
  const PollEntity text = poll({{"type", "text"}});
  // A text poll stores an empty list of options even when indices are passed in.
  EXPECT_EQ(voteFields(text, {0, 1}, "<b>word</b>", "u1").value("optionIndices"), Value(Array{}));
  try {
    // The tag is all there is, so cleaning leaves nothing. The check comes after the cleaning, and
    // missingText tells this case from a missing choice.
    voteFields(text, {}, "<b>", "u1");
    ADD_FAILURE() << "an empty answer";
  } catch (const PollValidationException& e) {
    EXPECT_TRUE(e.missingText);
  }
  try {
    voteFields(single, {5, -1}, "", "u1");
    ADD_FAILURE() << "no valid option";
  } catch (const PollValidationException& e) {
    EXPECT_FALSE(e.missingText);
  }
}

TEST(PollModelTest, ResultsShareTheTotalAndCountTheOwnVoteBeforeTheBackendDoes) {
  struct Case {
    const char* name;
    Map data;
    QList<int> own;
    QList<int> percents;
    qint64 divisor;
  };
  const Case cases[] = {
      {"nothing counted yet", {{"totalVotes", 0}}, {1}, {0, 100, 0}, 1},
      {"1/1/1", {{"totalVotes", 3}, {"voteCounts", Map{{"0", 1}, {"1", 1}, {"2", 1}}}}, {0}, {33, 33, 33}, 3},
      {"1 and 2", {{"totalVotes", 3}, {"voteCounts", Map{{"0", 1}, {"1", 2}}}}, {1}, {33, 67, 0}, 3},
      {"a count above the total", {{"totalVotes", 2}, {"voteCounts", Map{{"2", 5}}}}, {2}, {0, 0, 100}, 2},
  };
  // Three options are rated in each case. With a total of 0 the voter's own choice counts as one
  // vote over a divisor of 1 and gets 100 percent. Each share is rounded by itself, so 1/1/1 gives
  // 33 three times and the sum is 99.
  for (const Case& c : cases) {
    const PollEntity p = poll(c.data);
    PollVote vote;
    vote.optionIndices = c.own;
    QList<int> percents;
    for (const PollResult& r : pollResults(p, vote, 3)) {
      percents.append(r.percent);
      // A count of 5 over a total of 2 would give 2.5, so the share is held at 1.
      EXPECT_LE(r.share, 1.0);
    }
    EXPECT_EQ(percents, c.percents) << c.name;
    EXPECT_EQ(pollResultsDivisor(p), c.divisor) << c.name;
  }
}

}  // namespace
}  // namespace dorv::polls
