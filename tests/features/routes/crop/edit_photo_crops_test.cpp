// Cropping in the edit route screen over its photo state: stored photos served by a fake
// download, photos of this edit and cropped photos as files in a temporary folder, the real
// cropper, and the user's choice of rectangle answered by the test.
#include "features/routes/presentation/editor/edit_photo_crops.h"

#include "features/routes/domain/photo_crop.h"
#include "l10n/app_localizations.h"
#include "l10n/app_localizations_delegate.h"
#include "platform/async/fake_scheduler.h"
#include "platform/device/directories.h"
#include "platform/device/http_client.h"
#include "platform/ui/note_host.h"
#include "tests/features/routes/crop/photo_crop_jpegs.h"
#include "tests/support/scoped_language.h"
#include "tests/support/settle.h"

#include <QDir>
#include <QFile>
#include <QTimeZone>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace dorv::routes::editor {
namespace {

namespace async = platform::async;

// Runs cropCurrentPhoto from start to finish and checks the photo state it returns: stored URLs,
// local files, hold positions and backup drafts. A test fills an EditCropPhotos and usually passes
// it to the fixture's crop(), which supplies the fake HTTP client, the temporary folders and a
// chooser that records the request and answers with a prepared rectangle. The scheduler is then
// settled until idle, so the result is there when crop() returns. Recorded requests, downloads and
// the note count pile up over the crops of one test, so a test that crops repeatedly clears them
// or compares with an earlier value.
const QString kA = QStringLiteral("https://files.test/a.jpg");
const QString kB = QStringLiteral("https://files.test/b.jpg");
const QString kC = QStringLiteral("https://files.test/c.jpg");
const QString kOriginal = QStringLiteral("https://files.test/original.jpg");
// The constructor gives this instant to the fake scheduler, so backup periods written relative to
// it can be tested to the millisecond.
const QDateTime kNow = QDateTime::fromMSecsSinceEpoch(1'800'000'000'000, Qt::UTC);
// One day in milliseconds: 24 * 3600 * 1000.
constexpr qint64 kDay = 86'400'000;

RoutePoint holdAt(double x, double y, int photo) {
  RoutePoint p;
  p.x = x;
  p.y = y;
  p.photoIndex = photo;
  return p;
}

// The static keeps the catalogue alive for the whole run, so the returned reference stays valid.
// Its language matches the fixture's slovak_, which lets shown texts be compared with it.
const l10n::AppLocalizations& texts() {
  static const auto sk = l10n::lookupAppLocalizations(l10n::Locale::fromSubtags("sk"));
  return *sk;
}

// The order of the members matters. folder_ comes before directories_, which is built from its
// path, and fake_ before useFake_, which refers to it. Destruction runs in reverse, so each of
// these users goes before what it uses.
class EditPhotoCropsTest : public ::testing::Test {
 protected:
  EditPhotoCropsTest() : directories_(folder_.path()) {
    fake_.setNow(kNow);
    // The current photos are 800 x 600 and the original is 1600 x 1200, so the size of a cropped
    // file tells which source it was cut from.
    for (const QString& url : {kA, kB, kC}) served_.insert(url, test::markedJpeg(800, 600));
    served_.insert(kOriginal, test::markedJpeg(1600, 1200));
    // The handler looks into served_ at each request, so a test can still change what a URL
    // delivers after construction. A URL that is not in the map gets a 404, which is how a deleted
    // photo is played.
    http_.handler = [this](const platform::device::HttpRequest& r) {
      const QString url = r.url.toString();
      if (!served_.contains(url)) return platform::device::HttpResponse{404, {}, {}};
      return platform::device::HttpResponse{200, {}, served_.value(url)};
    };
    screen_.resize(400, 600);
    screen_.show();
    QObject::connect(platform::ui::NoteHost::of(&screen_), &platform::ui::NoteHost::noteShown, [this] { ++notes_; });
  }

