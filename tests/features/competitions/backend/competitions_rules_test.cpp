// The access rules of competitions, judged by the server store with the program's registered
// rules: who of the creator, a co-organizer, another organizer, a participant, a stranger and an
// administrator may write the competition, its boulders, password, participants and scorecards,
// and read them; the join proof and its throttle; the scorecard's time window and lock; the
// storage of files below competitions/{id}/.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QTemporaryDir>

#include "features/competitions/backend/competitions_rules.h"
#include "platform/async/fake_scheduler.h"
#include "platform/docdb/error.h"
#include "tests/support/rules_fixture.h"

namespace dorv::competitions {
namespace {

namespace docdb = platform::docdb;
using docdb::Array;
using docdb::Map;
using docdb::Timestamp;
using docdb::Value;
using docdb::Write;
using platform::backend::Caller;
using platform::backend::files::StorageOp;

// Gives the lower-case hex SHA-256 of the UTF-8 text. Stored password hashes and join proofs both
// come from here, so a proof matches a stored hash when the two texts are identical, case
// included: "Secret" and "secret" give different digests.
QString hashOf(const QString& text) {
  return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// The tests seed documents and then ask allowed(), readable() or mayStore() for a caller. A write
// that allowed() accepts stays in the store and the next check sees it, so the order of the lines
// inside a test matters.
class CompetitionsRulesTest : public test::RulesFixture {
 protected:
  // These uids tie the callers to the seeded data: "co" stands in coAuthorIds, "org2" gets its
  // role in SetUp() and "climber" is the id of the seeded participant document. Changing one here
  // without its counterpart takes away that caller's standing.
  const Caller coOrganizer = Caller::user(QStringLiteral("co"));
  const Caller otherOrganizer = Caller::user(QStringLiteral("org2"));
  const Caller participant = Caller::user(QStringLiteral("climber"));

  // org2 holds the organizer role but has no part in competition c1, so its refusals show that the
  // role alone gives no rights over somebody else's competition.
  void SetUp() override {
    seed({Write::set("roles/u1", {{"role", "organizer"}}), Write::set("roles/org2", {{"role", "organizer"}})});
  }

  // A document the create rule accepts as it stands: a hidden, scheduled draft. Tests change
  // single fields of it and look at the effect, so it has to stay valid; otherwise the refusal
  // tests would pass for the wrong reason.
  Map newCompetition(const QString& creator) const {
    return {{"name", "Cup"},          {"location", "Gym"},           {"photoUrl", Value()},
            {"mapImageUrl", Value()}, {"linkedWallId", Value()},     {"creatorId", creator},
            {"creatorName", "Eva"},   {"createdAt", now()},          {"scheduledStartAt", Value()},
            {"startedAt", Value()},   {"finishedAt", Value()},       {"durationMinutes", 120},
            {"status", "scheduled"},  {"migratedWallId", Value()},   {"isHiddenFromWalls", true},
            {"scoringVersion", 2},    {"showLiveLeaderboard", true}, {"draft", true}};
  }

  // A running competition of u1 with the co-organizer, started `minutesAgo` minutes ago, which
  // the participant has joined.
  void seedRunning(qint64 minutesAgo = 10, const Map& changes = {}) {
    Map comp = newCompetition(owner.uid);
    comp.remove("draft");  // finished in the wizard
    comp.insert("status", "running");
    // Timestamps count microseconds: 10 minutes are 10 * 60 * 1,000,000 = 600,000,000 taken off
    // the fixture's present time.
    comp.insert("startedAt", Timestamp{now().micros - minutesAgo * 60 * 1'000'000});
    comp.insert("coAuthorIds", Array{coOrganizer.uid});
    comp.insert("coAuthorNames", Array{"Co"});
    // The changes go in last so that they replace the defaults above, for example a status of
    // "finished" over "running" or a null durationMinutes.
    for (auto it = changes.constBegin(); it != changes.constEnd(); ++it) comp.insert(it.key(), it.value());
    // These are whole-document sets, so a second call in the same test puts the competition, its
    // password and the participant back to this state. Scorecards written in between are left
    // alone; a test that needs a fresh one removes it itself.
    seed({Write::set("competitions/c1", comp),
          Write::set("competitions/c1/private/secret", {{"climberPasswordHash", hashOf("Secret")},
                                                        {"climberPasswordHashLower", hashOf("secret")},
                                                        {"climberPassword", "Secret"}}),
          Write::set(
              "competitions/c1/participants/climber",
              {{"uid", "climber"}, {"displayName", "Cid"}, {"joinProof", hashOf("Secret")}, {"joinedAt", now()}})});
  }

  // Builds the write a joining climber sends. The uid goes into both the path and the document,
  // the proof is the hash of the typed password, and joinedAt is filled in by the server at
  // commit.
  Write join(const QString& uid, const QString& password) const {
    return Write::set("competitions/c1/participants/" + uid, {{"uid", uid},
                                                              {"displayName", "Dan"},
                                                              {"joinProof", hashOf(password)},
                                                              {"joinedAt", Value::serverTimestamp()}});
  }

  // Builds a card whose totals agree with its one result: at 2 gives attemptsToTop 2, az 1 gives
  // attemptsToZone 1. It is a merge, so stored fields the card does not name, such as manual or
  // editedBy from an earlier accepted write, stay in the document.
  Write score(const QString& uid, const Map& extra = {}) const {
    Map card{{"uid", uid},
             {"competitionId", "c1"},
             {"climberName", "Cid"},
             {"results", Map{{"b1", Map{{"f", 1}, {"z", 1}, {"t", 1}, {"at", 2}, {"az", 1}, {"u", 1000}}}}},
             {"tops", 1},
             {"zones", 1},
             {"attemptsToTop", 2},
             {"attemptsToZone", 1},
             {"rankKey", 10'100'999'799'998LL},
             {"finished", false},
             {"updatedAt", Value::serverTimestamp()},
             {"clientVersion", "1.12.25"}};
    // extra replaces a default under the same key or adds a new key, which lets a test turn a
    // valid card into a forged one by a single field.
    for (auto it = extra.constBegin(); it != extra.constEnd(); ++it) card.insert(it.key(), it.value());
    return Write::setMerge("competitions/c1/scorecards/" + uid, card);
  }

  // Turns the role names of the case tables into callers. A name that is not listed falls through
  // to other, which is how "stranger" works; a misspelt role would therefore also be judged as the
  // stranger.
  const Caller& named(const char* who) {
    const QString name = QString::fromLatin1(who);
    if (name == "creator") return owner;
    if (name == "co-organizer") return coOrganizer;
    if (name == "other organizer") return otherOrganizer;
    if (name == "participant") return participant;
    if (name == "administrator") return administrator();
    return other;
  }
};

TEST_F(CompetitionsRulesTest, OrganizersAndAdministratorsCreateHiddenScheduledCompetitionsOfTheirOwn) {
  EXPECT_TRUE(allowed(owner, Write::set("competitions/c1", newCompetition(owner.uid))));
  EXPECT_TRUE(allowed(administrator(), Write::set("competitions/c2", newCompetition(administrator().uid))));
  EXPECT_FALSE(allowed(other, Write::set("competitions/c3", newCompetition(other.uid)))) << "not an organizer";
  EXPECT_FALSE(allowed(owner, Write::set("competitions/c4", newCompetition(other.uid)))) << "for somebody else";
  struct Case {
    const char* name;
    const char* key;
    Value value;
  } refused[] = {{"running", "status", "running"},
                 {"visible", "isHiddenFromWalls", false},
                 {"older scoring", "scoringVersion", 1},
                 {"unknown key", "bonus", 1},
                 {"too long a name", "name", QString(121, QLatin1Char('n'))}};
  // Each case changes one field of a form that was accepted above, so the refusal can be put down
  // to that field. All of them aim at the same id, c5, which stays unused as long as they are
  // refused.
  for (const Case& c : refused) {
    Map comp = newCompetition(owner.uid);
    comp.insert(c.key, c.value);
    EXPECT_FALSE(allowed(owner, Write::set("competitions/c5", comp))) << c.name;
  }
}

TEST_F(CompetitionsRulesTest, TheTeamChangesTheCompetitionAndOnlyTheCreatorOrAnAdministratorDeletesIt) {
  seedRunning();
  struct Case {
    const char* who;
    bool edits;
    bool deletes;
  } cases[] = {{"creator", true, true},       {"co-organizer", true, false}, {"other organizer", false, false},
               {"participant", false, false}, {"stranger", false, false},    {"administrator", true, true}};
  for (const Case& c : cases) {
    // Accepted edits are stored, so the name changes as the loop goes on. Reading does not follow
    // the edits column: the competition is running and no draft, so all six signed-in callers may
    // read it.
    EXPECT_EQ(allowed(named(c.who), Write::update("competitions/c1", {{"name", QString("By ") + c.who}})), c.edits)
        << c.who;
    EXPECT_TRUE(readable(named(c.who), "competitions/c1")) << c.who;
  }
  // The creator may change the name but not creatorId or createdAt. Both are tried one at a time,
  // so that neither refusal hides behind the other.
  EXPECT_FALSE(allowed(owner, Write::update("competitions/c1", {{"creatorId", "co"}})));
  EXPECT_FALSE(allowed(owner, Write::update("competitions/c1", {{"createdAt", Timestamp{1}}})));
  EXPECT_FALSE(readable(signedOut, "competitions/c1"));
  // Refused deletions are tried while the document still exists. One that succeeds would take the
  // competition away from the checks after it, so the creator's deletion comes last.
  for (const Case& c : cases)
    if (!c.deletes) {
      EXPECT_FALSE(allowed(named(c.who), Write::remove("competitions/c1"))) << c.who;
    }
  EXPECT_TRUE(allowed(owner, Write::remove("competitions/c1")));
}

TEST_F(CompetitionsRulesTest, CoOrganizersAreCappedAndRemoveOnlyThemselves) {
  seedRunning();
  // The three updates build on each other. The first stores co and x1. The second would drop x1
  // while co stays; it is refused and the list is unchanged. The third drops co and keeps x1,
  // which is a co-organizer leaving.
  EXPECT_TRUE(allowed(coOrganizer, Write::update("competitions/c1", {{"coAuthorIds", Array{"co", "x1"}},
                                                                     {"coAuthorNames", Array{"Co", "X"}}})));
  EXPECT_FALSE(allowed(coOrganizer, Write::update("competitions/c1", {{"coAuthorIds", Array{"co"}}})))
      << "removing another";
  EXPECT_TRUE(allowed(coOrganizer, Write::update("competitions/c1", {{"coAuthorIds", Array{"x1"}}})));
  // Six co-organizers are too many even when the creator sets them.
  EXPECT_FALSE(
      allowed(owner, Write::update("competitions/c1", {{"coAuthorIds", Array{"a", "b", "c", "d", "e", "f"}}})));
  Array spectators;
  // Builds one id more than the limit. After removeLast() the list holds exactly kMaxSpectators
  // ids, so both sides of the boundary are checked and the test follows the constant when it
  // changes.
  for (int i = 0; i < kMaxSpectators + 1; ++i) spectators.append(QStringLiteral("s%1").arg(i));
  EXPECT_FALSE(allowed(owner, Write::update("competitions/c1", {{"spectatorIds", spectators}})));
  spectators.removeLast();
  EXPECT_TRUE(allowed(owner, Write::update("competitions/c1", {{"spectatorIds", spectators}})));
}

TEST_F(CompetitionsRulesTest, ThePasswordDocumentIsTheTeamsBothWays) {
  seedRunning();
  struct Case {
    const char* who;
    bool allowedToo;
  } cases[] = {{"creator", true},      {"co-organizer", true}, {"other organizer", false},
               {"participant", false}, {"stranger", false},    {"administrator", true}};
  // One column serves for reading and writing, since the document holds the password in plain text
  // beside its hashes. Having joined, or being an organizer elsewhere, opens it in neither
  // direction.
  for (const Case& c : cases) {
    EXPECT_EQ(readable(named(c.who), "competitions/c1/private/secret"), c.allowedToo) << c.who;
    EXPECT_EQ(
        allowed(named(c.who), Write::set("competitions/c1/private/secret", {{"climberPasswordHash", hashOf("New")},
                                                                            {"climberPasswordHashLower", hashOf("new")},
                                                                            {"climberPassword", "New"}})),
        c.allowedToo)
        << c.who;
  }
  // The loop showed that the creator may write here, so this refusal comes from the content, with
  // its password of 33 characters, and not from the caller.
  EXPECT_FALSE(allowed(
      owner, Write::set("competitions/c1/private/secret", {{"climberPassword", QString(33, QLatin1Char('p'))}})));
}

TEST_F(CompetitionsRulesTest, AJoinNeedsTheProofOfEitherStoredHash) {
  seedRunning();
  EXPECT_FALSE(allowed(other, join(other.uid, "wrong")));
  // The password is right here. What is refused is the target: the caller writes the participant
  // entry of another uid.
  EXPECT_FALSE(allowed(other, join(otherOrganizer.uid, "Secret"))) << "for somebody else";
  // hashOf("secret") equals climberPasswordHashLower and not climberPasswordHash, so this join
  // rests on the second stored hash. It also creates participants/u2, which the next refusal and
  // the reads below depend on.
  EXPECT_TRUE(allowed(other, join(other.uid, "secret"))) << "the lower-case form";
  EXPECT_FALSE(allowed(other, join(other.uid, "Secret"))) << "a join is never rewritten";
  EXPECT_TRUE(allowed(otherOrganizer, join(otherOrganizer.uid, "Secret")));
  EXPECT_TRUE(readable(other, "competitions/c1/participants/u2"));
  EXPECT_TRUE(readable(coOrganizer, "competitions/c1/participants/u2"));
  // Having joined the same competition does not open the entries of other climbers; the climber's
  // own entry and the team's view are separate grounds for reading.
  EXPECT_FALSE(readable(participant, "competitions/c1/participants/u2"));
}

TEST_F(CompetitionsRulesTest, AnOlderCompetitionsOwnHashIsNoJoinProof) {
  // Every reader of the competition reads its own hash, so it proves nothing.
  Map comp = newCompetition(owner.uid);
  // The hash lies on the competition document itself and no private/secret document is seeded. A
  // rule that fell back to the competition's own field would let the join below through.
  comp.insert("scoringVersion", 1);
  comp.insert("draft", false);
  comp.insert("climberPasswordHash", hashOf("Secret"));
  seed({Write::set("competitions/c1", comp)});
  // The premise of the test: the stranger can read the document that holds the hash. Without it
  // the refusal below would prove nothing about the hash.
  ASSERT_TRUE(readable(other, "competitions/c1"));
  EXPECT_FALSE(allowed(other, join(other.uid, "Secret")));
}

// Drafts are the team's; boulders wait for the start unless the competition is public.
TEST_F(CompetitionsRulesTest, DraftsAndBouldersBeforeTheStartAreTheTeams) {
  // The changes are laid over newCompetition(), a hidden and scheduled draft. An empty map is
  // therefore a plain draft, and switching off isHiddenFromWalls alone leaves draft set, so a
  // public draft stays closed to strangers.
  struct Case {
    const char* state;
    Map changes;
    bool strangerReadsCompetition;
    bool strangerReadsBoulders;
  } cases[] = {
      {"draft", {}, false, false},
      {"hidden", {{"draft", false}}, true, false},
      {"public", {{"draft", false}, {"isHiddenFromWalls", false}}, true, true},
      {"public draft", {{"isHiddenFromWalls", false}}, false, false},
      {"hidden, started", {{"draft", false}, {"status", "running"}, {"startedAt", Timestamp{1}}}, true, true},
      {"hidden, finished", {{"draft", false}, {"status", "finished"}}, true, true},
  };
  for (const Case& c : cases) {
    Map comp = newCompetition(owner.uid);
    comp.insert("coAuthorIds", Array{coOrganizer.uid});
    for (auto it = c.changes.constBegin(); it != c.changes.constEnd(); ++it) comp.insert(it.key(), it.value());
    // Both documents are replaced whole, so nothing of the previous case carries over into the
    // next.
    seed({Write::set("competitions/c1", comp), Write::set("competitions/c1/boulders/b1", {{"name", "B1"}})});
    for (const char* who : {"creator", "co-organizer", "administrator"}) {
      EXPECT_TRUE(readable(named(who), "competitions/c1")) << c.state << ", " << who;
      EXPECT_TRUE(readable(named(who), "competitions/c1/boulders/b1")) << c.state << ", " << who;
    }
    for (const char* who : {"other organizer", "stranger"}) {
      // The two answers are checked apart because they can differ: a hidden competition that has
      // not started can be read by a stranger while its boulders cannot.
      EXPECT_EQ(readable(named(who), "competitions/c1"), c.strangerReadsCompetition) << c.state << ", " << who;
      EXPECT_EQ(readable(named(who), "competitions/c1/boulders/b1"), c.strangerReadsBoulders) << c.state << ", " << who;
    }
    EXPECT_FALSE(readable(signedOut, "competitions/c1")) << c.state;
  }
}

TEST_F(CompetitionsRulesTest, RefusedProofsAreThrottledPerClimberAndCompetition) {
  seedRunning();
  // Stops one refusal short of the limit, so the right password on the next try still gets in.
  for (int i = 0; i < kJoinRefusalLimit - 1; ++i)
    EXPECT_FALSE(allowed(otherOrganizer, join(otherOrganizer.uid, "guess")));
  EXPECT_TRUE(allowed(otherOrganizer, join(otherOrganizer.uid, "Secret"))) << "after nine refusals";
  // Another climber now uses up the full limit. From there on a correct proof is turned down as
  // well, until enough time has passed.
  for (int i = 0; i < kJoinRefusalLimit; ++i) EXPECT_FALSE(allowed(other, join(other.uid, "guess")));
  EXPECT_FALSE(allowed(other, join(other.uid, "Secret"))) << "the right proof, after ten refusals";
  // 15 * 60 + 1 = 901 seconds, just over a quarter of an hour, which puts the refusals outside the
  // window that counts.
  tick(15 * 60 + 1);
  EXPECT_TRUE(allowed(other, join(other.uid, "Secret"))) << "after the window";
}

// The count of refused proofs is kept in the store: a server started again (or another process on
// the same database) goes on counting where the last one stopped.
TEST(CompetitionJoinLockoutTest, TheCountOfRefusedProofsOutlivesTheServer) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("joins.db"));
  platform::async::FakeScheduler fake(QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC));
  // The store asks this clock for its time, so advancing the fake scheduler moves the server time
  // of both stores below.
  const auto clock = [&fake] { return Timestamp::fromDateTime(fake.now()); };
  const Caller climber = Caller::user(QStringLiteral("dan"));
  const auto join = [](const char* password) {
    return Write::set("competitions/c1/participants/dan", {{"uid", "dan"},
                                                           {"displayName", "Dan"},
                                                           {"joinProof", hashOf(password)},
                                                           {"joinedAt", Value::serverTimestamp()}});
  };
  // A refused commit shows as a DocdbError. An accepted one returns false here and its write stays
  // in the store, and an exception of another type escapes and fails the test.
  const auto refused = [&](platform::backend::ServerStore& store, const Write& write) {
    try {
      store.commit(climber, {write});
      return false;
    } catch (const docdb::DocdbError&) {
      return true;
    }
  };
  {
    // The inner block destroys the first store before the second opens the same file, so what the
    // second knows can only have come from that file.
    platform::backend::ServerStore first(file, test::programRules(), clock);
    addJoinRefusalJournal(first, &fake);
    first.commit(Caller::backendService(),
                 {Write::set("competitions/c1", {{"creatorId", "u1"}, {"status", "running"}}),
                  Write::set("competitions/c1/private/secret", {{"climberPasswordHash", hashOf("Secret")}})});
    for (int i = 0; i < kJoinRefusalLimit; ++i) {
      EXPECT_TRUE(refused(first, join("guess")));
      // Gives the refusals different server times. Ten of them span 10 ms in all, far inside the
      // window.
      fake.advance(std::chrono::milliseconds(1));
    }
  }
  platform::backend::ServerStore again(file, test::programRules(), clock);
  // The journal is attached to each store separately; this one has seen no refusal itself, so the
  // count behind the next check is the one read from the file.
  addJoinRefusalJournal(again, &fake);
  EXPECT_TRUE(refused(again, join("Secret"))) << "the right proof, after ten refusals before the restart";
  fake.advance(std::chrono::minutes(16));
  EXPECT_FALSE(refused(again, join("Secret"))) << "after the window";
}

