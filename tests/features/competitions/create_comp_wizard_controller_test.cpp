// The creation wizard's controller on the fake scheduler over a recording repository: when the
// draft is made (once, however many callers need it), what the autosave writes and when, the
// clamped numbers, the password rule, remote values against unsaved edits, failed saves, the
// linked wall's cover, loading a draft with the password's time limit, and finishing.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "features/competitions/presentation/organizer/create_comp_wizard_controller.h"
#include "platform/async/completer.h"
#include "platform/async/fake_scheduler.h"
#include "platform/async/stream.h"
#include "platform/docdb/timestamp.h"
#include "tests/features/competitions/silent_competition_repository.h"

// googletest finds this by argument-dependent lookup, so it stands in the global namespace beside
// QString; a failed comparison then prints the text in quotes.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace dorv::competitions {
namespace {

namespace async = platform::async;
using namespace std::chrono_literals;
using Controller = CreateCompWizardController;
template <typename T>
using Task = async::Task<T>;
template <typename T>
using Stream = async::Stream<T>;

// Records every write; each kind can be held open or made to fail.
class RecordingRepository final : public test::SilentCompetitionRepository {
 public:
  // One patch that went through. A call made to fail throws before it is recorded, so the size of
  // the list counts successful writes, not attempts.
  struct Patch {
    QString id;
    Map fields;
  };

  // The call is counted and the creator noted before anything can suspend or throw, so held and
  // failing calls count too. The reference parameters are not touched after the suspension point,
  // so a held call does not depend on the caller's strings.
  Task<QString> createDraft(const QString& uid, const QString& name) override {
    ++draftCalls;
    creator = uid + "/" + name;
    if (holdDraft) co_await draftGate.future();
    // Counts down per call: with failDrafts = 1 the first creation throws and the second returns
    // "d1". The other fail counters work the same way.
    if (failDrafts > 0) {
      --failDrafts;
      throw std::runtime_error("unavailable");
    }
    co_return QStringLiteral("d1");
  }
  Task<void> patch(const QString& id, const Map& fields) override {
    if (failPatches > 0) {
      --failPatches;
      throw std::runtime_error("permission-denied");
    }
    patches.append({id, fields});
    co_return;
  }
  Task<void> setPlainPassword(const QString& id, const QString& password) override {
    if (failPasswords > 0) {
      --failPasswords;
      throw std::runtime_error("unavailable");
    }
    passwords.append(id + ":" + password);
    co_return;
  }
  Task<QString> uploadImage(const QString& id, const QString& path, const QString& kind) override {
    uploads.append(kind + ":" + path);
    co_return "https://files/" + id + "/" + kind;
  }
  Task<void> setCoAuthors(const QString& id, const QStringList& ids, const QStringList&) override {
    coAuthorWrites.append(id + ":" + ids.join(','));
    co_return;
  }
  Task<std::optional<CompetitionEntity>> getById(const QString&) override {
    co_return std::optional<CompetitionEntity>(stored);
  }
  // The outer optional decides whether the stream answers at all, the inner one what it answers:
  // unset leaves a loading wizard waiting, while a set outer with an empty inner answers at once
  // that there is no password.
  Stream<std::optional<QString>> watchPlainPassword(const QString&) override {
    if (storedPassword) return Stream<std::optional<QString>>::value(*storedPassword);
    return Stream<std::optional<QString>>();  // never answers
  }

