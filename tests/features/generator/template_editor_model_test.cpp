// The template editor's working state on the fake scheduler, with a repository, picker and crop
// that answer when the test says: loading (new path, first step, start-line repair), the step
// rules, the autosave's timing and indicator states, failures and retry, the undo stack, closing,
// finishing, and picking, replacing and cropping the photo.
#include <gtest/gtest.h>

#include <QList>

#include <cmath>
#include <deque>

#include "features/generator/domain/wall_geometry.h"
#include "features/generator/presentation/screens/template_editor_model.h"
#include "platform/async/completer.h"
#include "platform/async/fake_scheduler.h"
#include "platform/docdb/error.h"
#include "platform/storage/storage_types.h"

namespace dorv::generator {
namespace {

using namespace std::chrono_literals;
using platform::async::Completer;
using platform::async::Task;
using State = TemplateSaveState;

// Has the address prefix that the fake download accepts. Tests also compare against it to see that
// a failed or cancelled change kept the old photo.
const QString kPhoto = QStringLiteral("https://files.example/walls/w1/generator/1.jpg");

// A stored template with neither camera facts nor a map place. Its holds lie in one row at y 0.5,
// starting at x 0.1 and 0.02 apart.
WallTemplate stored(const QString& name, bool photo, int holds = 0) {
  WallTemplate t = TemplateEditorModel::startingTemplate(QStringLiteral("t1"), QStringLiteral("w1"),
                                                         {QStringLiteral("ada"), QStringLiteral("Ada")});
  t.name = name;
  if (photo) {
    t.photoUrl = kPhoto;
    t.photoW = 3000;
    t.photoH = 4000;
  }
  for (int i = 0; i < holds; ++i) {
    TemplateHold h;
    h.x = 0.1 + 0.02 * i;
    h.y = 0.5;
    t.holds.append(h);
  }
  return t;
}

// One call of the save service: the copy it was given and whether the model called it the first
// save.
struct Saved {
  WallTemplate tpl;
  bool isNew = false;
};

// Fakes for the services the model calls, steered by the fields below. Models made in one test
// share the counters, queues and clock, so tests with several models clear saves_ or count on from
// the earlier ones.
class TemplateEditorModelTest : public ::testing::Test {
 protected:
  // Saves complete at once unless `holdSaves`; a queued failure fails the next save.
  std::unique_ptr<TemplateEditorModel> make(std::optional<QString> templateId = QStringLiteral("t1"),
                                            bool editable = true) {
    TemplateEditorModel::Services s;
    s.scheduler = &clock_;
    // Numbered ids show both which draw an id came from and how many were drawn.
    s.newId = [this] {
      ++idsDrawn_;
      return QStringLiteral("drawn%1").arg(idsDrawn_);
    };
    s.save = [this](WallTemplate tpl, bool isNew) -> Task<void> {
      // Recorded before any failure or wait, so saves_ counts attempts, not successes.
      saves_.push_back({tpl, isNew});
      // One queued failure is used up by each call. The exception leaves through the returned
      // task, as a failed write would.
      if (!failures_.empty()) {
        const std::exception_ptr e = failures_.front();
        failures_.pop_front();
        std::rethrow_exception(e);
      }
      if (holdSaves_) {
        Completer<void> done;
        // The stored completer and the local one share a future, so completing the stored copy
        // resumes this save.
        pendingSaves_.push_back(done);
        co_await done.future();
      }
    };
    s.uploadPhoto = [this](QString, QByteArray jpeg) -> Task<QString> {
      // Recorded first, so uploads that fail or wait are counted too, and the number in the
      // returned address is the count of attempts.
      uploads_.append(jpeg);
      if (uploadFails_) throw platform::storage::StorageException(QStringLiteral("unavailable"), "offline");
      if (holdUploads_) {
        Completer<QString> done;
        pendingUploads_.push_back(done);
        co_return co_await done.future();
      }
      co_return QStringLiteral("https://files.example/walls/w1/generator/u%1.jpg").arg(uploads_.size());
    };
    s.pickPhoto = [this]() -> Task<std::optional<QByteArray>> {
      if (pickFails_) throw std::runtime_error("no dialog");
      // An empty optional means that nothing was picked, which is different from the thrown error
      // above.
      co_return picked_;
    };
    s.preparePhoto = [this](QByteArray file) -> Task<TemplatePhoto> {
      TemplatePhoto p;
      // The prefix shows in later checks which bytes passed through this step; cropping adds its
      // own in the same way.
      p.bytes = "jpeg:" + file;
      p.width = 1536;
      p.height = 2048;
      p.exif = exif_;
      co_return p;
    };
    s.downloadPhoto = [this](QString url) -> Task<QByteArray> {
      downloads_.append(url);
      // Accepts only addresses under one prefix, so a photo from elsewhere fails here as a
      // download error.
      if (!url.startsWith(QStringLiteral("https://files.example/")))
        throw platform::storage::StorageException(QStringLiteral("invalid-url"), "not ours");
      co_return QByteArray("downloaded");
    };
    s.chooseCrop = [this](QByteArray) -> Task<std::optional<routes::CropRect>> { co_return crop_; };
    s.cropJpeg = [this](QByteArray bytes, routes::CropRect) -> Task<QByteArray> {
      ++cuts_;
      co_return "cut:" + bytes;
    };
    // Fractional on purpose for the rounding check: 1000.4 becomes 1000 and 1500.6 becomes 1501.
    s.measure = [](QByteArray) -> Task<QSizeF> { co_return QSizeF(1000.4, 1500.6); };
    // Read at call time, so a test can change wallMap_ before or after the model is made.
    s.wallMapUrl = [this] { return wallMap_; };
    s.errorText = [](std::exception_ptr) { return QStringLiteral("no dialog"); };
    s.log = [this](const QString& line) { log_.append(line); };
    auto model = std::make_unique<TemplateEditorModel>(QStringLiteral("w1"), templateId, std::move(s));
    model->setEditable(editable);
    // Set after construction because it is a plain member of the model and not one of the
    // services.
    model->note = [this](TemplateEditorModel::NoteKind k) { notes_.append(k); };
    return model;
  }

