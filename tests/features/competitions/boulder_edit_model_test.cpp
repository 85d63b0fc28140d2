// The boulder editor's model over a repository whose saves the test completes or fails, on the
// fake scheduler: what opens, what counts as a change, when the autosave writes and what it
// writes, one save at a time with a re-save of what changed meanwhile, uploaded files turning into
// their addresses while files added meanwhile stay new, the photo operations with their holds, the
// unfinished rule, the status, and the save a closing page still makes.
#include <gtest/gtest.h>

#include <QTimeZone>

#include <chrono>
#include <vector>

#include "features/competitions/presentation/organizer/boulder_edit_model.h"
#include "platform/async/completer.h"
#include "platform/async/fake_scheduler.h"
#include "tests/features/competitions/silent_competition_repository.h"
#include "tests/support/settle.h"

namespace dorv::competitions {
namespace {

using namespace std::chrono_literals;
using platform::async::Completer;
using platform::async::FakeScheduler;
using routes::CropRect;
using routes::HoldMarkerSize;
using routes::HoldType;
using routes::RoutePoint;

// Records every save; each one waits until the test completes it (as the server would store it,
// appending an address per new file) or fails it.
class BoulderSaves final : public test::SilentCompetitionRepository {
 public:
  // One recorded call. The arguments are copies taken at the moment of the call, so edits made in
  // the model afterwards cannot alter what a test reads here. The completer stands behind the task
  // the model is waiting on.
  struct Save {
    CompetitionBoulder boulder;
    QStringList files;
    QStringList before;
    Completer<CompetitionBoulder> done;
  };
  Task<CompetitionBoulder> saveBoulder(const CompetitionBoulder& boulder, const QStringList& files,
                                       const QStringList& before) override {
    // The completer has to be in the vector before its future is taken, because store() and fail()
    // complete that stored one. A later save may move the vector's elements, so a reference to an
    // entry holds just until the next save is recorded.
    saves.push_back({boulder, files, before, {}});
    return saves.back().done.future();
  }
  // Stores save `i`: the document gets an id and an address per uploaded file.
  CompetitionBoulder store(size_t i) {
    // at() throws when save i was not made, so a test that counts wrongly stops here instead of
    // reading past the end.
    Save& s = saves.at(i);
    CompetitionBoulder b = s.boulder;
    // An id that is already there is kept, so an edited boulder stays "b7" and a new one becomes
    // "b1".
    if (b.id.isEmpty()) b.id = QStringLiteral("b1");
    for (const QString& file : s.files) b.photoUrls.append(QStringLiteral("https://files/") + file.section('/', -1));
    s.done.complete(b);
    return b;
  }
  // The model's wait ends with an exception here. Nothing is stored and no document is handed
  // back.
  void fail(size_t i) { saves.at(i).done.completeError(std::make_exception_ptr(std::runtime_error("unavailable"))); }
  std::vector<Save> saves;
};

// The photo index of each hold in list order, so that a whole renumbering can be compared in one
// expectation.
QList<int> photoIndexes(const QList<RoutePoint>& points) {
  QList<int> out;
  for (const RoutePoint& p : points) out << p.photoIndex;
  return out;
}

class BoulderEditModelTest : public ::testing::Test {
 protected:
  // Without a boulder the model opens for a new one. The map address belongs to the competition,
  // and leaving it out means the competition has no map, which changes what counts as unfinished.
  std::shared_ptr<BoulderEditModel> open(std::optional<CompetitionBoulder> editing = std::nullopt,
                                         std::optional<QString> map = std::nullopt) {
    BoulderEditInputs in;
    in.editing = editing;
    in.defaultName = editing ? editing->name : QStringLiteral("Boulder 3");
    in.mapUrl = map;
    in.creatorId = QStringLiteral("org");
    in.creatorName = QStringLiteral("Olga");
    in.competitionId = QStringLiteral("c1");
    // Orders count from zero, so order 2 goes with the default name "Boulder 3".
    in.order = editing ? editing->order : 2;
    in.repository = repo_;
    return std::make_shared<BoulderEditModel>(in, fake_);
  }
  // Photo i gets one hold at x = 0.1 * (i + 1). The x therefore still tells which photo a hold was
  // placed on after its photoIndex has been renumbered: 0.3 is the hold of u3.
  static CompetitionBoulder stored(int photos) {
    CompetitionBoulder b;
    b.id = QStringLiteral("b7");
    b.competitionId = QStringLiteral("c1");
    b.name = QStringLiteral("Crimpy");
    b.order = 4;
    b.grade = QStringLiteral("6B");
    b.createdAt = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC);
    for (int i = 0; i < photos; ++i) {
      b.photoUrls << QStringLiteral("https://files/u%1.jpg").arg(i + 1);
      CompetitionBoulderPoint p;
      p.x = 0.1 * (i + 1);
      p.photoIndex = i;
      b.points << p;
    }
    return b;
  }
  // Moving the clock fires the due timers, and settling then lets the work they started run on
  // before the test looks at the saves.
  void advance(std::chrono::milliseconds span) {
    fake_.advance(span);
    settle();
  }
  void settle() { dorv::test::settleUntilIdle({.scheduler = &fake_}); }