  int draftCalls = 0;
  QString creator;
  bool holdDraft = false;
  // Releases the calls that createDraft holds while holdDraft is set. The flag must be set before
  // the first call that is to wait, as it is read once per call.
  async::Completer<void> draftGate;
  int failDrafts = 0;
  int failPatches = 0;
  int failPasswords = 0;
  QList<Patch> patches;
  QStringList passwords;
  QStringList uploads;
  QStringList coAuthorWrites;
  std::optional<CompetitionEntity> stored;
  std::optional<std::optional<QString>> storedPassword;
};

// Each test drives real controllers against one recording repository and one fake clock. Time
// passes when a test advances the scheduler, so delays are checked to the millisecond without
// waiting.
class WizardControllerTest : public ::testing::Test {
 protected:
  // Without an id the wizard starts a new competition, with one it loads that competition. The
  // callbacks capture the fixture and read its members when called, so a test may change the user
  // or the walls after this returns.
  std::shared_ptr<Controller> make(std::optional<QString> id = std::nullopt) {
    Controller::Deps deps;
    deps.repo = repo;
    deps.currentUser = [this]() -> std::optional<Controller::User> { return user; };
    deps.readWall = [this](const QString& wallId) -> Task<std::optional<Controller::Wall>> {
      ++wallReads;
      if (walls.contains(wallId)) co_return std::optional<Controller::Wall>(walls.value(wallId));
      co_return std::nullopt;
    };
    deps.scheduler = &scheduler;
    auto controller = Controller::create(std::move(deps), std::move(id));
    // Counts change notices from every controller the test makes, so a test compares the count
    // before and after a step rather than with a fixed number.
    controller->setOnChanged([this] { ++redraws; });
    return controller;
  }
  // Runs what the scheduler has ready, then the Qt events queued by it. The clock stays where it
  // is, which the checks one millisecond before a deadline rely on.
  void settle() {
    scheduler.flush();
    QCoreApplication::processEvents();
  }
  // Waits out the autosave.
  void pause() {
    scheduler.advance(Controller::kAutosaveDelay);
    settle();
  }
  template <typename T>
  static T run(Task<T> task) {
    return QCoro::waitFor(std::move(task));
  }
  // An empty map when nothing was written, because last() on an empty list is not allowed; the
  // comparison then fails with a readable message.
  Map lastPatch() const { return repo->patches.isEmpty() ? Map{} : repo->patches.last().fields; }