  platform::async::FakeScheduler clock_{QDateTime(QDate(2026, 5, 1), QTime(10, 0), Qt::UTC)};
  int idsDrawn_ = 0;
  std::vector<Saved> saves_;
  // Used from the front, one for each save. A failure left in the queue would hit the next save of
  // any model in the test.
  std::deque<std::exception_ptr> failures_;
  bool holdSaves_ = false;
  std::vector<Completer<void>> pendingSaves_;
  QList<QByteArray> uploads_;
  bool uploadFails_ = false;
  bool holdUploads_ = false;
  std::vector<Completer<QString>> pendingUploads_;
  bool pickFails_ = false;
  std::optional<QByteArray> picked_ = QByteArray("file");
  std::optional<ExifInfo> exif_;
  QStringList downloads_;
  std::optional<routes::CropRect> crop_;
  int cuts_ = 0;
  // Three states matter: no value means the wall is not known yet, an empty string a wall without
  // a map, and text a map that needs a place. The default asks for no map place.
  std::optional<QString> wallMap_ = QString();
  QStringList log_;
  QList<TemplateEditorModel::NoteKind> notes_;
};

TEST_F(TemplateEditorModelTest, TheNewPathDrawsOneIdAndWritesNothingBeforeANameOrAPhoto) {
  auto model = make(std::nullopt);
  // Drawn while the model is made, before load() runs.
  EXPECT_EQ(idsDrawn_, 1);
  EXPECT_EQ(model->templateId(), QStringLiteral("drawn1"));
  EXPECT_TRUE(model->openedAsNew());
  // No template is passed, so the model builds the starting one and takes the author from the
  // second argument.
  model->load(std::nullopt, {QStringLiteral("ada"), QStringLiteral("Ada")});
  ASSERT_TRUE(model->loaded());
  EXPECT_TRUE(model->isNew());
  EXPECT_EQ(model->step(), TemplateStep::info);
  const WallTemplate& t = model->current();
  EXPECT_EQ(t.id, QStringLiteral("drawn1"));
  EXPECT_EQ(t.authorId, QStringLiteral("ada"));
  EXPECT_EQ(t.bounds, (QList<double>{0.93, 0.62, 0.07}));
  ASSERT_EQ(t.sections.size(), 2);
  EXPECT_EQ(t.sections[1].angleDeg, 30);
  EXPECT_EQ(t.feet.left, 0.84);
  EXPECT_EQ(t.startHi->left, 0.66);

  // Blank text and bare edits write nothing; a name does, once, as the first save.
  platform::async::detach(model->saveNow());
  EXPECT_EQ(model->saveState(), State::idle) << "not worth saving: no state change";
  // A name of spaces counts as blank. The clock then runs well past the 1200 ms delay to show that
  // no save was merely late.
  model->changed(t.copyWith({.name = QStringLiteral("   ")}));
  clock_.advance(2000ms);
  EXPECT_TRUE(saves_.empty());
  model->changed(model->current().copyWith({.name = QStringLiteral("North")}));
  clock_.advance(1200ms);
  ASSERT_EQ(saves_.size(), 1u);
  EXPECT_TRUE(saves_[0].isNew) << "the first save sets the creation time";
  EXPECT_FALSE(model->isNew());
  // An edit without a new name is written now because the template already has one; the first save
  // has also cleared isNew, so this one is an ordinary update.
  model->changed(model->current().copyWith({.wideLens = true}));
  clock_.advance(1200ms);
  ASSERT_EQ(saves_.size(), 2u);
  EXPECT_FALSE(saves_[1].isNew);
  EXPECT_EQ(idsDrawn_, 1) << "the id is drawn once per screen";
}

TEST_F(TemplateEditorModelTest, LoadingOpensTheStepByContentAndRepairsMismatchedStartLines) {
  struct Case {
    const char* what;
    WallTemplate tpl;
    TemplateStep step;
  };
  // The missing name decides first: the template with a photo and ten holds still opens at info.
  const Case cases[] = {
      {"no name", stored(QString(), true, 10), TemplateStep::info},
      {"a name, no photo", stored(QStringLiteral("North"), false), TemplateStep::photo},
      {"a name and a photo", stored(QStringLiteral("North"), true), TemplateStep::holds},
  };
  for (const Case& c : cases) {
    auto model = make();
    model->load(c.tpl, {});
    EXPECT_EQ(model->step(), c.step) << c.what;
    // A template that came from storage is not new, even when it has no name.
    EXPECT_FALSE(model->isNew()) << c.what;
  }

  // The two start lines differ in their flags, which counts as a mismatch. startLo is kept;
  // startHi gets its flags and new positions, here 0.66 at both ends in place of 0.2 and 0.4.
  WallTemplate mixed = stored(QStringLiteral("North"), true);
  mixed.startLo = ZoneLine{0.8, 0.8, false, true};
  mixed.startHi = ZoneLine{0.2, 0.4, true, false};
  auto model = make();
  model->load(mixed, {});
  EXPECT_EQ(*model->current().startHi, (ZoneLine{0.66, 0.66, false, true}));
  EXPECT_TRUE(saves_.empty()) << "the repair is saved with the next edit only";

  mixed.startLo = ZoneLine{0.1, 0.2, true, true};
  mixed.startHi = ZoneLine{0.6, 0.6, false, true};
  // Called directly because a model takes its template from the first load only, as the next lines
  // show.
  EXPECT_EQ(*TemplateEditorModel::repairedStart(mixed).startHi, (ZoneLine{0.3, 0.3, true, true}));
  // A copy, not a reference, so that it keeps the old values if the second load were to change the
  // model.
  const WallTemplate loaded = model->current();
  model->load(mixed, {});
  EXPECT_EQ(*model->current().startHi, *loaded.startHi) << "later values are not looked at";
}

TEST_F(TemplateEditorModelTest, StepsNeedANameTheMapPlaceAndAPhoto) {
  struct Case {
    const char* what;
    QString name;
    bool photo;
    std::optional<QString> map;
    bool placed;
    TemplateStep to;
    StepRefusal refusal;
  };
  const QString map = QStringLiteral("https://files.example/map.jpg");
  // A refusal names what is missing: the name, the map place or the photo. Going to info needs
  // none of them. A map that is empty or not known yet does not block.
  const Case cases[] = {
      {"info always", QString(), false, map, false, TemplateStep::info, StepRefusal::none},
      {"no name", QString(), true, QString(), false, TemplateStep::photo, StepRefusal::name},
      {"no map place", QStringLiteral("N"), true, map, false, TemplateStep::photo, StepRefusal::map},
      {"a wall without a map", QStringLiteral("N"), false, QString(), false, TemplateStep::photo, StepRefusal::none},
      {"the wall not known yet", QStringLiteral("N"), false, std::nullopt, false, TemplateStep::photo,
       StepRefusal::none},
      {"placed", QStringLiteral("N"), false, map, true, TemplateStep::photo, StepRefusal::none},
      {"no photo", QStringLiteral("N"), false, QString(), false, TemplateStep::sections, StepRefusal::photo},
      {"no photo, last step", QStringLiteral("N"), false, QString(), false, TemplateStep::hardHolds,
       StepRefusal::photo},
      {"all there", QStringLiteral("N"), true, map, true, TemplateStep::zones, StepRefusal::none},
  };
  for (const Case& c : cases) {
    wallMap_ = c.map;
    auto model = make();
    WallTemplate t = stored(c.name, c.photo);
    if (c.placed) {
      t.mapX = 0.3;
      t.mapY = 0.4;
    }
    model->load(t, {});
    // The step chosen by load() from the content; a refused goStep must leave it alone.
    const TemplateStep before = model->step();
    EXPECT_EQ(model->goStep(c.to), c.refusal) << c.what;
    EXPECT_EQ(model->step(), c.refusal == StepRefusal::none ? c.to : before) << c.what;
    // Info is done with a name and, where the wall is known to have a map, a place on it. The
    // photo plays no part.
    EXPECT_EQ(model->stepDone(TemplateStep::info), !c.name.isEmpty() && (c.placed || !c.map || c.map->isEmpty()))
        << c.what;
  }
}

TEST_F(TemplateEditorModelTest, TheLastStepAsksForAReadyTemplateAndItsMapPlace) {
  wallMap_ = QStringLiteral("https://files.example/map.jpg");
  auto model = make();
  // Seven holds in one row at y 0.5, not enough for the holds step.
  WallTemplate t = stored(QStringLiteral("N"), true, 7);
  model->load(t, {});
  EXPECT_FALSE(model->canGenerate()) << "seven holds";
  EXPECT_FALSE(model->stepDone(TemplateStep::holds));
  TemplateHold top;
  top.x = 0.5;
  top.y = 0.1;
  QList<TemplateHold> holds = t.holds;
  // Brings the count to eight and adds a hold at y 0.1, above the row, so both change in the same
  // edit.
  holds.append(top);
  model->changed(model->current().copyWith({.holds = holds}));
  EXPECT_TRUE(model->stepDone(TemplateStep::holds));
  EXPECT_TRUE(model->current().isReady());
  EXPECT_FALSE(model->canGenerate()) << "no map place yet";
  // The only thing still missing, so this edit alone turns canGenerate on.
  model->changed(model->current().copyWith({.mapX = 0.5, .mapY = 0.5}));
  EXPECT_TRUE(model->canGenerate());
}

TEST_F(TemplateEditorModelTest, TwoEditsASecondApartGiveOneSave1200MsAfterTheSecond) {
  auto model = make();
  model->load(stored(QStringLiteral("North"), true), {});
  model->changed(model->current().copyWith({.wideLens = true}));
  EXPECT_EQ(model->saveState(), State::pending);
  // The first timer has 200 ms left here. The second edit must restart it: the save is due at 1000
  // + 1200 = 2200 ms, not at 1200.
  clock_.advance(1000ms);
  model->changed(model->current().copyWith({.wideLens = false}));
  // Stops at 2199 ms, one millisecond early, so that the next step pins the delay exactly.
  clock_.advance(1199ms);
  EXPECT_TRUE(saves_.empty());
  clock_.advance(1ms);
  ASSERT_EQ(saves_.size(), 1u);
  EXPECT_FALSE(saves_[0].tpl.wideLens) << "the save writes the newest copy";
  EXPECT_EQ(model->saveState(), State::saved);
  // Shows that the first edit left no second timer behind.
  clock_.advance(5000ms);
  EXPECT_EQ(saves_.size(), 1u);
}

TEST_F(TemplateEditorModelTest, AnEditDuringASaveGoesPendingThenSaved) {
  // Each save now waits for its completer, which lets an edit arrive while a write is under way.
  holdSaves_ = true;
  auto model = make();
  model->load(stored(QStringLiteral("North"), true), {});
  model->changed(model->current().copyWith({.wideLens = true}));
  clock_.advance(1200ms);
  ASSERT_EQ(pendingSaves_.size(), 1u);
  EXPECT_EQ(model->saveState(), State::saving);
  model->changed(model->current().copyWith({.wideLens = false}));
  // The finished write carried the older copy, so the state must not jump to saved while the new
  // edit still waits for its timer.
  pendingSaves_[0].complete();
  EXPECT_EQ(model->saveState(), State::pending) << "the newer copy waits for its own save";
  clock_.advance(1200ms);
  ASSERT_EQ(pendingSaves_.size(), 2u);
  pendingSaves_[1].complete();
  EXPECT_EQ(model->saveState(), State::saved);

  // A save whose copy was replaced, with no timer running any more, ends saved.
  model->changed(model->current().copyWith({.wideLens = true}));
  // Starts the write at once instead of waiting for the timer. The same is done below, so two
  // saves are under way together, at indexes 2 and 3 after the two earlier ones.
  platform::async::detach(model->saveNow());
  model->changed(model->current().copyWith({.wideLens = false}));
  platform::async::detach(model->saveNow());
  ASSERT_EQ(pendingSaves_.size(), 4u);
  pendingSaves_[2].complete();
  EXPECT_EQ(model->saveState(), State::saved);
  pendingSaves_[3].complete();
  EXPECT_EQ(model->saveState(), State::saved);
  EXPECT_FALSE(saves_.back().tpl.wideLens) << "the save started last carries the newest copy";
}

TEST_F(TemplateEditorModelTest, AFailedSaveShowsErrorAndItsRetryNamesTheCode) {
  auto model = make();
  model->load(stored(QStringLiteral("North"), true), {});
  // Two failures: the first is for the autosave, the second for the first retry. The second retry
  // finds the queue empty and succeeds.
  failures_.push_back(std::make_exception_ptr(
      platform::docdb::DocdbError(platform::docdb::ErrorCode::PermissionDenied, QStringLiteral("no"))));
  failures_.push_back(std::make_exception_ptr(
      platform::docdb::DocdbError(platform::docdb::ErrorCode::PermissionDenied, QStringLiteral("no"))));
  model->changed(model->current().copyWith({.wideLens = true}));
  clock_.advance(1200ms);
  EXPECT_EQ(model->saveState(), State::error);
  // The code is given in its dashed lower-case form and not as the enum name.
  EXPECT_EQ(model->saveError(), QStringLiteral("permission-denied"));
  ASSERT_EQ(log_.size(), 1);
  EXPECT_TRUE(log_[0].startsWith(QStringLiteral("Template not saved: "))) << log_[0].toStdString();
  EXPECT_TRUE(model->current().wideLens) << "the working copy is kept";

  bool failedAgain = false;
  // retrySave returns true when the save failed again. The lambda is kept in a variable because it
  // is a coroutine with captures, which live in the lambda object.
  auto retry = [&]() -> Task<void> { failedAgain = co_await model->retrySave(); };
  platform::async::detach(retry());
  EXPECT_TRUE(failedAgain);
  EXPECT_EQ(saves_.size(), 2u);
  platform::async::detach(retry());
  EXPECT_FALSE(failedAgain);
  EXPECT_EQ(model->saveState(), State::saved);

  // An error that is not the backend's is named by its type.
  failures_.push_back(std::make_exception_ptr(std::runtime_error("disk")));
  // Without a new edit saveNow still writes a template that is worth saving, so it meets the
  // queued failure. The expected name has no namespace.
  platform::async::detach(model->saveNow());
  EXPECT_EQ(model->saveError(), QStringLiteral("runtime_error"));
}

TEST_F(TemplateEditorModelTest, TheUndoStackKeepsTheLast80HoldLists) {
  auto model = make();
  model->load(stored(QStringLiteral("North"), true), {});
  for (int i = 0; i < 81; ++i) {
    // Called before the change, because the stack stores the list as it was. The 81 entries hold 0
    // to 80 holds.
    model->pushUndo();
    QList<TemplateHold> holds = model->current().holds;
    holds.append(TemplateHold{0.5, 0.01 * i});
    model->changed(model->current().copyWith({.holds = holds}));
  }
  EXPECT_EQ(model->undoDepth(), 80);
  // With the empty list dropped, the entries left hold 1 to 80 holds, so the last of the 80 undos
  // ends at one hold.
  for (int i = 0; i < 80; ++i) model->undoHolds();
  EXPECT_EQ(model->undoDepth(), 0);
  EXPECT_EQ(model->current().holds.size(), 1) << "the oldest list (empty) was dropped";
  model->undoHolds();
  EXPECT_EQ(model->current().holds.size(), 1) << "nothing left to undo";
}

TEST_F(TemplateEditorModelTest, ClosingWithAPendingEditSavesItAndOnlyThen) {
  {
    auto model = make();
    model->load(stored(QStringLiteral("North"), true), {});
    model->changed(model->current().copyWith({.wideLens = true}));
    clock_.advance(500ms);
    // Only 500 of the 1200 ms have passed, so this save comes from close() and not from the timer.
    model->close();
    ASSERT_EQ(saves_.size(), 1u);
    EXPECT_TRUE(saves_[0].tpl.wideLens);
    clock_.advance(5000ms);
    EXPECT_EQ(saves_.size(), 1u) << "the timer is gone";
  }
  {
    auto model = make();
    model->load(stored(QStringLiteral("North"), true), {});
    model->close();
    // The 1 is the save of the block above; saves_ is shared by all three blocks.
    EXPECT_EQ(saves_.size(), 1u) << "nothing pending, nothing saved";
  }
  {
    // A failure of the last save is not watched.
    failures_.push_back(std::make_exception_ptr(std::runtime_error("gone")));
    auto model = make();
    model->load(stored(QStringLiteral("North"), true), {});
    model->changed(model->current().copyWith({.wideLens = true}));
    model->close();
    // The attempt is counted although it failed, and the failure does not come out of close().
    EXPECT_EQ(saves_.size(), 2u);
  }
}

TEST_F(TemplateEditorModelTest, AReaderNeverWrites) {
  // Tries each way to write in turn: the timer, a direct save, finishing, a new photo and closing
  // with an edit made. Each must stop before it reaches a service that stores something.
  auto model = make(QStringLiteral("t1"), /*editable=*/false);
  model->load(stored(QStringLiteral("North"), true), {});
  model->changed(model->current().copyWith({.wideLens = true}));
  clock_.advance(1200ms);
  platform::async::detach(model->saveNow());
  std::optional<FinishOutcome> outcome;
  auto finishing = [&]() -> Task<void> { outcome = co_await model->finish(); };
  platform::async::detach(finishing());
  EXPECT_EQ(outcome, FinishOutcome::pop) << "finishing only navigates";
  platform::async::detach(model->pickPhoto());
  model->close();
  EXPECT_TRUE(saves_.empty());
  EXPECT_TRUE(uploads_.isEmpty());
}

TEST_F(TemplateEditorModelTest, FinishingLeavesOnlyAfterASuccessfulSave) {
  struct Case {
    const char* what;
    std::optional<QString> id;
    bool fails;
    FinishOutcome outcome;
  };
  const Case cases[] = {
      {"a new template replaces the editor", std::nullopt, false, FinishOutcome::replace},
      {"an existing one pops", QStringLiteral("t1"), false, FinishOutcome::pop},
      {"a failed save stays", std::nullopt, true, FinishOutcome::stay},
  };
  for (const Case& c : cases) {
    saves_.clear();
    // Used up by this case's single save, so it does not reach the next model.
    if (c.fails) failures_.push_back(std::make_exception_ptr(std::runtime_error("offline")));
    auto model = make(c.id);
    model->load(c.id ? std::optional<WallTemplate>(stored(QStringLiteral("North"), true)) : std::nullopt,
                {QStringLiteral("ada"), QStringLiteral("Ada")});
    // Makes an edit pending in each case, also where the name is the same as the stored one.
    model->changed(model->current().copyWith({.name = QStringLiteral("North")}));
    std::optional<FinishOutcome> outcome;
    auto finishing = [&]() -> Task<void> { outcome = co_await model->finish(); };
    platform::async::detach(finishing());
    EXPECT_EQ(outcome, c.outcome) << c.what;
    // The clock does not move in this test, so the save can only come from finish() itself.
    EXPECT_EQ(saves_.size(), 1u) << c.what << ": saved at once, not after the delay";
    if (c.fails) {
      EXPECT_EQ(model->saveState(), State::error) << c.what;
    }
  }
  // Nothing to save: leaves without a write.
  saves_.clear();
  auto model = make(std::nullopt);
  model->load(std::nullopt, {});
  std::optional<FinishOutcome> outcome;
  auto finishing = [&]() -> Task<void> { outcome = co_await model->finish(); };
  platform::async::detach(finishing());
  // The outcome depends on the editor having been opened without an id, not on whether anything
  // was written.
  EXPECT_EQ(outcome, FinishOutcome::replace);
  EXPECT_TRUE(saves_.empty());
}

TEST_F(TemplateEditorModelTest, AFirstPhotoSetsTheReachAndAReplacementKeepsEverything) {
  // The camera facts of the next photo: make, model, 4.2 mm and 26 mm in 35 mm terms.
  exif_ = ExifInfo{QStringLiteral("Pix"), QStringLiteral("7"), 4.2, 26};
  auto model = make();
  model->load(stored(QStringLiteral("North"), false), {});
  int zoomResets = 0;
  model->resetZoom = [&] { ++zoomResets; };
  platform::async::detach(model->pickPhoto());
  // A copy, because the second photo changes the live template and these values are still needed
  // then.
  const WallTemplate first = model->current();
  EXPECT_TRUE(first.photoUrl.endsWith(QStringLiteral("u1.jpg")));
  EXPECT_EQ(first.photoW, 1536);
  EXPECT_EQ(first.photoH, 2048);
  EXPECT_EQ(first.focal35, 26.0);
  EXPECT_EQ(first.camMake, QStringLiteral("Pix"));
  // The bytes just uploaded stay available under the new address, so the photo need not be
  // downloaded to be shown or cropped.
  EXPECT_EQ(model->photoBytes(first.photoUrl), QByteArray("jpeg:file"));
  EXPECT_EQ(zoomResets, 1);
  EXPECT_NEAR(WallGeometry(first).reachMeters(), 1.75, 0.02) << "the circle spans 1.75 m";
  EXPECT_NE(first.reach.r, 0.3);
  // The clock has not moved, so a new photo does not wait for the autosave delay.
  ASSERT_EQ(saves_.size(), 1u) << "saved at once";
  EXPECT_EQ(saves_[0].tpl.photoUrl, first.photoUrl);
  EXPECT_FALSE(model->busy());

  // A replacement from a camera without facts: everything stays but the photo and its facts.
  QList<TemplateHold> holds{TemplateHold{0.3, 0.4}, TemplateHold{0.6, 0.2}};
  // A radius of 0.41 differs from the one computed for the first photo, so a second computation
  // would show up below.
  model->changed(first.copyWith(
      {.reach = first.reach.copyWith({.r = 0.41}), .holds = holds, .feet = ZoneLine{0.8, 0.7, false, true}}));
  const WallTemplate before = model->current();
  // The next photo has no camera facts, so the old ones must be cleared and not left to describe
  // the wrong picture.
  exif_.reset();
  platform::async::detach(model->pickPhoto());
  const WallTemplate after = model->current();
  EXPECT_TRUE(after.photoUrl.endsWith(QStringLiteral("u2.jpg")));
  EXPECT_EQ(after.reach.r, 0.41);
  EXPECT_EQ(after.holds.size(), 2);
  EXPECT_EQ(after.feet, before.feet);
  EXPECT_EQ(after.bounds, before.bounds);
  EXPECT_EQ(after.sections.size(), before.sections.size());
  EXPECT_FALSE(after.camMake.has_value()) << "the camera facts are the new photo's";
  EXPECT_FALSE(after.focal35.has_value());
}

TEST_F(TemplateEditorModelTest, PhotoFailuresSayWhatWentWrongAndKeepTheOldPhoto) {
  auto model = make();
  model->load(stored(QStringLiteral("North"), true), {});
  pickFails_ = true;
  platform::async::detach(model->pickPhoto());
  EXPECT_EQ(model->photoError(), TemplateEditorModel::PhotoError::openFailed);
  // The text comes from the errorText service, which gives this same answer for each error.
  EXPECT_EQ(model->photoErrorReason(), QStringLiteral("no dialog"));
  pickFails_ = false;
  picked_.reset();
  // Nothing picked is no failure: the work ends before an upload.
  platform::async::detach(model->pickPhoto());
  EXPECT_TRUE(uploads_.isEmpty()) << "nothing picked";
  picked_ = QByteArray("file");
  uploadFails_ = true;
  platform::async::detach(model->pickPhoto());
  EXPECT_EQ(model->photoError(), TemplateEditorModel::PhotoError::uploadFailed);
  // busy must be cleared on the failure path too, or the screen would stay locked.
  EXPECT_FALSE(model->busy());
  EXPECT_EQ(model->current().photoUrl, kPhoto);
  ASSERT_FALSE(log_.isEmpty());
  EXPECT_TRUE(log_.last().startsWith(QStringLiteral("Template photo failed: ")));
  EXPECT_TRUE(saves_.empty());
}

TEST_F(TemplateEditorModelTest, LeavingMidUploadChangesNothing) {
  holdUploads_ = true;
  auto model = make();
  model->load(stored(QStringLiteral("North"), false), {});
  platform::async::detach(model->pickPhoto());
  EXPECT_TRUE(model->busy());
  ASSERT_EQ(pendingUploads_.size(), 1u);
  const WallTemplate before = model->current();
  // Closing leaves the model alive while its upload still waits. When the address arrives, the
  // resumed work must notice the closing before it changes or saves the template; there was no
  // pending edit, so close() itself saves nothing.
  model->close();
  pendingUploads_[0].complete(QStringLiteral("https://files.example/walls/w1/generator/late.jpg"));
  EXPECT_EQ(model->current().photoUrl, before.photoUrl);
  EXPECT_TRUE(saves_.empty());
}

TEST_F(TemplateEditorModelTest, CroppingScalesTheLensAndResetsTheReach) {
  struct Case {
    const char* what;
    double focal35;
    routes::CropRect rect;
    double expected;
  };
  // The lens is divided by the larger share kept. Half the width keeps the full height, so 24 / 1
  // = 24; half both ways gives 24 / 0.5 = 48; a quarter of 100 would be 400 and is held at 120.
  const Case cases[] = {
      {"half the width at 24 mm", 24, {0.25, 0, 0.75, 1}, 24},
      {"half both ways at 24 mm", 24, {0.25, 0.25, 0.75, 0.75}, 48},
      {"a quarter at 100 mm", 100, {0, 0, 0.25, 0.25}, 120},
  };
  for (const Case& c : cases) {
    saves_.clear();
    crop_ = c.rect;
    auto model = make();
    WallTemplate t = stored(QStringLiteral("North"), true);
    t.focal35 = c.focal35;
    t.camMake = QStringLiteral("Pix");
    t.focalMm = 4.2;
    model->load(t, {});
    // Makes sure the geometry starts from the stored lens and not from a fallback, which would
    // spoil the expected value.
    ASSERT_NEAR(WallGeometry(t).focal35(), c.focal35, 1e-9) << c.what;
    platform::async::detach(model->cropPhoto());
    const WallTemplate& after = model->current();
    EXPECT_NEAR(after.focal35.value_or(0), c.expected, 1e-9) << c.what;
    EXPECT_EQ(after.photoW, 1000) << c.what;
    // The size comes from measuring the cut picture, 1000.4 by 1500.6, and is rounded to whole
    // pixels.
    EXPECT_EQ(after.photoH, 1501) << c.what;
    EXPECT_EQ(after.camMake, QStringLiteral("Pix")) << c.what;
    EXPECT_EQ(after.focalMm, 4.2) << c.what;
    // The circle is set again to span 1.75 m, since the same radius would mean another length in
    // the cut picture.
    EXPECT_NEAR(WallGeometry(after).reachMeters(), 1.75, 0.02) << c.what;
    EXPECT_EQ(downloads_.last(), kPhoto) << c.what << ": a photo this screen did not upload is downloaded";
    // Shows the whole path: downloaded, cut, and then kept under the new address.
    EXPECT_EQ(model->photoBytes(after.photoUrl), QByteArray("cut:downloaded")) << c.what;
    EXPECT_EQ(saves_.size(), 1u) << c.what;
  }
}

TEST_F(TemplateEditorModelTest, ACropIsRefusedWithHoldsAndDoesNothingWhenCancelledOrWhole) {
  auto model = make();
  model->load(stored(QStringLiteral("North"), true, 3), {});
  // A real cut, so the holds alone are the reason for the refusal. They are stored as fractions of
  // the photo and would point elsewhere after a cut. The refusal comes before the download.
  crop_ = routes::CropRect{0.1, 0.1, 0.9, 0.9};
  platform::async::detach(model->cropPhoto());
  EXPECT_EQ(notes_, (QList<TemplateEditorModel::NoteKind>{TemplateEditorModel::NoteKind::holdsBlockCrop}));
  EXPECT_TRUE(downloads_.isEmpty());

  auto plain = make();
  plain->load(stored(QStringLiteral("North"), true), {});
  // No rectangle means the dialog was cancelled. The second one misses the full photo by only
  // 0.0004 on two sides and is treated as the whole.
  for (const std::optional<routes::CropRect>& rect :
       {std::optional<routes::CropRect>(), std::optional<routes::CropRect>(routes::CropRect{0.0004, 0, 1, 0.9996})}) {
    crop_ = rect;
    platform::async::detach(plain->cropPhoto());
    EXPECT_EQ(cuts_, 0);
    EXPECT_TRUE(uploads_.isEmpty());
    EXPECT_EQ(plain->current().photoUrl, kPhoto);
  }
}

TEST_F(TemplateEditorModelTest, APhotoFromElsewhereIsNotDownloadedForACrop) {
  auto model = make();
  WallTemplate t = stored(QStringLiteral("North"), true);
  // Outside the prefix the fake download accepts, so the fetch throws before anything is cut.
  t.photoUrl = QStringLiteral("https://elsewhere.example/w.jpg");
  model->load(t, {});
  crop_ = routes::CropRect{0.1, 0.1, 0.9, 0.9};
  platform::async::detach(model->cropPhoto());
  EXPECT_EQ(notes_, (QList<TemplateEditorModel::NoteKind>{TemplateEditorModel::NoteKind::cropFailed}));
  EXPECT_EQ(cuts_, 0);
  // The error path also ends the busy state; the user gets a note and the log a line.
  EXPECT_FALSE(model->busy());
  EXPECT_TRUE(log_.last().startsWith(QStringLiteral("Template crop failed: ")));
}

}  // namespace
}  // namespace dorv::generator