  // Runs the crop to its end: the test's rectangle answers the crop screen.
  EditCropResult crop(const EditCropPhotos& photos, std::optional<CropRect> choice,
                      QList<PhotoBackupInfo> backups = {}) {
    EditCropContext context;
    context.screen = &screen_;
    context.http = &http_;
    context.directories = &directories_;
    // The captures live in the closure, not in the coroutine's frame, so context.chooseCrop has to
    // stay alive until this coroutine has run. The request is taken by value and therefore belongs
    // to the frame.
    context.chooseCrop = [this, choice](PhotoCropRequest request) -> async::Task<std::optional<CropRect>> {
      requests_.append(request);
      co_return choice;
    };
    std::optional<EditCropResult> result;
    // This lambda captures nothing on purpose: its closure is a temporary that ends with the
    // statement, while parameters are kept in the coroutine frame. The out pointer refers to the
    // local result, which is still in scope while the scheduler settles below.
    async::detach([](EditCropContext c, QList<PhotoBackupInfo> b, EditCropPhotos p,
                     std::optional<EditCropResult>* out) -> async::Task<void> {
      async::Task<EditCropResult> cropping = cropCurrentPhoto(std::move(c), std::move(b), std::move(p));
      out->emplace(co_await cropping);
    }(std::move(context), std::move(backups), photos, &result));
    ::dorv::test::settleUntilIdle({.scheduler = &fake_});
    EXPECT_TRUE(result.has_value()) << "the crop finished";
    // A crop that did not finish has already been reported above; the default result lets the
    // calling test go on without reading an empty optional.
    return result.value_or(EditCropResult{});
  }
  // Writes into the root of the folder, outside directories_.temporary(), so the file counts as
  // the user's own. The QFile closes on return, so the bytes are on disk before a crop reads them.
  QString pickedFile(const char* name, int width = 800, int height = 600) {
    const QString path = folder_.filePath(QString::fromLatin1(name));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(test::markedJpeg(width, height));
    return path;
  }
  static QSize sizeOfFile(const QString& path) { return QImage(path).size(); }
  QStringList downloads() const {
    QStringList urls;
    for (const auto& r : http_.requests) urls.append(r.url.toString());
    return urls;
  }
  // Searches the labels of the whole window, since the note need not be a direct child of the
  // screen.
  bool failureShown() const {
    for (QLabel* label : screen_.window()->findChildren<QLabel*>())
      if (label->text() == texts().cropFailed()) return true;
    return false;
  }