TEST_F(CompetitionsRulesTest, AClimberScoresOwnCardWhileTheCompetitionRuns) {
  seedRunning();
  EXPECT_TRUE(allowed(participant, score(participant.uid)));
  EXPECT_TRUE(readable(participant, "competitions/c1/scorecards/climber"));
  EXPECT_TRUE(readable(coOrganizer, "competitions/c1/scorecards/climber"));
  EXPECT_FALSE(readable(other, "competitions/c1/scorecards/climber"));
  // This caller is signed in but has no document under participants, and the card is refused for
  // that although it is otherwise the one accepted above.
  EXPECT_FALSE(allowed(other, score(other.uid))) << "not a participant";
  EXPECT_FALSE(allowed(other, score(participant.uid))) << "another's card";
  EXPECT_FALSE(allowed(otherOrganizer, score(participant.uid)));
  // A climber may not put manual or editedBy on the own card. The co-organizer may below, with
  // "co", the caller's own uid, in editedBy.
  EXPECT_FALSE(allowed(participant, score(participant.uid, {{"manual", true}}))) << "a forged manual";
  EXPECT_FALSE(allowed(participant, score(participant.uid, {{"editedBy", "u1"}})));
  // The same card with an f of 1 was accepted above, so it is the value 1000 that is refused.
  EXPECT_FALSE(allowed(participant, score(participant.uid, {{"results", Map{{"b1", Map{{"f", 1000}}}}}})));
  EXPECT_TRUE(allowed(coOrganizer, score(participant.uid, {{"manual", true}, {"editedBy", "co"}})));
  EXPECT_TRUE(allowed(administrator(), score(participant.uid)));
}

