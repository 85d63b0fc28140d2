// A route photo stored by one run of the program and used by the next one, through the real file
// service and web server: the next run opens the same data folder, moved elsewhere, and its web
// server listens on another port because the old one is taken. The stored URL still names the old
// address; the photo must load, resolve, crop and delete by that URL all the same.
#include "features/routes/presentation/editor/edit_photo_crops.h"

#include "platform/device/directories.h"
#include "platform/device/network_image_loader.h"
#include "platform/storage/storage.h"
#include "tests/features/routes/crop/photo_crop_jpegs.h"
#include "tests/platform/async/capture.h"
#include "tests/support/program_run.h"
#include "tests/support/scoped_language.h"

#include <QDir>
#include <QHostAddress>
#include <QImage>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace dorv::routes::editor {
namespace {

namespace async = platform::async;
using async::test::capture;

using ::dorv::test::ProgramRun;

TEST(StoredPhotoAfterRestart, LoadsResolvesCropsAndDeletesByItsOldUrl) {
  const ::dorv::test::ScopedLanguage slovak{"sk"};
  QTemporaryDir dir;
  const QString firstFolder = dir.filePath("first");
  QString uid, url, path;
  quint16 firstPort = 0;
  {
    ProgramRun first(firstFolder);
    uid = first.signIn("A", "a@example.org");
    path = "users/" + uid + "/photo_0.jpg";
    url = first.upload(path, test::markedJpeg(800, 600));
    ASSERT_FALSE(url.isEmpty());
    firstPort = QUrl(url).port();
  }

  // The data folder moves, and its old port is taken by someone else.
  const QString movedFolder = dir.filePath("moved");
  ASSERT_TRUE(QDir().rename(firstFolder, movedFolder));
  QTcpServer squatter;
  ASSERT_TRUE(squatter.listen(QHostAddress::LocalHost, firstPort));
  ProgramRun next(movedFolder);
  ASSERT_TRUE(next.auth.currentUser()) << "the sign-in moved with the folder";
  EXPECT_NE(QUrl(next.services.baseUrl()).port(), firstPort);

  // Load: the image as a view would show it.
  platform::device::NetworkImageLoader images(next.http, nullptr);
  auto loaded = next.run(images.load(QUrl(url), 0));
  ASSERT_TRUE(loaded->value) << async::describeError(loaded->error).toStdString();
  EXPECT_EQ(loaded->value->size(), QSize(800, 600));
  EXPECT_GT(loaded->value->pixelColor(10, 300).blue(), 200) << "the blue strip on the left";

  // Resolve.
  EXPECT_EQ(next.storage.refFromURL(url).fullPath(), path);

  // Crop the stored photo in the edit form.
  QWidget screen;
  screen.resize(400, 600);
  const platform::device::FolderDirectories directories(dir.filePath("tmp-root"));
  EditCropContext context;
  context.screen = &screen;
  context.http = &next.http;
  context.directories = &directories;
  const CropRect chosen{0.5, 0.5, 1, 1};
  context.chooseCrop = [chosen](PhotoCropRequest) -> async::Task<std::optional<CropRect>> { co_return chosen; };
  EditCropPhotos photos;
  photos.existingUrls = {url};
  auto cropped = next.run(cropCurrentPhoto(context, {}, photos));
  ASSERT_TRUE(cropped->value) << async::describeError(cropped->error).toStdString();
  ASSERT_EQ(cropped->value->outcome, EditCropOutcome::cropped);
  ASSERT_EQ(cropped->value->photos.newPhotos.size(), 1);
  EXPECT_EQ(QImage(cropped->value->photos.newPhotos[0]).size(), QSize(400, 300));
  EXPECT_EQ(cropped->value->photos.draftsForSave().value(0).url, url) << "the backup keeps the stored URL";

  // Delete by the URL: the object goes, and so does what its address served.
  auto removed = next.run(next.storage.refFromURL(url).deleteObject());
  EXPECT_FALSE(removed->error) << async::describeError(removed->error).toStdString();
  auto gone = next.run(next.storage.ref(path).getMetadata());
  EXPECT_TRUE(gone->failedWith<platform::storage::StorageException>());
  images.evict(QUrl(url));
  EXPECT_TRUE(next.run(images.load(QUrl(url), 0))->failedWith<platform::device::ImageLoadError>());
}

}  // namespace
}  // namespace dorv::routes::editor