  FakeScheduler fake_;
  // Shared by every model a test opens, so the list of saves covers them together.
  std::shared_ptr<BoulderSaves> repo_ = std::make_shared<BoulderSaves>();
};

TEST_F(BoulderEditModelTest, OpensWithTheBoulderOrTheDefaultsAndWritesNothingUntouched) {
  CompetitionBoulder b = stored(2);
  b.allFeet = true;
  b.campus = true;
  b.tags = {QStringLiteral("Crimp")};
  b.points[0].type = QStringLiteral("top");
  // Neither "sidepull" nor "huge" is a value the editor knows. Opening replaces them with a
  // movement hold of medium size.
  b.points[1].type = QStringLiteral("sidepull");
  b.points[1].size = QStringLiteral("huge");
  auto m = open(b);
  EXPECT_EQ(m->name(), "Crimpy");
  EXPECT_EQ(m->grade(), std::optional<QString>("6B"));
  EXPECT_TRUE(m->allFeet());
  EXPECT_FALSE(m->campus()) << "a stored boulder with both feet rules opens with campus off";
  EXPECT_EQ(m->existingUrls().size(), 2);
  ASSERT_EQ(m->points().size(), 2);
  EXPECT_EQ(m->points()[0].type, HoldType::top);
  EXPECT_EQ(m->points()[1].type, HoldType::movement) << "an unknown type opens as movement";
  EXPECT_EQ(m->points()[1].size, HoldMarkerSize::medium);
  EXPECT_EQ(m->tools().type, HoldType::start);
  // Dropping campus and replacing the unknown type and size happened while opening. They must
  // already be part of the saved signature, or merely looking at such a boulder would write it
  // back.
  EXPECT_EQ(m->signature(), m->savedSignature());

  auto fresh = open();
  EXPECT_EQ(fresh->name(), "Boulder 3");
  EXPECT_EQ(fresh->grade(), std::optional<QString>("6A"));
  EXPECT_TRUE(fresh->incomplete());
  EXPECT_EQ(fresh->status(), BoulderEditModel::SaveStatus::unfinished);

  // Done without a change: nothing is written, for either.
  platform::async::detach(m->saveNow());
  platform::async::detach(fresh->saveNow());
  // Well past the 900 ms of the autosave, so a write that was merely delayed would show up as
  // well.
  advance(5s);
  EXPECT_TRUE(repo_->saves.empty());
}

TEST_F(BoulderEditModelTest, WhatCountsAsAChange) {
  // One edit on a freshly opened boulder, and whether it must make the content differ from the
  // saved one.
  struct Case {
    const char* what;
    std::function<void(BoulderEditModel&)> edit;
    bool change;
  };
  const std::vector<Case> cases{
      {"a name with spaces around it", [](BoulderEditModel& m) { m.setName("  Crimpy "); }, false},
      {"another name", [](BoulderEditModel& m) { m.setName("Crimpy 2"); }, true},
      {"the same grade", [](BoulderEditModel& m) { m.setGrade("6B"); }, false},
      {"another grade", [](BoulderEditModel& m) { m.setGrade("?"); }, true},
      {"a description of spaces", [](BoulderEditModel& m) { m.setDescription("   "); }, false},
      {"a tag", [](BoulderEditModel& m) { m.setTags({"Crimp"}); }, true},
      {"a map position", [](BoulderEditModel& m) { m.setMapPosition(0.2, 0.3); }, true},
      {"no matching", [](BoulderEditModel& m) { m.setNoMatching(true); }, true},
      {"a co-author's name only",
       [](BoulderEditModel& m) { m.setCoAuthors({}, {"Somebody"}); }, false},
      {"a co-author", [](BoulderEditModel& m) { m.setCoAuthors({"u2"}, {"Bea"}); }, true},
      {"another photo shown", [](BoulderEditModel& m) { m.setPhotoIndex(1); }, false},
      {"another hold tool", [](BoulderEditModel& m) { m.setTools(m.tools().withLoupe()); }, false},
      {"an outline of the same length and the hold in place",
       [](BoulderEditModel& m) {
         // The stored outline belongs to the hold of the second photo. That photo has to be
         // current first, since currentPoints() and applyPointsForCurrentPhoto() work on the holds
         // of the current photo.
         m.setPhotoIndex(1);
         QList<RoutePoint> points = m.currentPoints();
         // Six numbers are three corners, as many as the stored outline has. All the corners lie
         // elsewhere, yet with the hold itself in place this must not count as a change.
         points[0].outline = QList<double>{0.9, 0.9, 0.8, 0.8, 0.7, 0.9};
         m.applyPointsForCurrentPhoto(points);
       },
       false},
      {"an outline with more corners",
       [](BoulderEditModel& m) {
         m.setPhotoIndex(1);
         QList<RoutePoint> points = m.currentPoints();
         // Eight numbers, four corners against the stored three, so the length of the outline
         // differs.
         points[0].outline = QList<double>{0.1, 0.1, 0.2, 0.2, 0.3, 0.1, 0.4, 0.4};
         m.applyPointsForCurrentPhoto(points);
       },
       true},
      {"a hold moved",
       [](BoulderEditModel& m) {
         // The first photo is current after opening, so this takes its hold from x = 0.1 to 0.77.
         QList<RoutePoint> points = m.currentPoints();
         points[0].x = 0.77;
         m.applyPointsForCurrentPhoto(points);
       },
       true},
  };
  for (const Case& c : cases) {
    // Each case gets its own boulder and model, so no edit carries over into the next case.
    CompetitionBoulder b = stored(2);
    b.points[1].outline = QList<double>{0.1, 0.1, 0.2, 0.2, 0.3, 0.1};
    auto m = open(b);
    c.edit(*m);
    // The comparison of signatures and the waiting timer have to agree. A change without a timer
    // would be lost until the page closes, and a timer without a change would write for nothing.
    EXPECT_EQ(m->signature() != m->savedSignature(), c.change) << c.what;
    EXPECT_EQ(m->autosavePending(), c.change) << c.what;
  }
}

TEST_F(BoulderEditModelTest, TheFirstChangeCreatesTheBoulder900MsLaterAndLaterSavesUpdateIt) {
  auto m = open(std::nullopt, QStringLiteral("https://files/map.jpg"));
  m->setName("Sl");
  advance(600ms);
  m->setName("Slab");  // restarts the 900 ms
  // This is 1499 ms after the first change but 899 ms after the second, so a timer that had not
  // been restarted would have written by now.
  advance(899ms);
  EXPECT_TRUE(repo_->saves.empty());
  advance(1ms);
  ASSERT_EQ(repo_->saves.size(), 1u);
  const CompetitionBoulder& first = repo_->saves[0].boulder;
  // The empty id marks a boulder that has no document yet.
  EXPECT_EQ(first.id, "");
  EXPECT_EQ(first.name, "Slab");
  EXPECT_EQ(first.order, 2);
  EXPECT_EQ(first.competitionId, "c1");
  EXPECT_EQ(first.creatorId, "org");
  EXPECT_EQ(first.grade, std::optional<QString>("6A"));
  EXPECT_TRUE(first.incomplete) << "no photo, no map position";
  // The time of the save and not of opening the editor: the clock has moved 1500 ms since then.
  EXPECT_EQ(first.createdAt, fake_.now());
  EXPECT_EQ(m->status(), BoulderEditModel::SaveStatus::saving);
  repo_->store(0);
  settle();
  // The save succeeded, but a boulder that still lacks a photo and a map position reports that in
  // place of "saved".
  EXPECT_EQ(m->status(), BoulderEditModel::SaveStatus::unfinished);
  EXPECT_EQ(m->signature(), m->savedSignature());

  // Clearing the name saves the default name, to the same document.
  m->setName("   ");
  advance(900ms);
  ASSERT_EQ(repo_->saves.size(), 2u);
  // The id came back with the answer to the first save. Without taking it over, this save would
  // create a second boulder.
  EXPECT_EQ(repo_->saves[1].boulder.id, "b1");
  EXPECT_EQ(repo_->saves[1].boulder.name, "Boulder 3");
  EXPECT_EQ(m->name(), "   ") << "the field keeps what the user typed";

  // Typing and taking it back within 900 ms writes nothing.
  repo_->store(1);
  // The second save has to be finished first. Otherwise a missing third one could also come from
  // the rule that one save runs at a time.
  settle();
  m->setName("Slabby");
  advance(300ms);
  // The blank name stands for the default name again, so the content equals what was saved last
  // and the change made 300 ms earlier has nothing left to write.
  m->setName("   ");
  advance(2s);
  EXPECT_EQ(repo_->saves.size(), 2u);
}

TEST_F(BoulderEditModelTest, TheUnfinishedRule) {
  // A boulder needs a photo, and a position as well when its competition has a map. The number of
  // photos, the map and the position are varied and the expected flag stands last.
  struct Case {
    const char* what;
    int photos;
    std::optional<QString> map;
    std::optional<double> mapX;
    bool incomplete;
  };
  const std::vector<Case> cases{
      {"no photo", 0, std::nullopt, std::nullopt, true},
      {"a photo, no map", 1, std::nullopt, std::nullopt, false},
      {"a photo, a map, no position", 1, QStringLiteral("m"), std::nullopt, true},
      {"a photo, a map and a position", 1, QStringLiteral("m"), 0.4, false},
  };
  for (const Case& c : cases) {
    CompetitionBoulder b = stored(c.photos);
    // One value serves both coordinates, so the position is either complete or missing altogether.
    b.mapX = c.mapX;
    b.mapY = c.mapX;
    auto m = open(b, c.map);
    EXPECT_EQ(m->incomplete(), c.incomplete) << c.what;
    m->setGrade("?");
    EXPECT_EQ(m->incomplete(), c.incomplete) << c.what << ": \"?\" counts as a grade";
  }
}

TEST_F(BoulderEditModelTest, FeetRulesExcludeEachOther) {
  auto m = open(stored(1));
  m->setAllFeet(true);
  EXPECT_TRUE(m->allFeet());
  m->setCampus(true);
  EXPECT_TRUE(m->campus());
  EXPECT_FALSE(m->allFeet());
  m->setAllFeet(true);
  EXPECT_FALSE(m->campus());
  // Switching a rule off does not bring back the one it had replaced, so both can be off.
  m->setAllFeet(false);
  EXPECT_FALSE(m->allFeet());
  EXPECT_FALSE(m->campus());
}

TEST_F(BoulderEditModelTest, PhotoOperationsKeepTheHoldsWithTheirPhotos) {
  // Removing photo 2 of 4 while it is current: 3 and 4 move up with their holds, the new photo 2
  // is current.
  {
    auto m = open(stored(4));
    m->setPhotoIndex(1);
    m->removeCurrentPhoto();
    EXPECT_EQ(m->existingUrls(), (QStringList{"https://files/u1.jpg", "https://files/u3.jpg", "https://files/u4.jpg"}));
    EXPECT_EQ(photoIndexes(m->points()), (QList<int>{0, 1, 2}));
    ASSERT_EQ(m->points().size(), 3);
    // The hold at x = 0.3 had photoIndex 2 and has 1 after the removal. The hold of u2, at 0.2,
    // went with its photo.
    EXPECT_DOUBLE_EQ(m->points()[1].x, 0.1 * 3) << "the holds of photo 3 are those of photo 2 now";
    EXPECT_EQ(m->photoIndex(), 1);
    // Three photos are left, so index 2 is the last and has no successor to move into its place.
    m->setPhotoIndex(2);
    m->removeCurrentPhoto();
    EXPECT_EQ(m->photoIndex(), 1) << "removing the last makes the one before it current";
  }
  // Removing the only photo leaves the empty box and an unfinished boulder.
  {
    auto m = open(stored(1));
    m->removeCurrentPhoto();
    EXPECT_EQ(m->totalPhotos(), 0);
    EXPECT_EQ(m->photoIndex(), 0);
    EXPECT_TRUE(m->points().isEmpty());
    EXPECT_TRUE(m->incomplete());
  }
  // Cropping stored photo 1 of 3: it becomes photo 3 and current, its holds along.
  {
    auto m = open(stored(3));
    // A crop is a new local file, so the stored address leaves the list and the file joins the new
    // ones. Stored photos are numbered before new files, which moves the cropped photo from index
    // 0 to 2.
    EXPECT_TRUE(m->applyCrop(0, CropRect{0.1, 0.1, 0.9, 0.9}, "/tmp/crop1.jpg"));
    EXPECT_EQ(m->existingUrls(), (QStringList{"https://files/u2.jpg", "https://files/u3.jpg"}));
    EXPECT_EQ(m->newFiles(), QStringList{"/tmp/crop1.jpg"});
    EXPECT_EQ(m->photoIndex(), 2);
    QList<int> byX;
    for (const RoutePoint& p : m->points()) byX << p.photoIndex;
    // The list of holds keeps its order and just the indexes change: u1 goes from 0 to 2, u2 from
    // 1 to 0 and u3 from 2 to 1.
    EXPECT_EQ(byX, (QList<int>{2, 0, 1})) << "the holds of u1, u2 and u3 in their stored order";
    EXPECT_EQ(m->editorKeyAt(2), "local_photo_1");
  }
  // A full-frame crop changes nothing and writes nothing; a new photo is cropped in its place.
  {
    auto m = open(stored(1));
    // The edges are off by 0.0004, which still counts as the full frame.
    EXPECT_FALSE(m->applyCrop(0, CropRect{0.0004, 0, 1, 0.9996}, "/tmp/whole.jpg"));
    EXPECT_EQ(m->signature(), m->savedSignature());
    EXPECT_FALSE(m->autosavePending());
    ASSERT_TRUE(m->addPhotoFile("/tmp/new.jpg"));
    // Index 1 counts across both lists: the stored photo is 0 and the new file is 1. The new file
    // is replaced where it stands, so nothing is renumbered.
    ASSERT_TRUE(m->applyCrop(1, CropRect{0, 0, 0.5, 0.5}, "/tmp/new-crop.jpg"));
    EXPECT_EQ(m->newFiles(), QStringList{"/tmp/new-crop.jpg"});
    EXPECT_EQ(m->photoIndex(), 1);
  }
  // Five photos at most.
  {
    auto m = open(stored(4));
    EXPECT_TRUE(m->addPhotoFile("/tmp/5.jpg"));
    EXPECT_EQ(m->photoIndex(), 4) << "the picked photo becomes current";
    EXPECT_FALSE(m->mayAddPhoto());
    EXPECT_FALSE(m->addPhotoFile("/tmp/6.jpg"));
    EXPECT_EQ(m->totalPhotos(), 5);
  }
}

TEST_F(BoulderEditModelTest, OneSaveAtATimeTheNewestContentAfterIt) {
  auto m = open(stored(1));
  ASSERT_TRUE(m->addPhotoFile("/tmp/a.jpg"));
  advance(900ms);
  ASSERT_EQ(repo_->saves.size(), 1u);
  EXPECT_EQ(repo_->saves[0].files, QStringList{"/tmp/a.jpg"});
  // The addresses known to be stored before this save. Together with the addresses in the boulder
  // they tell the repository which photos were dropped.
  EXPECT_EQ(repo_->saves[0].before, QStringList{"https://files/u1.jpg"});
  EXPECT_EQ(repo_->saves[0].boulder.photoUrls, QStringList{"https://files/u1.jpg"});

  // While it uploads: a second photo, a rename, and the stored photo removed.
  ASSERT_TRUE(m->addPhotoFile("/tmp/b.jpg"));
  m->setName("Renamed");
  m->setPhotoIndex(0);
  m->removeCurrentPhoto();
  // The timer for the new changes runs out while the first save is still open.
  advance(900ms);
  EXPECT_EQ(repo_->saves.size(), 1u) << "the timer asks for another save instead of writing now";

  repo_->store(0);
  settle();
  ASSERT_EQ(repo_->saves.size(), 2u) << "the re-save follows at once";
  // The uploaded file is shown under its address now; the file picked meanwhile is still new.
  const BoulderSaves::Save& second = repo_->saves[1];
  // Photo u1 was removed during the upload, so merging the answer must not bring it back, although
  // the answer still lists it.
  EXPECT_EQ(second.boulder.photoUrls, QStringList{"https://files/a.jpg"});
  EXPECT_EQ(second.files, QStringList{"/tmp/b.jpg"});
  EXPECT_EQ(second.before, (QStringList{"https://files/u1.jpg", "https://files/a.jpg"}))
      << "the removed stored photo is among those this editor saved, so it is deleted";
  EXPECT_EQ(second.boulder.name, "Renamed");
  EXPECT_EQ(second.boulder.id, "b7");
  EXPECT_EQ(m->existingUrls(), QStringList{"https://files/a.jpg"});
  EXPECT_EQ(m->newFiles(), QStringList{"/tmp/b.jpg"});
  EXPECT_EQ(m->shownFileAt(0), std::optional<QString>("/tmp/a.jpg")) << "the uploaded file stays on screen";
  EXPECT_EQ(m->editorKeyAt(0), "local_photo_1") << "the hold editor of the photo is kept";
  // The photo now stored as a.jpg is still shown from its local file, so both photos count as
  // files for the display while the model's own lists already tell them apart.
  EXPECT_EQ(m->controllerUrls(), QStringList{});
  EXPECT_EQ(m->controllerFiles(), (QStringList{"/tmp/a.jpg", "/tmp/b.jpg"}));

  repo_->store(1);
  settle();
  EXPECT_EQ(m->signature(), m->savedSignature());
  EXPECT_EQ(m->status(), BoulderEditModel::SaveStatus::saved);
  // After a re-save with nothing new the chain ends. A comparison with outdated content would go
  // on writing here.
  advance(5s);
  EXPECT_EQ(repo_->saves.size(), 2u);
}

TEST_F(BoulderEditModelTest, AFailedSaveShowsAndTheNextChangeTriesAgain) {
  auto m = open(stored(1));
  m->setName("Next");
  advance(900ms);
  repo_->fail(0);
  settle();
  EXPECT_EQ(m->status(), BoulderEditModel::SaveStatus::failed);
  // The saved signature moves on with a successful save, so the content still counts as unsaved
  // after this one.
  EXPECT_NE(m->signature(), m->savedSignature());
  advance(5s);
  EXPECT_EQ(repo_->saves.size(), 1u) << "a failure does not retry by itself";
  m->setNoMatching(true);
  advance(900ms);
  ASSERT_EQ(repo_->saves.size(), 2u);
  repo_->store(1);
  settle();
  EXPECT_EQ(m->status(), BoulderEditModel::SaveStatus::saved);

  // Done after a failure still completes (the page then closes).
  m->setName("Again");
  bool finished = false;
  // The lambda captures nothing on purpose. Its closure is gone at the end of this statement while
  // the coroutine is still waiting, whereas parameters live in the coroutine itself. The flag is a
  // reference and relies on the local variable outliving the wait.
  platform::async::detach([](std::shared_ptr<BoulderEditModel> model, bool& flag) -> platform::async::Task<void> {
    co_await model->saveNow();
    flag = true;
  }(m, finished));
  settle();
  ASSERT_EQ(repo_->saves.size(), 3u);
  repo_->fail(2);
  settle();
  // saveNow() returns normally after the error, so whoever awaits it goes on. The failure is
  // visible through the status alone.
  EXPECT_TRUE(finished);
  EXPECT_EQ(m->status(), BoulderEditModel::SaveStatus::failed);
}

TEST_F(BoulderEditModelTest, ClosingSoonAfterAChangeStillSavesIt) {
  // Watches the model without keeping it alive, to show when the last owner lets go.
  std::weak_ptr<BoulderEditModel> weak;
  {
    auto m = open(stored(1));
    int redraws = 0;
    m->onChanged = [&redraws] { ++redraws; };
    m->setName("Closing");
    EXPECT_EQ(redraws, 1);
    // 600 ms are left on the autosave, so the save found below was brought on by dispose().
    advance(300ms);
    m->dispose();  // the page goes with the system back
    weak = m;
  }
  settle();
  ASSERT_EQ(repo_->saves.size(), 1u) << "the waiting change is written at once";
  EXPECT_EQ(repo_->saves[0].boulder.name, "Closing");
  EXPECT_FALSE(weak.expired()) << "the save keeps the model until it is done";
  repo_->store(0);
  settle();
  EXPECT_TRUE(weak.expired());
  advance(2s);
  // The timer that was waiting when the page closed must not write a second time.
  EXPECT_EQ(repo_->saves.size(), 1u);
}

}  // namespace
}  // namespace dorv::competitions