TEST_F(CompetitionsRulesTest, ResultsCloseAfterTheEndAndOnceFinished) {
  // The competition lasts 120 minutes. Started 130 minutes ago it ended 10 minutes ago and still
  // takes results; started 136 minutes ago it ended 16 minutes ago and does not. Overtime and a
  // null duration lift that limit, while a pause or another status closes the card even 10 minutes
  // after the start.
  struct Case {
    const char* name;
    qint64 startedMinutesAgo;
    Map changes;
    bool accepted;
  } cases[] = {
      {"within the grace after the end", 130, {}, true},
      {"past the grace", 136, {}, false},
      {"past the end in overtime", 300, {{"overtime", true}}, true},
      {"without a time limit", 3000, {{"durationMinutes", Value()}}, true},
      {"paused", 10, {{"pausedAt", Timestamp{1}}}, false},
      {"finished", 10, {{"status", "finished"}}, false},
      {"scheduled", 10, {{"status", "scheduled"}}, false},
  };
  for (const Case& c : cases) {
    seedRunning(c.startedMinutesAgo, c.changes);
    // Removes the card an accepted case left behind, so that every case is judged on a first write
    // and not on a merge into an older card.
    seed({Write::remove("competitions/c1/scorecards/climber")});
    EXPECT_EQ(allowed(participant, score(participant.uid)), c.accepted) << c.name;
  }
  seedRunning();
  EXPECT_TRUE(allowed(participant, score(participant.uid, {{"finished", true}})));
  // finished works as a lock for the climber: setting it is allowed, taking it back is not. The
  // organizer's identical write on the next line goes through.
  EXPECT_FALSE(allowed(participant, score(participant.uid, {{"finished", false}}))) << "clearing finished";
  EXPECT_TRUE(allowed(owner, score(participant.uid, {{"finished", false}}))) << "the organizer unlocks";
}