  const ::dorv::test::ScopedLanguage slovak_{"sk"};
  async::FakeScheduler fake_;
  async::ScopedDefaultScheduler useFake_{fake_};
  QTemporaryDir folder_;
  platform::device::FolderDirectories directories_;
  platform::device::FakeHttpClient http_;
  QHash<QString, QByteArray> served_;
  QWidget screen_;
  QList<PhotoCropRequest> requests_;
  // Counts the notes shown since the fixture was built; it is not reset between crops.
  int notes_ = 0;
};

// The cover photo cropped moves to the end: after saving, the second photo is the cover, and
// every hold stays on its photo.
TEST_F(EditPhotoCropsTest, CroppingTheFirstOfThreeStoredPhotosMakesItTheLastAndTheHoldsFollow) {
  EditCropPhotos photos;
  photos.existingUrls = {kA, kB, kC};
  // The first and last holds lie on the photo being cropped, one inside and one outside the
  // rectangle; the other two lie on the photos that move up.
  photos.points = {holdAt(0.5, 0.5, 0), holdAt(0.1, 0.1, 1), holdAt(0.2, 0.2, 2), holdAt(0.9, 0.9, 0)};
  photos.photoIndex = 0;
  const CropRect chosen{0.25, 0.25, 0.75, 0.75};
  const EditCropResult done = crop(photos, chosen);
  ASSERT_EQ(done.outcome, EditCropOutcome::cropped);
  EXPECT_EQ(downloads(), QStringList{kA}) << "only the photo itself: it has no backup";
  ASSERT_EQ(requests_.size(), 1);
  EXPECT_EQ(requests_[0].photoIndex, 0);
  EXPECT_FALSE(requests_[0].initial.has_value());
  EXPECT_EQ(requests_[0].note, texts().cropInfoKept()) << "a stored photo keeps its original";

  const EditCropPhotos& next = done.photos;
  // A photo index counts the stored URLs first and then the new files. Taking a.jpg out leaves two
  // URLs, so its crop, the first new file, gets index 2 + 0 = 2, while b and c move from 1 and 2
  // to 0 and 1.
  EXPECT_EQ(next.existingUrls, (QStringList{kB, kC}));
  ASSERT_EQ(next.newPhotos.size(), 1);
  const QString file = next.newPhotos[0];
  // Half of each side of 800 x 600.
  EXPECT_EQ(sizeOfFile(file), QSize(400, 300)) << "the crop as a local file";
  EXPECT_EQ(next.photoIndex, 2);
  ASSERT_EQ(next.points.size(), 4);
  EXPECT_EQ(next.points[0].photoIndex, 2);
  EXPECT_DOUBLE_EQ(next.points[0].x, 0.5);
  EXPECT_EQ(next.points[1].photoIndex, 0);
  EXPECT_EQ(next.points[2].photoIndex, 1);
  EXPECT_EQ(next.points[3].photoIndex, 2);
  // (0.9 - 0.25) / 0.5 = 1.3, which is clamped to 1.
  EXPECT_DOUBLE_EQ(next.points[3].x, 1) << "outside the crop: on its edge, not removed";

  // The draft ties the stored photo's URL to the local file that replaces it and to the rectangle
  // used, so that the save can keep the original as a backup.
  ASSERT_EQ(next.draftsForSave().size(), 1);
  const PhotoBackupDraft draft = next.draftsForSave()[0];
  EXPECT_EQ(draft.url, kA);
  EXPECT_EQ(draft.croppedPath, file);
  EXPECT_EQ(draft.rect, chosen);
  EXPECT_EQ(draft.until, 0) << "the save gives a first backup its 3 days";
}

TEST_F(EditPhotoCropsTest, ChoicesThatChangeNothingLeaveTheStateAsItWas) {
  EditCropPhotos photos;
  photos.existingUrls = {kA, kB};
  photos.points = {holdAt(0.5, 0.5, 0)};
  struct Case {
    const char* name;
    std::optional<CropRect> choice;
  };
  // The last row is off by at most 0.0005 on each edge, which still counts as the whole photo.
  // Without that tolerance, a tiny slip of an edge would write a new file and replace the photo.
  const Case cases[] = {
      {"cancelled", std::nullopt},
      {"the full frame", CropRect::full()},
      {"the full frame within half a thousandth", CropRect{0.0005, 0.0004, 0.9995, 0.9999}},
  };
  for (const Case& c : cases) {
    const EditCropResult done = crop(photos, c.choice);
    EXPECT_EQ(done.outcome, EditCropOutcome::unchanged) << c.name;
    // The whole state is compared, so a moved hold, a changed index or a leftover draft would show
    // as well.
    EXPECT_EQ(done.photos, photos) << c.name;
    EXPECT_EQ(notes_, 0) << c.name;
  }
  EXPECT_EQ(QDir(folder_.path() + "/tmp").entryList(QDir::Files).size(), 0) << "no file was written";
}

// The second crop in one edit starts from the whole original with the first rectangle, and the
// holds are shown where they lie on the original.
TEST_F(EditPhotoCropsTest, ASecondCropInTheSameEditStartsFromTheOriginal) {
  EditCropPhotos photos;
  photos.existingUrls = {kA};
  photos.points = {holdAt(0.5, 0.5, 0)};
  const CropRect first{0.2, 0.2, 0.6, 0.6};
  const EditCropResult once = crop(photos, first);
  ASSERT_EQ(once.outcome, EditCropOutcome::cropped);
  // (0.5 - 0.2) / 0.4 = 0.75.
  EXPECT_NEAR(once.photos.points[0].x, 0.75, 1e-12);

  // The same rectangle again is no change; a new one crops the original.
  http_.requests.clear();
  // No change is measured against the rectangle the crop screen opened with, not against the full
  // frame. Here that is the first crop's rectangle.
  EXPECT_EQ(crop(once.photos, first).outcome, EditCropOutcome::unchanged);
  EXPECT_EQ(downloads(), QStringList{kA}) << "the original is downloaded, the photo is not read again";
  ASSERT_EQ(requests_.size(), 2);
  EXPECT_EQ(requests_[1].initial, first);
  EXPECT_EQ(requests_[1].note, texts().cropInfoKept());
  ASSERT_EQ(requests_[1].holds.size(), 1);
  // Mapping back undoes the first crop: 0.2 + 0.75 * 0.4 = 0.5.
  EXPECT_NEAR(requests_[1].holds[0].x, 0.5, 1e-12) << "the hold mapped back into the original";

  const CropRect second{0.1, 0.1, 0.9, 0.9};
  const EditCropResult twice = crop(once.photos, second);
  ASSERT_EQ(twice.outcome, EditCropOutcome::cropped);
  // After the first crop the photo is already a local file, so the second one takes over its slot
  // and the index stays 0; no further photo moves.
  ASSERT_EQ(twice.photos.newPhotos.size(), 1) << "replaced in place";
  EXPECT_EQ(twice.photos.photoIndex, 0);
  // 0.8 * 800 = 640 and 0.8 * 600 = 480. Cutting from the first crop, which is 320 x 240, would
  // have given 256 x 192.
  EXPECT_EQ(sizeOfFile(twice.photos.newPhotos[0]), QSize(640, 480)) << "cut from the 800 x 600 original";
  EXPECT_NEAR(twice.photos.points[0].x, 0.5, 1e-12);
  const QList<PhotoBackupDraft> drafts = twice.photos.draftsForSave();
  ASSERT_EQ(drafts.size(), 1);
  EXPECT_EQ(drafts[0].url, kA);
  EXPECT_EQ(drafts[0].rect, second);
  EXPECT_EQ(twice.photos.cropDrafts.size(), 1) << "the first file's draft is gone";
}

// A backup is used when it belongs to the current photo's URL, its period has not ended and its
// original can still be downloaded. Otherwise the crop starts from the current photo and makes a
// new draft for it.
TEST_F(EditPhotoCropsTest, AStoredBackupRestoresUntilItExpires) {
  EditCropPhotos photos;
  photos.existingUrls = {kB, kA};
  photos.points = {holdAt(0.5, 0.5, 1)};
  photos.photoIndex = 1;
  const qint64 until = kNow.toMSecsSinceEpoch() + kDay;
  const CropRect stored{0.25, 0.25, 0.75, 0.75};
  struct Case {
    const char* name;
    QList<PhotoBackupInfo> backups;
    bool restores;
    QStringList downloads;
  };
  // A period that ends exactly now has expired. Among several backups of one photo the later entry
  // wins, but expired ones are passed over: the third entry ended a millisecond ago, so the second
  // is taken. When the original answers 404, the current photo is downloaded next, which makes two
  // downloads.
  const Case cases[] = {
      {"unexpired: the original with its rectangle", {{kOriginal, kA, stored, until}}, true, {kOriginal}},
      {"the last unexpired one wins",
       {{kC, kA, CropRect{0, 0, 0.5, 0.5}, until},
        {kOriginal, kA, stored, until},
        {kC, kA, CropRect{0, 0, 0.5, 0.5}, kNow.toMSecsSinceEpoch() - 1}},
       true,
       {kOriginal}},
      {"expired: the current photo", {{kOriginal, kA, stored, kNow.toMSecsSinceEpoch()}}, false, {kA}},
      {"of another photo", {{kOriginal, kB, stored, until}}, false, {kA}},
      {"the original is gone: the current photo",
       {{QStringLiteral("https://files.test/gone.jpg"), kA, stored, until}},
       false,
       {QStringLiteral("https://files.test/gone.jpg"), kA}},
  };
  for (const Case& c : cases) {
    // Both records are cleared for each case, because the checks below expect the downloads and
    // the single request of this crop alone.
    http_.requests.clear();
    requests_.clear();
    const CropRect chosen{0.1, 0.2, 0.9, 0.8};
    const EditCropResult done = crop(photos, chosen, c.backups);
    ASSERT_EQ(done.outcome, EditCropOutcome::cropped) << c.name;
    EXPECT_EQ(downloads(), c.downloads) << c.name;
    ASSERT_EQ(requests_.size(), 1) << c.name;
    EXPECT_EQ(requests_[0].initial.has_value(), c.restores) << c.name;
    EXPECT_EQ(requests_[0].note, texts().cropInfoKept()) << c.name;
    // value(0) gives a default draft for an empty list, so a missing draft fails the comparisons
    // below instead of indexing out of range.
    const PhotoBackupDraft draft = done.photos.draftsForSave().value(0);
    EXPECT_EQ(draft.url, c.restores ? kOriginal : kA) << c.name;
    EXPECT_EQ(draft.until, c.restores ? until : 0) << c.name << ": a restore keeps its period";
    // The chosen rectangle spans 0.8 by 0.6: 1280 x 720 of the 1600 x 1200 original, or 640 x 360
    // of the 800 x 600 photo.
    EXPECT_EQ(sizeOfFile(done.photos.newPhotos.value(0)), c.restores ? QSize(1280, 720) : QSize(640, 360)) << c.name;
    // The middle of the stored crop is the middle of the original too.
    EXPECT_NEAR(requests_[0].holds[0].x, 0.5, 1e-12) << c.name;
  }
}

// A stored rectangle may hold any numbers; it is normalised before the holds are mapped with it.
TEST_F(EditPhotoCropsTest, AStoredRectangleIsNormalisedBeforeUse) {
  EditCropPhotos photos;
  photos.existingUrls = {kA};
  photos.points = {holdAt(0.5, 0.5, 0)};
  const QList<PhotoBackupInfo> backups{{kOriginal, kA, CropRect{0.5, 1.5, 0.5, -3}, kNow.toMSecsSinceEpoch() + kDay}};
  const EditCropResult done = crop(photos, CropRect{0.3, 0.1, 0.7, 0.9}, backups);
  ASSERT_EQ(done.outcome, EditCropOutcome::cropped);
  ASSERT_EQ(requests_.size(), 1);
  // The equal edges 0.5 and 0.5 widen about their middle to 0.45 and 0.55. The edges 1.5 and -3
  // are clamped to 1 and 0 and then swapped into order.
  EXPECT_EQ(requests_[0].initial, (CropRect{0.45, 0, 0.55, 1}));
  for (const RoutePoint& p : done.photos.points) {
    EXPECT_FALSE(std::isnan(p.x));
    EXPECT_FALSE(std::isnan(p.y));
  }
}

TEST_F(EditPhotoCropsTest, APhotoPickedInThisEditIsReplacedInPlaceWithoutADraft) {
  EditCropPhotos photos;
  photos.existingUrls = {kA};
  const QString picked = pickedFile("picked.jpg");
  const QString other = pickedFile("other.jpg");
  photos.newPhotos = {picked, other};
  photos.points = {holdAt(0.5, 0.5, 0), holdAt(0.5, 0.5, 1), holdAt(0.5, 0.5, 2)};
  // With one stored URL in front, index 1 is the first of the new photos.
  photos.photoIndex = 1;
  const EditCropResult done = crop(photos, CropRect{0, 0, 0.5, 0.5});
  ASSERT_EQ(done.outcome, EditCropOutcome::cropped);
  EXPECT_TRUE(downloads().isEmpty()) << "read from its file";
  EXPECT_FALSE(requests_[0].note.has_value()) << "nothing is kept of a picked photo";
  EXPECT_EQ(done.photos.existingUrls, QStringList{kA});
  ASSERT_EQ(done.photos.newPhotos.size(), 2);
  // The crop goes to a file with a new path; the picked file is not overwritten.
  EXPECT_NE(done.photos.newPhotos[0], picked);
  EXPECT_EQ(done.photos.newPhotos[1], other);
  EXPECT_EQ(done.photos.photoIndex, 1);
  // A draft serves to back up a stored original, and this photo has not been stored yet.
  EXPECT_TRUE(done.photos.cropDrafts.isEmpty());
  EXPECT_EQ(done.photos.points[1].photoIndex, 1);
  // 0.5 / 0.5 = 1: the hold sits on the right edge of the crop.
  EXPECT_DOUBLE_EQ(done.photos.points[1].x, 1);
  EXPECT_DOUBLE_EQ(done.photos.points[0].x, 0.5) << "other photos' holds stay";
}

// The file a crop replaces is the program's temporary copy (a picked photo made smaller, an earlier
// crop) or the user's own picked file: the copy goes at once, the user's file stays.
TEST_F(EditPhotoCropsTest, AReplacedTemporaryPhotoIsRemovedAndTheUsersOwnFileKept) {
  struct Case {
    const char* name;
    bool temporary;
  };
  for (const Case c : {Case{"temporary copy", true}, Case{"the user's file", false}}) {
    SCOPED_TRACE(c.name);
    // Both cases use the same image and the same state; just the path differs, so the path has to
    // decide whether the replaced file is deleted.
    const QString file = c.temporary ? directories_.temporary() + "/picked_x.jpg" : folder_.filePath("mine.jpg");
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(test::markedJpeg(800, 600));
    // Closing flushes the image to disk before the crop reads it.
    out.close();
    EditCropPhotos photos;
    photos.newPhotos = {file};
    const EditCropResult done = crop(photos, CropRect{0, 0, 0.5, 0.5});
    ASSERT_EQ(done.outcome, EditCropOutcome::cropped);
    EXPECT_NE(done.photos.newPhotos.value(0), file);
    EXPECT_EQ(QFile::exists(file), !c.temporary);
  }
}

TEST_F(EditPhotoCropsTest, FailuresShowCropFailedAndChangeNothing) {
  struct Case {
    const char* name;
    EditCropPhotos photos;
  };
  EditCropPhotos missing;
  missing.existingUrls = {QStringLiteral("https://files.test/missing.jpg")};
  missing.points = {holdAt(0.5, 0.5, 0)};
  EditCropPhotos unreadable;
  unreadable.newPhotos = {folder_.filePath("no-such-file.jpg")};
  EditCropPhotos truncated;
  // This replaces the whole c.jpg from the constructor. The server still answers 200, so the
  // failure comes from decoding the image and not from the download.
  served_.insert(kC, test::truncatedJpeg(test::markedJpeg(800, 600)));
  truncated.existingUrls = {kC};
  truncated.points = {holdAt(0.5, 0.5, 0)};
  const Case cases[] = {
      {"the photo cannot be downloaded", missing},
      {"the picked file is gone", unreadable},
      {"a truncated photo", truncated},
  };
  for (const Case& c : cases) {
    // The note count carries over from case to case, so each one is checked as an increase of one.
    // A matching label alone could be left from the case before.
    const int notesBefore = notes_;
    // This rectangle would be a real crop, so the outcome cannot be put down to an unchanged
    // choice.
    const EditCropResult done = crop(c.photos, CropRect{0.2, 0.2, 0.8, 0.8});
    EXPECT_EQ(done.outcome, EditCropOutcome::failed) << c.name;
    EXPECT_EQ(done.photos, c.photos) << c.name << ": photos and holds unchanged";
    EXPECT_EQ(notes_, notesBefore + 1) << c.name;
    EXPECT_TRUE(failureShown()) << c.name;
  }
}

TEST_F(EditPhotoCropsTest, NothingHappensWithoutPhotosOrOnceTheScreenHasGone) {
  EXPECT_EQ(crop(EditCropPhotos{}, CropRect{0.2, 0.2, 0.8, 0.8}).outcome, EditCropOutcome::unchanged);
  // Without a photo the crop screen is never asked for.
  EXPECT_TRUE(requests_.isEmpty());

  EditCropPhotos photos;
  photos.existingUrls = {kA};
  EditCropContext context;
  // Allocated by hand because the chooser below deletes it. crop() cannot be used here, as it
  // passes the fixture's own screen_.
  auto* screen = new QWidget;
  context.screen = screen;
  context.http = &http_;
  context.directories = &directories_;
  context.chooseCrop = [screen](PhotoCropRequest) -> async::Task<std::optional<CropRect>> {
    delete screen;  // the user left the edit screen while the crop screen was open
    co_return CropRect{0.2, 0.2, 0.8, 0.8};
  };
  std::optional<EditCropResult> result;
  async::detach([](EditCropContext c, EditCropPhotos p, std::optional<EditCropResult>* out) -> async::Task<void> {
    async::Task<EditCropResult> cropping = cropCurrentPhoto(std::move(c), {}, std::move(p));
    out->emplace(co_await cropping);
  }(std::move(context), photos, &result));
  ::dorv::test::settleUntilIdle({.scheduler = &fake_});
  ASSERT_TRUE(result.has_value());
  // The answer was a real crop, yet the crop still finishes and reports no change, since the
  // screen was destroyed while it waited for that answer.
  EXPECT_EQ(result->outcome, EditCropOutcome::unchanged);
}

}  // namespace
}  // namespace dorv::routes::editor
