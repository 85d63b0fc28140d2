// The competition repository through the embedded backend with the program's rules: drafts by
// organizers, the password document and the join it allows, the lists and their order, the run
// actions, guests and corrections, and the older competitions' upgrade.
#include <gtest/gtest.h>

#include <chrono>

#include "features/competitions/data/competition_repository_impl.h"
#include "features/competitions/utils/password_hash.h"
#include "platform/docdb/client/database.h"
#include "platform/docdb/error.h"
#include "platform/docdb/write.h"
#include "tests/platform/async/capture.h"
#include "tests/support/backend_fixture.h"

namespace dorv::competitions {
namespace {

namespace docdb = platform::docdb;
using namespace std::chrono_literals;
using docdb::Array;
using docdb::Timestamp;
using docdb::Write;
using platform::async::Stream;
using platform::async::Subscription;
using platform::async::Task;
using platform::async::test::capture;
using platform::async::test::Outcome;

// Tells whether a task failed with the given exception type or one derived from it; any other
// exception gives false. The null check comes first because rethrowing an empty exception pointer
// is undefined, and it makes a task that succeeded count as not failed.
template <typename E>
bool failedWith(const std::exception_ptr& error) {
  if (!error) return false;
  try {
    std::rethrow_exception(error);
  } catch (const E&) {
    return true;
  } catch (...) {
    return false;
  }
}

// Narrower than a type check: a database error with another code gives false, so a test cannot
// pass because the call failed for some unrelated reason.
bool deniedBy(const std::exception_ptr& error) {
  if (!error) return false;
  try {
    std::rethrow_exception(error);
  } catch (const docdb::DocdbError& e) {
    return e.code() == docdb::ErrorCode::PermissionDenied;
  } catch (...) {
    return false;
  }
}

// One embedded backend serves two clients, an organizer and a climber, each with its own
// repository. Tests act through the repositories and check the outcome in the backend's own
// documents, so they see what was really stored and not a client's view of it.
class CompetitionRepositoryTest : public ::testing::Test {
 protected:
  // Only "org" gets a role document. The climber has none, which is what the refusals in these
  // tests rest on. The members are built before this body runs, but the role is in place before
  // any test starts.
  CompetitionRepositoryTest() { backend_.serverWrite({Write::set("roles/org", {{"role", "organizer"}})}); }

  // Lets the backend settle and, if the task is still open, moves the clock on by 5 seconds. It
  // expects rather than asserts, because an assertion cannot leave a function that returns a
  // value; callers check the value or the error themselves.
  template <typename T>
  std::shared_ptr<Outcome<T>> run(Task<T>&& task) {
    auto out = capture(std::move(task));
    backend_.settle();
    if (!out->done) backend_.advance(5s);
    EXPECT_TRUE(out->done);
    return out;
  }
  // A missing document reads as an empty map. A check that a key is absent would therefore also
  // pass when the whole document is missing, so pair it with a check on a value that must be
  // there.
  Map stored(const QString& path) {
    const auto doc = backend_.serverDocument(path);
    return doc ? doc->data : Map();
  }
  bool exists(const QString& path) { return backend_.serverDocument(path).has_value(); }

  // A competition as the backend stores it, written past the rules.
  void seedComp(const QString& id, const Map& fields) {
    // Defaults that the given fields may override: inserting an existing key replaces its value.
    // The hidden flag is left out on purpose of no default, so a test that depends on it sets it
    // itself.
    Map data{{"name", id},
             {"creatorId", "org"},
             {"status", "scheduled"},
             {"scoringVersion", 2},
             {"createdAt", Timestamp{1'000'000}}};
    for (auto it = fields.constBegin(); it != fields.constEnd(); ++it) data.insert(it.key(), it.value());
    backend_.serverWrite({Write::set("competitions/" + id, data)});
  }
  // Nine o'clock UTC on the given day of one month, so the day number alone decides the order of
  // two times.
  static Timestamp at(int day) { return Timestamp::fromDateTime(QDateTime(QDate(2026, 5, day), QTime(9, 0), Qt::UTC)); }

  template <typename T>
  QStringList idsOf(const Stream<QList<T>>& stream) {
    QStringList ids;
    const Subscription sub = stream.listen([&ids](const QList<T>& list) {
      ids.clear();
      for (const T& item : list) ids.append(item.id);
    });
    backend_.settle();
    return ids;
  }