TEST_F(CompetitionsRulesTest, TheLiveLeaderboardIsTheBackendsAndOlderAttemptsAreReadOnly) {
  seedRunning();
  seed({Write::set("competitions/c1/leaderboard/live", {{"entries", Array{}}}),
        Write::set("competitionAttempts/a1", {{"competitionId", "c1"}, {"climberUid", "climber"}})});
  EXPECT_TRUE(readable(participant, "competitions/c1/leaderboard/live"));
  EXPECT_FALSE(readable(signedOut, "competitions/c1/leaderboard/live"));
  // Not even the creator or an administrator may write the ranking, so a client cannot put a
  // result into it directly.
  for (const char* who : {"creator", "administrator", "participant"})
    EXPECT_FALSE(allowed(named(who), Write::set("competitions/c1/leaderboard/live", {{"entries", Array{}}}))) << who;
  EXPECT_TRUE(readable(participant, "competitionAttempts/a1"));
  // The attempt carries this climber's uid, yet the climber may neither change nor delete it. The
  // team cannot change it either but may delete it, which comes last because the checks before it
  // need the document.
  EXPECT_FALSE(allowed(participant, Write::update("competitionAttempts/a1", {{"tops", 1}})));
  EXPECT_FALSE(allowed(participant, Write::remove("competitionAttempts/a1")));
  EXPECT_FALSE(allowed(owner, Write::update("competitionAttempts/a1", {{"tops", 1}})));
  EXPECT_TRUE(allowed(coOrganizer, Write::remove("competitionAttempts/a1")));
}