  async::FakeScheduler scheduler{QDateTime(QDate(2026, 5, 1), QTime(10, 0), Qt::UTC)};
  // Holds a reference to the scheduler above, so it must be declared after it: members are built
  // in order and destroyed in reverse, and the override ends before its scheduler does.
  async::ScopedDefaultScheduler useScheduler{scheduler};
  std::shared_ptr<RecordingRepository> repo = std::make_shared<RecordingRepository>();
  std::optional<Controller::User> user = Controller::User{"ada", "Ada"};
  QHash<QString, Controller::Wall> walls;
  int wallReads = 0;
  int redraws = 0;
};

TEST_F(WizardControllerTest, OpeningAndClosingWithoutAnEditCreatesNothing) {
  auto wizard = make();
  settle();
  wizard->close();
  wizard.reset();
  // Far longer than the autosave delay, so a timer left running by close() would have fired by
  // now.
  scheduler.advance(10s);
  settle();
  EXPECT_EQ(repo->draftCalls, 0);
  EXPECT_TRUE(repo->patches.isEmpty());
}

TEST_F(WizardControllerTest, NextWithEmptyFieldsMakesOneEmptyDraftAndMovesOn) {
  auto wizard = make();
  run(wizard->next());
  EXPECT_EQ(repo->draftCalls, 1);
  EXPECT_EQ(repo->creator, "ada/Ada");
  EXPECT_EQ(wizard->compId(), std::optional<QString>("d1"));
  EXPECT_EQ(wizard->step(), 1);
  EXPECT_TRUE(repo->patches.isEmpty()) << "nothing was edited, so nothing is patched";
  EXPECT_EQ(wizard->saveState(), Controller::SaveState::saved);
  run(wizard->next());
  EXPECT_EQ(wizard->step(), 2) << "Boulders moves on at once";
  // Step 2 is the last, so another next() stays there. Likewise the three calls of back() below go
  // 2, 1, 0 and then stay at 0.
  run(wizard->next());
  EXPECT_EQ(wizard->step(), 2);
  wizard->back();
  wizard->back();
  wizard->back();
  EXPECT_EQ(wizard->step(), 0);
  EXPECT_EQ(repo->draftCalls, 1);
}

TEST_F(WizardControllerTest, TwentySimultaneousNeedsShareOneCreation) {
  auto wizard = make();
  // With the gate closed, all twenty callers arrive while the first creation is still under way.
  // The count is checked during the wait, after the release, and for a late caller who finds the
  // id already known.
  repo->holdDraft = true;
  std::vector<Task<QString>> waiting;
  for (int i = 0; i < 20; ++i) waiting.push_back(wizard->ensureComp());
  EXPECT_EQ(repo->draftCalls, 1);
  repo->draftGate.complete();
  for (Task<QString>& task : waiting) EXPECT_EQ(run(std::move(task)), "d1");
  EXPECT_EQ(repo->draftCalls, 1);
  EXPECT_EQ(run(wizard->ensureComp()), "d1");
  EXPECT_EQ(repo->draftCalls, 1);
}

TEST_F(WizardControllerTest, AFailedCreationIsTriedAgainAndSignedOutCreatesNothing) {
  auto wizard = make();
  // The failure hits the creation, before any patch, so the name has no document to go to and
  // stays dirty. next() then creates the draft and writes the name without a new edit; the count
  // of 2 includes the failed call.
  repo->failDrafts = 1;
  wizard->editName("Cup");
  pause();
  EXPECT_EQ(wizard->saveState(), Controller::SaveState::failed);
  EXPECT_TRUE(wizard->dirty().contains("name")) << "the key waits for the next save";
  run(wizard->next());
  EXPECT_EQ(repo->draftCalls, 2);
  EXPECT_EQ(wizard->step(), 1);
  EXPECT_EQ(lastPatch().value("name").toString(), "Cup");

  // The second wizard asks for the user when it needs a draft and finds none. The count staying at
  // 2 shows that the repository is not even called.
  user.reset();
  auto signedOut = make();
  run(signedOut->next());
  EXPECT_EQ(signedOut->step(), 0) << "without a draft Next stays on Basics";
  EXPECT_EQ(signedOut->saveState(), Controller::SaveState::failed);
  EXPECT_EQ(repo->draftCalls, 2);
}

// Every edit restarts the delay. The edits fall at 0, 500 and 1000 ms, so the save is due at 1700
// ms: nothing has happened at 1699 ms, and one millisecond later the draft is created and patched
// in the same save. The name is written without its outer spaces.
TEST_F(WizardControllerTest, TypingIsWrittenOnceAfterTheLastPauseWithOnlyItsKeys) {
  auto wizard = make();
  wizard->editName("C");
  scheduler.advance(500ms);
  settle();
  wizard->editName("Cu");
  scheduler.advance(500ms);
  settle();
  wizard->editName(" Cup ");
  wizard->editLocation("Brno");
  scheduler.advance(699ms);
  settle();
  EXPECT_EQ(repo->draftCalls, 0) << "still typing";
  scheduler.advance(1ms);
  settle();
  ASSERT_EQ(repo->patches.size(), 1);
  EXPECT_EQ(repo->patches[0].id, "d1");
  EXPECT_EQ(repo->patches[0].fields, (Map{{"name", "Cup"}, {"location", "Brno"}}));
  EXPECT_TRUE(wizard->dirty().isEmpty());
}

TEST_F(WizardControllerTest, NumbersAreClampedAsStored) {
  struct Case {
    const char* planned;
    Value expected;
  };
  // The range is 1 to 200: "0" rises to 1 and "500" falls to 200. Text that is no number, or no
  // text, is stored as null, which means no planned number rather than 0.
  const Case planned[] = {{"0", 1}, {"500", 200}, {"12", 12}, {" 7 ", 7}, {"x", nullptr}, {"", nullptr}};
  for (const Case& c : planned) {
    // A new wizard for each case, so no text or switch from the case before can affect the result.
    auto wizard = make();
    wizard->editPlanned(c.planned);
    EXPECT_EQ(wizard->fields().value("plannedBoulders"), c.expected) << c.planned;
  }
  struct Minutes {
    bool on;
    const char* text;
    Value expected;
  };
  // The range is 1 to 1440 minutes. With the timer on, empty or unreadable text falls back to 30;
  // with it off the value is null even though the text "90" is valid, so the switch decides before
  // the text does.
  const Minutes minutes[] = {{true, "0", 1},    {true, "5000", 1440}, {true, "", 30},
                             {true, "abc", 30}, {true, "90", 90},     {false, "90", nullptr}};
  for (const Minutes& c : minutes) {
    auto wizard = make();
    wizard->setUseTimer(c.on);
    wizard->editDuration(c.text);
    EXPECT_EQ(wizard->fields().value("durationMinutes"), c.expected) << c.on << " " << c.text;
  }
  auto wizard = make();
  wizard->setUseStart(true);
  EXPECT_TRUE(wizard->fields().value("scheduledStartAt").isNull()) << "a start switched on without a date";
  const QDateTime start(QDate(2026, 6, 1), QTime(9, 30));
  wizard->setStartAt(start);
  EXPECT_EQ(wizard->fields().value("scheduledStartAt").toTimestamp(), platform::docdb::Timestamp::fromDateTime(start));
  // Switching the start off also forgets the date, so switching it on again would not bring the
  // old one back.
  wizard->setUseStart(false);
  EXPECT_TRUE(wizard->fields().value("scheduledStartAt").isNull());
  EXPECT_FALSE(wizard->startAt().has_value());
}

TEST_F(WizardControllerTest, AShortPasswordIsNeverStoredAndCountsAsMissing) {
  auto wizard = make();
  // Two characters are too few and three are enough, counted after trimming: " abc " is stored as
  // "abc". Until it is long enough the password stays dirty and is reported as missing.
  wizard->editPassword("ab");
  pause();
  EXPECT_TRUE(repo->passwords.isEmpty());
  EXPECT_TRUE(wizard->passwordDirty());
  EXPECT_TRUE(wizard->missing(0).contains(CompMissing::password));
  wizard->editPassword(" abc ");
  pause();
  EXPECT_EQ(repo->passwords, QStringList{"d1:abc"});
  EXPECT_FALSE(wizard->passwordDirty());
  EXPECT_FALSE(wizard->missing(0).contains(CompMissing::password));
  EXPECT_TRUE(repo->patches.isEmpty()) << "the password is no key of the competition document";
  wizard->editPassword(QString(40, 'p'));
  EXPECT_EQ(wizard->password().size(), Controller::kMaxPasswordLength) << "at most 32 characters, as in the settings";
}

TEST_F(WizardControllerTest, AFailedPasswordWriteIsWrittenByTheNextSave) {
  auto wizard = make();
  // The password is written by its own call and has its own dirty flag beside the set of dirty
  // keys. An edit of another field starts the next save, and that save carries the waiting
  // password along.
  repo->failPasswords = 1;
  wizard->editPassword("secret");
  pause();
  EXPECT_EQ(wizard->saveState(), Controller::SaveState::failed);
  EXPECT_TRUE(wizard->passwordDirty());
  wizard->editName("Cup");
  pause();
  EXPECT_EQ(repo->passwords, QStringList{"d1:secret"});
  EXPECT_EQ(wizard->saveState(), Controller::SaveState::saved);
}

TEST_F(WizardControllerTest, AFailedPatchPutsItsKeysBack) {
  auto wizard = make();
  // The draft is made first so that the failure hits the patch and not the creation.
  run(wizard->ensureComp());
  repo->failPatches = 1;
  wizard->editName("Cup");
  wizard->editPlanned("20");
  pause();
  EXPECT_EQ(wizard->saveState(), Controller::SaveState::failed);
  EXPECT_EQ(wizard->dirty(), (QSet<QString>{"name", "plannedBoulders"}));
  EXPECT_TRUE(repo->patches.isEmpty());
  // saveNow() writes without waiting for the delay. Both keys go out in one patch, with the text
  // "20" already turned into the number 20.
  run(wizard->saveNow());
  ASSERT_EQ(repo->patches.size(), 1);
  EXPECT_EQ(repo->patches[0].fields, (Map{{"name", "Cup"}, {"plannedBoulders", 20}}));
}

// Remote values are merged key by key: the dirty name is kept while the untouched fields are
// taken, and the timer switches on because a duration arrived. Taken values are not marked dirty,
// so the patch holds the name alone. Once that is saved, the name follows the remote again.
TEST_F(WizardControllerTest, ARemoteValueNeverReplacesAnUnsavedEditAndIsTakenAfterItsSave) {
  auto wizard = make();
  run(wizard->ensureComp());
  CompetitionEntity remote;
  remote.id = "d1";
  remote.name = "Their name";
  remote.location = "Their place";
  remote.plannedBoulders = 12;
  remote.durationMinutes = 45;
  wizard->editName("My name");
  wizard->applyRemote(remote);
  EXPECT_EQ(wizard->name(), "My name") << "the local edit wins while it is unsaved";
  EXPECT_EQ(wizard->location(), "Their place");
  EXPECT_EQ(wizard->plannedText(), "12");
  EXPECT_TRUE(wizard->useTimer());
  EXPECT_EQ(wizard->durationText(), "45");
  pause();
  EXPECT_EQ(lastPatch(), (Map{{"name", "My name"}})) << "only this page's key is written";
  remote.name = "Later name";
  wizard->applyRemote(remote);
  EXPECT_EQ(wizard->name(), "Later name");
}

TEST_F(WizardControllerTest, AWallsCoverReplacesAWallsCoverNeverAnUpload) {
  auto wizard = make();
  const Controller::Wall first{"w1", "First", QString("https://w1/map"), QString("https://w1/cover")};
  // This wall has a cover but no map, so linking it after the first also exercises a wall with a
  // missing image.
  const Controller::Wall second{"w2", "Second", std::nullopt, QString("https://w2/cover")};
  wizard->linkWall(first);
  EXPECT_EQ(wizard->photoUrl(), std::optional<QString>("https://w1/cover"));
  EXPECT_TRUE(wizard->coverFromWall());
  EXPECT_TRUE(wizard->mapFromWall()) << "no own map: the wall's map is used";
  EXPECT_EQ(wizard->fields().value("mapImageUrl").toString(), "https://w1/map");
  wizard->linkWall(second);
  EXPECT_EQ(wizard->photoUrl(), std::optional<QString>("https://w2/cover"));
  // Both links happened within one delay, so the save carries the last wall. It also empties the
  // dirty keys, which lets the upload's patch below be compared as a whole.
  pause();
  EXPECT_EQ(lastPatch().value("linkedWallId").toString(), "w2");
  EXPECT_EQ(lastPatch().value("photoUrl").toString(), "https://w2/cover");

  // uploadImage() returns an error, so a false result means success; setCoAuthors() reports in the
  // same way.
  EXPECT_FALSE(run(wizard->uploadImage(true, "/tmp/own.jpg")));
  EXPECT_EQ(repo->uploads, QStringList{"cover:/tmp/own.jpg"});
  EXPECT_EQ(wizard->photoUrl(), std::optional<QString>("https://files/d1/cover"));
  EXPECT_FALSE(wizard->coverFromWall());
  EXPECT_EQ(lastPatch(), (Map{{"photoUrl", "https://files/d1/cover"}, {"coverFromWall", false}}))
      << "an upload is saved at once";
  wizard->linkWall(first);
  EXPECT_EQ(wizard->photoUrl(), std::optional<QString>("https://files/d1/cover")) << "an upload stays";
  EXPECT_FALSE(wizard->coverFromWall());

  // Each image goes by its own origin: the map came from the wall and is cleared with the link,
  // while the uploaded cover stays. Linking and unlinking another wall afterwards does not lose it
  // either.
  wizard->unlinkWall();
  EXPECT_FALSE(wizard->mapFromWall());
  EXPECT_EQ(wizard->photoUrl(), std::optional<QString>("https://files/d1/cover"));
  EXPECT_TRUE(wizard->fields().value("mapImageUrl").isNull());
  wizard->linkWall(second);
  wizard->unlinkWall();
  EXPECT_EQ(wizard->photoUrl(), std::optional<QString>("https://files/d1/cover"));
}

TEST_F(WizardControllerTest, RemovingTheLinkClearsTheWallsCoverAndMap) {
  auto wizard = make();
  // No upload took place here, so unlike in the test above the cover belongs to the wall and goes
  // with it, and is then reported as missing again.
  wizard->linkWall({"w1", "First", QString("https://w1/map"), QString("https://w1/cover")});
  wizard->unlinkWall();
  EXPECT_FALSE(wizard->photoUrl().has_value());
  EXPECT_FALSE(wizard->coverFromWall());
  EXPECT_FALSE(wizard->mapFromWall());
  EXPECT_TRUE(wizard->missing(1).contains(CompMissing::cover));
  const Map fields = wizard->fields();
  EXPECT_TRUE(fields.value("linkedWallId").isNull());
  EXPECT_TRUE(fields.value("photoUrl").isNull());
  EXPECT_TRUE(fields.value("mapImageUrl").isNull());
}

TEST_F(WizardControllerTest, WhatIsMissingFollowsThePlannedNumber) {
  auto wizard = make();
  // The argument is the number of boulders the competition has. The lists are compared with their
  // order, so the order in which missing things are reported is part of what is checked.
  EXPECT_EQ(wizard->missing(0), (QList<CompMissing>{CompMissing::name, CompMissing::location, CompMissing::cover,
                                                    CompMissing::password, CompMissing::boulders}));
  wizard->editName("Cup");
  wizard->editLocation("Brno");
  wizard->editPassword("abc");
  run(wizard->uploadImage(true, "/tmp/c.jpg"));
  EXPECT_TRUE(wizard->missing(1).isEmpty()) << "without a planned number one boulder is enough";
  wizard->editPlanned("0");
  EXPECT_TRUE(wizard->missing(1).isEmpty()) << "0 counts as 1";
  // Three are planned, so two boulders are too few and three are enough.
  wizard->editPlanned("3");
  EXPECT_EQ(wizard->missing(2), QList<CompMissing>{CompMissing::boulders});
  EXPECT_TRUE(wizard->missing(3).isEmpty());
}

TEST_F(WizardControllerTest, FinishRemovesTheDraftMarkAfterItsSave) {
  auto wizard = make();
  wizard->editName("Cup");
  const Controller::FinishOutcome outcome = run(wizard->finish());
  EXPECT_EQ(outcome.kind, Controller::FinishOutcome::Kind::finished);
  EXPECT_EQ(outcome.compId, "d1");
  // Two separate writes in this order: the fields first, then the removal of the mark. Joined or
  // swapped, a failed save could leave a competition without its mark and without its last edits.
  ASSERT_EQ(repo->patches.size(), 2);
  EXPECT_EQ(repo->patches[0].fields, (Map{{"name", "Cup"}}));
  EXPECT_EQ(repo->patches[1].fields, (Map{{"draft", Value::deleteField()}}));
  EXPECT_FALSE(wizard->busy());
}

TEST_F(WizardControllerTest, FinishAfterAFailedSaveKeepsTheDraft) {
  auto wizard = make();
  run(wizard->ensureComp());
  // One failure is used up by the save of the name. Had finish() gone on, the patch removing the
  // mark would have succeeded and been recorded, so the empty list proves that it stopped.
  repo->failPatches = 1;
  wizard->editName("Cup");
  const Controller::FinishOutcome outcome = run(wizard->finish());
  EXPECT_EQ(outcome.kind, Controller::FinishOutcome::Kind::failed);
  ASSERT_TRUE(outcome.error);
  EXPECT_TRUE(repo->patches.isEmpty()) << "the draft mark stays";
  EXPECT_TRUE(wizard->dirty().contains("name"));
  EXPECT_FALSE(wizard->busy());
  EXPECT_EQ(run(wizard->finish()).kind, Controller::FinishOutcome::Kind::finished) << "the next Finish goes through";
}

TEST_F(WizardControllerTest, FinishingACompetitionThatIsNoDraftOnlyDeletesTheMark) {
  CompetitionEntity stored;
  stored.id = "c9";
  stored.name = "Open";
  stored.status = CompetitionStatus::running;
  repo->stored = stored;
  // The password answers at once, so loading ends in settle() without moving the clock.
  repo->storedPassword = std::optional<QString>("pass");
  auto wizard = make(QString("c9"));
  settle();
  EXPECT_FALSE(wizard->loading());
  const Controller::FinishOutcome outcome = run(wizard->finish());
  EXPECT_EQ(outcome.kind, Controller::FinishOutcome::Kind::finished);
  EXPECT_EQ(outcome.compId, "c9");
  EXPECT_EQ(repo->draftCalls, 0);
  ASSERT_EQ(repo->patches.size(), 1);
  EXPECT_EQ(repo->patches[0].fields, (Map{{"draft", Value::deleteField()}}));
}

TEST_F(WizardControllerTest, LoadingFillsTheFieldsAndWaitsForThePasswordAtMostEightSeconds) {
  CompetitionEntity stored;
  stored.id = "d7";
  stored.name = "Spring";
  stored.location = "Brno";
  stored.plannedBoulders = 20;
  stored.durationMinutes = 90;
  stored.scheduledStartAt = QDateTime(QDate(2026, 6, 1), QTime(8, 0), Qt::UTC);
  stored.linkedWallId = "w1";
  stored.showLiveLeaderboard = false;
  // storedPassword stays unset, so the password stream is silent and the time limit alone ends the
  // loading: still loading at 7999 ms, done at 8000 ms with an empty password.
  repo->stored = stored;
  // The competition carries just the wall's id; the name and cover checked below come from reading
  // this wall.
  walls.insert("w1", {"w1", "K2", QString("https://w1/map"), QString("https://w1/cover")});
  auto wizard = make(QString("d7"));
  settle();
  EXPECT_TRUE(wizard->loading()) << "the password has not answered";
  scheduler.advance(7999ms);
  settle();
  EXPECT_TRUE(wizard->loading());
  scheduler.advance(1ms);
  settle();
  EXPECT_FALSE(wizard->loading());
  EXPECT_EQ(wizard->name(), "Spring");
  EXPECT_EQ(wizard->plannedText(), "20");
  EXPECT_TRUE(wizard->useTimer());
  EXPECT_EQ(wizard->durationText(), "90");
  EXPECT_TRUE(wizard->useStart());
  EXPECT_EQ(wizard->startAt(), stored.scheduledStartAt);
  EXPECT_FALSE(wizard->showLiveLeaderboard());
  EXPECT_TRUE(wizard->password().isEmpty());
  EXPECT_EQ(wizard->wallName(), std::optional<QString>("K2"));
  EXPECT_EQ(wizard->wallCoverUrl(), std::optional<QString>("https://w1/cover"));
  EXPECT_TRUE(wizard->dirty().isEmpty()) << "loading edits nothing";
  EXPECT_EQ(wizard->step(), 0);
}

TEST_F(WizardControllerTest, ARemoteLinkChangeReadsTheNewWall) {
  walls.insert("w2", {"w2", "Bigwall", std::nullopt, std::nullopt});
  auto wizard = make();
  run(wizard->ensureComp());
  CompetitionEntity remote;
  remote.id = "d1";
  remote.linkedWallId = "w2";
  // The remote value brings an id without a name, so the controller has to read the wall itself,
  // and does so once.
  wizard->applyRemote(remote);
  settle();
  EXPECT_EQ(wizard->linkedWallId(), std::optional<QString>("w2"));
  EXPECT_EQ(wizard->wallName(), std::optional<QString>("Bigwall"));
  EXPECT_EQ(wallReads, 1);
}

TEST_F(WizardControllerTest, ClosingWritesAPendingEditSilently) {
  auto wizard = make();
  run(wizard->ensureComp());
  wizard->editName("Cup");
  // Taken after the edit, so that a notice sent by the edit itself is not counted against close().
  const int redrawsBefore = redraws;
  wizard->close();
  // The test gives up its reference before events run, and the clock is not advanced. The write
  // therefore comes from close(), not from the autosave timer, and must finish without the page
  // holding the controller.
  wizard.reset();
  settle();
  ASSERT_EQ(repo->patches.size(), 1);
  EXPECT_EQ(repo->patches[0].fields, (Map{{"name", "Cup"}}));
  EXPECT_EQ(redraws, redrawsBefore) << "a closed page is not told";
}

TEST_F(WizardControllerTest, AddingACoOrganizerOnAFreshPageCreatesTheDraftFirst) {
  auto wizard = make();
  // The team is written by its own repository call, which needs an id, so the draft comes first.
  // It does not pass through the dirty keys, and no autosave is needed for it.
  EXPECT_FALSE(run(wizard->setCoAuthors({"bob"}, {"Bob"})));
  EXPECT_EQ(repo->draftCalls, 1);
  EXPECT_EQ(repo->coAuthorWrites, QStringList{"d1:bob"});
  EXPECT_FALSE(wizard->dirty().contains("coAuthorIds"));
}

}  // namespace
}  // namespace dorv::competitions