  // Declared first because the clients come from it, and the repositories in turn use the clients'
  // databases. Changing this order would build a member from one that does not exist yet, or
  // destroy it too early.
  test::TestBackend backend_;
  std::unique_ptr<test::BackendClient> orgClient_ = backend_.makeClient("org");
  std::unique_ptr<test::BackendClient> climberClient_ = backend_.makeClient("climber");
  CompetitionRepositoryImpl org_{*orgClient_->db, nullptr};
  CompetitionRepositoryImpl climber_{*climberClient_->db, nullptr};
};

// A new draft is kept off the walls, yet its live ranking is already switched on. The climber's
// repository makes the same call and gets the backend's permission error.
TEST_F(CompetitionRepositoryTest, AnOrganizerCreatesAHiddenDraftAClimberCannot) {
  const auto created = run(org_.createDraft("org", "Eva"));
  ASSERT_TRUE(created->value) << platform::async::describeError(created->error).toStdString();
  // The call returns the new document's id, which is the only way to find it again.
  const Map doc = stored("competitions/" + *created->value);
  EXPECT_EQ(doc.value("draft"), Value(true));
  EXPECT_EQ(doc.value("isHiddenFromWalls"), Value(true));
  EXPECT_EQ(doc.value("scoringVersion"), Value(2));
  EXPECT_EQ(doc.value("status"), Value("scheduled"));
  EXPECT_EQ(doc.value("creatorId"), Value("org"));
  EXPECT_EQ(doc.value("creatorName"), Value("Eva"));
  EXPECT_EQ(doc.value("showLiveLeaderboard"), Value(true));
  EXPECT_FALSE(doc.contains("climberPasswordHash")) << "a scorecard competition keeps it private";

  const auto refused = run(climber_.createDraft("climber", "Cyril"));
  EXPECT_TRUE(deniedBy(refused->error));
}

// Follows one password from the organizer's input to a climber's join, so that what is shown, what
// is hashed and what is accepted cannot drift apart.
TEST_F(CompetitionRepositoryTest, TheStoredPasswordIsTheOneThatJoins) {
  seedComp("c1", {{"status", "running"}});
  // Two spaces, 40 letters and one more space, so both the trimming and the length limit come into
  // play.
  const QString typed = QStringLiteral("  ") + QString(QStringLiteral("AbCdEfGhIj")).repeated(4) + QStringLiteral(" ");
  ASSERT_TRUE(run(org_.setPlainPassword("c1", typed))->value);
  const Map secret = stored("competitions/c1/private/secret");
  // Trimming has to come before the cut. The 40 letters then shrink to 32; cutting first would
  // spend two of the 32 places on the leading spaces and leave 30 letters.
  const QString shown = QString(QStringLiteral("AbCdEfGhIj")).repeated(4).left(32);
  EXPECT_EQ(secret.value("climberPassword"), Value(shown));
  // Both hashes are taken from the shortened text that the organizer sees. Hashing the typed 40
  // letters instead would lock out everyone who enters the displayed password.
  EXPECT_EQ(secret.value("climberPasswordHash"), Value(hashPassword(shown)));
  EXPECT_EQ(secret.value("climberPasswordHashLower"), Value(hashPassword(shown.toLower())));

  QList<std::optional<QString>> plain;
  const Subscription sub =
      org_.watchPlainPassword("c1").listen([&plain](const std::optional<QString>& p) { plain.append(p); });
  backend_.settle();
  ASSERT_FALSE(plain.isEmpty());
  EXPECT_EQ(plain.last(), shown);

  // A wrong proof is refused as a join refusal and writes nothing.
  EXPECT_TRUE(
      failedWith<CompetitionJoinDenied>(run(climber_.join("climber", "c1", "Cyril", hashPassword("nope")))->error));
  EXPECT_FALSE(exists("competitions/c1/participants/climber"));

  // The shown 32 characters join, in lower case too; the name is cut to 80 characters.
  QList<bool> joined;
  // The climber starts watching before the join, so the last event shows that the change reaches a
  // stream that is already open.
  const Subscription watching =
      climber_.watchIsParticipant("c1", "climber").listen([&joined](bool j) { joined.append(j); });
  const QString longName = QString(QStringLiteral("x")).repeated(100);
  // The proof is the hash of the lower-case form. It matches the second stored hash, not the
  // first, and is kept on the participant document as it was sent.
  const auto join = run(climber_.join("climber", "c1", longName, hashPassword(shown.toLower())));
  ASSERT_TRUE(join->value) << platform::async::describeError(join->error).toStdString();
  const Map participant = stored("competitions/c1/participants/climber");
  EXPECT_EQ(participant.value("displayName").toString().size(), 80);
  EXPECT_EQ(participant.value("joinProof"), Value(hashPassword(shown.toLower())));
  EXPECT_EQ(participant.value("uid"), Value("climber"));
  // Guards the next line, because taking the last element of an empty list is not allowed.
  ASSERT_FALSE(joined.isEmpty());
  EXPECT_TRUE(joined.last());
}

TEST_F(CompetitionRepositoryTest, HashPasswordIsTheTrimmedTextsDigest) {
  // Pins the exact digest: if the hash changed, passwords already stored would stop matching what
  // climbers type. The spaces around the text must not count.
  EXPECT_EQ(hashPassword(" abc "), QStringLiteral("ba7636373b41d9e2f21ad155e806639ad2ece9a3b7841b1c721466f4d865d212"));
  // A letter outside ASCII still gives a digest of 64 characters. The escape takes exactly four
  // hex digits, so the letters after it are not swallowed even though they could be read as hex.
  EXPECT_EQ(hashPassword("\u017Eaba").size(), 64);
  // The trimming covers a line break at the end too, as left by pasted text.
  EXPECT_EQ(hashPassword("\u017Eaba"), hashPassword(" \u017Eaba\n"));
}

// Running ones come first, then the scheduled ones by planned start, with the creation time
// standing in when no start is planned: 10, 15, 20. The full list then adds the finished ones,
// newest first, and the migrated one last.
TEST_F(CompetitionRepositoryTest, TheListsAndTheirOrder) {
  seedComp("laterScheduled", {{"scheduledStartAt", at(20)}, {"isHiddenFromWalls", false}});
  seedComp("soonScheduled", {{"scheduledStartAt", at(10)}, {"isHiddenFromWalls", false}});
  seedComp("unplannedScheduled", {{"createdAt", at(15)}, {"isHiddenFromWalls", false}});
  // Its start on day 25 is later than every scheduled one and it still leads, so the status
  // outranks the time. It also has no hidden flag, and a missing flag counts as visible.
  seedComp("running", {{"status", "running"}, {"scheduledStartAt", at(25)}});
  seedComp("hiddenRunning", {{"status", "running"}, {"isHiddenFromWalls", true}});
  seedComp("oldFinished", {{"status", "finished"}, {"createdAt", at(1)}});
  seedComp("newFinished", {{"status", "finished"}, {"createdAt", at(3)}});
  // Created after both finished ones, yet it is expected behind them, which shows that it forms a
  // group of its own at the end.
  seedComp("migrated", {{"status", "migrated"}, {"createdAt", at(5)}});

  EXPECT_EQ(idsOf(climber_.watchActive()),
            (QStringList{"running", "soonScheduled", "unplannedScheduled", "laterScheduled"}));
  EXPECT_EQ(idsOf(climber_.watchAll()), (QStringList{"hiddenRunning", "running", "soonScheduled", "unplannedScheduled",
                                                     "laterScheduled", "newFinished", "oldFinished", "migrated"}));

  // Of these four only the hidden one is listed: drafts and finished competitions drop out, and
  // the last one names another spectator. Being hidden from the walls does not hide it from its
  // spectators.
  seedComp("spectatedDraft", {{"spectatorIds", Array{"climber"}}, {"draft", true}});
  seedComp("spectatedFinished", {{"spectatorIds", Array{"climber"}}, {"status", "finished"}});
  seedComp("spectatedHidden", {{"spectatorIds", Array{"climber"}}, {"isHiddenFromWalls", true}});
  seedComp("spectatedOther", {{"spectatorIds", Array{"someone"}}});
  EXPECT_EQ(idsOf(climber_.watchSpectated("climber")), QStringList{"spectatedHidden"});

  // The co-organized list keeps a finished competition, unlike the spectated list above.
  seedComp("coAuthored", {{"coAuthorIds", Array{"climber"}}, {"status", "finished"}});
  EXPECT_EQ(idsOf(climber_.watchCoAuthored("climber")), QStringList{"coAuthored"});
}

// For an unknown id the stream sends an empty optional instead of staying silent, so a listener
// can tell a missing competition from one that is still loading.
TEST_F(CompetitionRepositoryTest, WatchByIdSaysNoneForAMissingCompetition) {
  seedComp("c1", {{"name", "Cup"}});
  QList<std::optional<QString>> names;
  const Subscription a = climber_.watchById("c1").listen([&names](const std::optional<CompetitionEntity>& c) {
    names.append(c ? std::optional<QString>(c->name) : std::nullopt);
  });
  backend_.settle();
  ASSERT_FALSE(names.isEmpty());
  EXPECT_EQ(names.last(), QStringLiteral("Cup"));
  QList<bool> missing;
  const Subscription b = climber_.watchById("nothing").listen(
      [&missing](const std::optional<CompetitionEntity>& c) { missing.append(c.has_value()); });
  backend_.settle();
  ASSERT_FALSE(missing.isEmpty());
  EXPECT_FALSE(missing.last());
}

// The start moves forward by the length of the pause, so the time already climbed is kept. Started
// at 11:00, paused at 11:50 and resumed at 12:00, the new start is 11:10, which again leaves 50
// minutes behind it.
TEST_F(CompetitionRepositoryTest, ResumeMovesTheStartByThePause) {
  const QDateTime now(QDate(2026, 5, 1), QTime(12, 0), Qt::UTC);
  const QDateTime started = now.addSecs(-3600);
  struct Case {
    const char* name;
    std::optional<QDateTime> startedAt;
    std::optional<QDateTime> pausedAt;
    std::optional<QDateTime> newStart;
  } cases[] = {
      {"a 10-minute pause", started, now.addSecs(-600), started.addSecs(600)},
      {"paused just now", started, now, started},
      {"pausedAt ahead of the server clock", started, now.addSecs(30), std::nullopt},
      {"never started", std::nullopt, now.addSecs(-600), std::nullopt},
      {"not paused", started, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    CompetitionEntity comp;
    comp.id = QStringLiteral("c1");
    comp.startedAt = c.startedAt;
    comp.pausedAt = c.pausedAt;
    const Map fields = CompetitionRepositoryImpl::resumeFields(comp, now);
    // The pause field is written as a transform in every case, even when there was no pause, so
    // resuming twice does no harm to it.
    EXPECT_TRUE(fields.value("pausedAt").isTransform()) << c.name;
    // A key that is missing from the fields leaves the stored start untouched, which is not the
    // same as writing the old value again. A pause of zero length does write it, unchanged.
    if (c.newStart)
      EXPECT_EQ(fields.value("startedAt"), Value(Timestamp::fromDateTime(*c.newStart))) << c.name;
    else
      EXPECT_FALSE(fields.contains("startedAt")) << c.name;
  }
}

// The actions run in sequence on one document, so each check relies on the state that the action
// before it left behind.
TEST_F(CompetitionRepositoryTest, TheRunActionsAsTheBackendStoresThem) {
  seedComp("c1", {{"durationMinutes", 60}});
  ASSERT_TRUE(run(org_.start("c1"))->value);
  EXPECT_EQ(stored("competitions/c1").value("status"), Value("running"));
  // Only the type is checked, as the test does not fix the exact moment of the action.
  EXPECT_EQ(stored("competitions/c1").value("startedAt").type(), docdb::ValueType::Timestamp);
  ASSERT_TRUE(run(org_.pause("c1"))->value);
  EXPECT_EQ(stored("competitions/c1").value("pausedAt").type(), docdb::ValueType::Timestamp);
  // Finishing comes straight after a pause, without a resume, so the action itself has to clear
  // the pause field.
  ASSERT_TRUE(run(org_.finish("c1"))->value);
  const Map done = stored("competitions/c1");
  EXPECT_EQ(done.value("status"), Value("finished"));
  EXPECT_EQ(done.value("finishedAt").type(), docdb::ValueType::Timestamp);
  EXPECT_FALSE(done.contains("pausedAt"));

  EXPECT_TRUE(deniedBy(run(climber_.start("c1"))->error)) << "only the team runs it";
  // This must come before the climber's edit below: being named as a co-organizer is what lets the
  // same client that was just refused change the document. Ids and names are passed as separate
  // lists in matching order.
  ASSERT_TRUE(run(org_.setCoAuthors("c1", {"climber"}, {"Cyril"}))->value);
  EXPECT_EQ(stored("competitions/c1").value("coAuthorIds"), Value(Array{"climber"}));
  ASSERT_TRUE(run(climber_.patch("c1", {{"name", "Renamed by the co-organizer"}}))->value);
  ASSERT_TRUE(run(org_.setSpectators("c1", {"s1", "s2"}, {"Sam", "Sue"}))->value);
  EXPECT_EQ(stored("competitions/c1").value("spectatorNames"), Value(Array{"Sam", "Sue"}));
}

// A boulder without an id is created as a new one, and one with an id is written to its existing
// document.
TEST_F(CompetitionRepositoryTest, BouldersAreSavedAndReordered) {
  seedComp("c1", {});
  CompetitionBoulder b;
  b.competitionId = QStringLiteral("c1");
  b.name = QStringLiteral("Slab");
  b.creatorId = QStringLiteral("org");
  b.createdAt = QDateTime(QDate(2026, 5, 1), QTime(9, 0), Qt::UTC);
  const auto first = run(org_.saveBoulder(b, {}, {}));
  ASSERT_TRUE(first->value) << platform::async::describeError(first->error).toStdString();
  EXPECT_FALSE(first->value->id.isEmpty()) << "a new boulder comes back with its id";
  // The local boulder still has no id, since the id comes back only in the returned copy. Saving
  // it again therefore creates a second boulder and does not rename the first.
  b.name = QStringLiteral("Roof");
  const auto second = run(org_.saveBoulder(b, {}, {}));
  ASSERT_TRUE(second->value);
  // Starts from the returned copy because it carries the id; that is what turns the next save into
  // an update.
  CompetitionBoulder renamed = *first->value;
  renamed.name = QStringLiteral("Slab 2");
  ASSERT_TRUE(run(org_.saveBoulder(renamed, {}, {}))->value);
  EXPECT_EQ(stored("competitions/c1/boulders/" + first->value->id).value("name"), Value("Slab 2"));

  // The order is given as the full list of ids, here the reverse of creation, and the climber's
  // list then follows it.
  ASSERT_TRUE(run(org_.reorderBoulders("c1", {second->value->id, first->value->id}))->value);
  EXPECT_EQ(idsOf(climber_.watchBoulders("c1")), (QStringList{second->value->id, first->value->id}));
  EXPECT_TRUE(run(org_.reorderBoulders("c1", {}))->value) << "an empty batch commits";
  EXPECT_TRUE(deniedBy(run(climber_.saveBoulder(b, {}, {}))->error));
}

// Covers a guest's whole path: creation with a made-up id, two results, the removal of one of them
// and the lock on the scorecard.
TEST_F(CompetitionRepositoryTest, GuestsAndCorrections) {
  seedComp("c1", {{"status", "running"}});
  const auto blank = run(org_.addGuest("c1", "   ", "org"));
  const auto named = run(org_.addGuest("c1", " Gina ", "org"));
  ASSERT_TRUE(blank->value && named->value);
  EXPECT_NE(*blank->value, *named->value);
  EXPECT_TRUE(blank->value->startsWith("guest_"));
  // Six characters of prefix and eight more that tell guests apart. The id contains no capitals.
  EXPECT_EQ(blank->value->size(), 14);
  EXPECT_EQ(*blank->value, blank->value->toLower());
  const Map guest = stored("competitions/c1/scorecards/" + *blank->value);
  // A name made only of spaces is replaced by a default, while " Gina " is merely trimmed.
  EXPECT_EQ(guest.value("climberName"), Value(QStringLiteral("Hosť")));
  EXPECT_EQ(guest.value("guest"), Value(true));
  EXPECT_EQ(guest.value("manual"), Value(true));
  // A guest without results already has the rank key of empty totals, so the scorecard can be
  // ranked before the first attempt.
  EXPECT_EQ(guest.value("rankKey"), Value(ClimberTotals().rankKey()));
  EXPECT_EQ(stored("competitions/c1/scorecards/" + *named->value).value("climberName"), Value("Gina"));
  EXPECT_TRUE(deniedBy(run(climber_.addGuest("c1", "Sneaky", "climber"))->error));

  // Two results, then the organizer removes one: the totals and the rank key follow.
  Scorecard card = Scorecard::fromFirestore("c1", *named->value, stored("competitions/c1/scorecards/" + *named->value));
  // Two failed tries and a top on the third, with the zone reached on the second.
  BoulderAttempt topped;
  topped.boulderId = QStringLiteral("b1");
  topped.failedAttempts = 2;
  topped.tops = 1;
  topped.zoneAttempts = 1;
  topped.attemptsToTop = 3;
  topped.attemptsToZone = 2;
  ASSERT_TRUE(run(org_.setClimberResult(card, "b1", topped, "org"))->value);
  // Brings the test's own copy in line with what was just stored. The next correction starts from
  // this card, and without this step it would start from one that lacks the first result.
  card = card.withResult(topped);
  BoulderAttempt tried;
  tried.boulderId = QStringLiteral("b2");
  tried.failedAttempts = 4;
  ASSERT_TRUE(run(org_.setClimberResult(card, "b2", tried, "org"))->value);
  card = card.withResult(tried);
  Map after = stored("competitions/c1/scorecards/" + *named->value);
  EXPECT_EQ(after.value("tops"), Value(1));
  // The topped boulder counts 3 attempts, up to and including the top, and the one without a top
  // counts its 4 failed ones, which makes 7.
  EXPECT_EQ(after.value("attempts"), Value(3 + 4));
  EXPECT_EQ(after.value("results").toMap().size(), 2);

  // Passing no result removes the boulder from the scorecard. Only the second boulder's 4 failed
  // attempts remain, and the tops and zones fall back to 0.
  ASSERT_TRUE(run(org_.setClimberResult(card, "b1", std::nullopt, "org"))->value);
  after = stored("competitions/c1/scorecards/" + *named->value);
  EXPECT_FALSE(after.value("results").toMap().contains("b1"));
  EXPECT_EQ(after.value("tops"), Value(0));
  EXPECT_EQ(after.value("zones"), Value(0));
  EXPECT_EQ(after.value("attempts"), Value(4));
  // The key equals that of empty totals although 4 attempts are stored: tries on a boulder without
  // a zone or a top do not affect the rank.
  EXPECT_EQ(after.value("rankKey"), Value(ClimberTotals().rankKey()));
  EXPECT_EQ(after.value("editedBy"), Value("org"));

  // The lock is stored in the field that marks a scorecard as finished.
  ASSERT_TRUE(run(org_.setScorecardLocked("c1", *named->value, true))->value);
  EXPECT_EQ(stored("competitions/c1/scorecards/" + *named->value).value("finished"), Value(true));
}

// Three older competitions: a running one that must stay as it is, and two scheduled ones, with
// and without a password hash to move.
TEST_F(CompetitionRepositoryTest, OnlyAScheduledOlderCompetitionIsUpgraded) {
  seedComp("runningOld", {{"scoringVersion", 1}, {"status", "running"}, {"climberPasswordHash", hashPassword("x")}});
  seedComp("withHash", {{"scoringVersion", 1}, {"climberPasswordHash", hashPassword("pw")}});
  seedComp("withoutHash", {{"scoringVersion", 1}, {"showLiveLeaderboard", false}});
  // Builds the entity from the stored document, so the upgrade gets the same state that the
  // backend holds.
  auto entity = [this](const QString& id) { return CompetitionEntity::fromMap(id, stored("competitions/" + id)); };

  // Leaving a running competition alone counts as success and not as an error, so only the
  // documents show that nothing was changed.
  ASSERT_TRUE(run(org_.upgradeToScorecards(entity("runningOld")))->value);
  EXPECT_EQ(stored("competitions/runningOld").value("scoringVersion"), Value(1));
  EXPECT_FALSE(exists("competitions/runningOld/private/secret"));

  ASSERT_TRUE(run(org_.upgradeToScorecards(entity("withHash")))->value);
  EXPECT_EQ(stored("competitions/withHash").value("scoringVersion"), Value(2));
  // The hash moves: it has to leave the competition document as well as appear in the private one,
  // unchanged, so that the old password goes on working.
  EXPECT_FALSE(stored("competitions/withHash").contains("climberPasswordHash"));
  EXPECT_EQ(stored("competitions/withHash/private/secret").value("climberPasswordHash"), Value(hashPassword("pw")));

  ASSERT_TRUE(run(org_.upgradeToScorecards(entity("withoutHash")))->value);
  EXPECT_EQ(stored("competitions/withoutHash").value("scoringVersion"), Value(2));
  // The organizer's choice to hide the live ranking survives the upgrade; it is not reset to the
  // value that new drafts get.
  EXPECT_EQ(stored("competitions/withoutHash").value("showLiveLeaderboard"), Value(false));
  // Without an old hash there is nothing to move, so no private document is created.
  EXPECT_FALSE(exists("competitions/withoutHash/private/secret"));
}

}  // namespace
}  // namespace dorv::competitions