TEST_F(CompetitionsRulesTest, BouldersAndFilesAreWrittenByTheTeam) {
  seedRunning();
  const Map boulder{{"competitionId", "c1"}, {"name", "B1"}, {"order", 0}, {"incomplete", false}};
  struct Case {
    const char* who;
    bool writes;
  } cases[] = {{"creator", true},      {"co-organizer", true}, {"other organizer", false},
               {"participant", false}, {"stranger", false},    {"administrator", true}};
  for (const Case& c : cases) {
    // The creator comes first in the table and stores the boulder, so the read check on the next
    // line has a document to find for the callers whose own write is refused.
    EXPECT_EQ(allowed(named(c.who), Write::set("competitions/c1/boulders/b1", boulder)), c.writes) << c.who;
    EXPECT_TRUE(readable(named(c.who), "competitions/c1/boulders/b1")) << c.who;
    // File rights follow the same column as the boulder documents. The deletion passes the
    // creator's uid as its last argument, and the co-organizer may still delete.
    EXPECT_EQ(mayStore(named(c.who), StorageOp::Upload, "competitions/c1/cover.jpg"), c.writes) << c.who;
    EXPECT_EQ(mayStore(named(c.who), StorageOp::Delete, "competitions/c1/boulders/b1/p.jpg", owner.uid), c.writes)
        << c.who;
  }
  EXPECT_FALSE(mayStore(other, StorageOp::Upload, "competitions/c9/cover.jpg")) << "no such competition";
}

}  // namespace
}  // namespace dorv::competitions
