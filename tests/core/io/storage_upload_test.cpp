/*
 * Takes picked files through StorageUpload::putPicked against an embedded backend in a temporary
 * directory, with a user signed in, and reads the result back from storage. An upload has two
 * phases. First start() processes real events until the photo is encoded and an upload task
 * exists, or the file is refused. Then the test flushes the fake scheduler until the task's result
 * arrives, so the order is start(), then result(), then flushing.
 */
#include "core/io/storage_upload.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>

#include "core/io/image_io.h"
#include "core/utils/user_facing_exception.h"
#include "platform/async/fake_scheduler.h"
#include "platform/auth/auth_client.h"
#include "platform/backend/accounts/account_service.h"
#include "platform/backend/web/embedded_services.h"
#include "tests/platform/async/capture.h"

namespace dorv::core {
namespace {

namespace async = platform::async;
namespace storage = platform::storage;
using async::test::capture;
using async::test::processEventsUntil;

class StorageUploadTest : public ::testing::Test {
 protected:
  StorageUploadTest()
      : use_(fake_),
        services_(dir_.filePath("backend"), {"dorv-test", "bucket", {}}),
        auth_(services_.accounts(), dir_.filePath("session.json")),
        storage_(services_.files(), auth_, services_.baseUrl()) {
    auto& a = services_.accounts();
    const auto identity = a.createRelayIdentity("A", "a@example.org");
    // The outcome is dropped and nothing is pumped, so the sign-in has to finish within this call:
    // the next statement dereferences currentUser().
    capture(auth_.signInWithCredential(
        platform::auth::GoogleAuthProvider::credential(a.issueRelayToken(identity.subject, "state-0123456789abcdef"))));
    uid_ = auth_.currentUser()->uid;
  }

  QString pickedFile(const QByteArray& bytes) {
    // The counter keeps paths apart within a test: picked_1, then picked_2. The name has no
    // extension, so only the bytes tell what the file is.
    const QString path = dir_.filePath(QStringLiteral("picked_%1").arg(++files_));
    // The local QFile closes on return, which flushes the bytes before the upload opens the path.
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return path;
  }

  // The upload task once the worker has encoded the photo.
  std::shared_ptr<async::test::Outcome<storage::UploadTask>> start(const QString& path,
                                                                   std::function<void(double)> progress) {
    auto out = capture(StorageUpload::putPicked(storage_.ref("users/" + uid_ + "/photo.jpg"), path, std::nullopt,
                                                std::move(progress)));
    EXPECT_TRUE(processEventsUntil([&] { return out->done; }));
    return out;
  }

  // Members are built in this order and destroyed in reverse: the fake scheduler is in place
  // before the services and clients start, and the directory exists before paths inside it are
  // handed out.
  async::FakeScheduler fake_;
  async::ScopedDefaultScheduler use_;
  QTemporaryDir dir_;
  platform::backend::web::EmbeddedServices services_;
  platform::auth::AuthClient auth_;
  storage::Storage storage_;
  QString uid_;
  int files_ = 0;
};

TEST_F(StorageUploadTest, UploadsTheDownscaledJpegWithProgress) {
  QImage photo(4000, 3000, QImage::Format_RGB32);
  photo.fill(QColor(30, 90, 160));
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  photo.save(&buffer, "png");

  QList<double> fractions;
  auto started = start(pickedFile(png), [&](double f) { fractions << f; });
  ASSERT_TRUE(started->value) << async::describeError(started->error).toStdString();
  auto result = capture(started->value->result());
  // The bound turns an upload that never finishes into a failed assertion instead of a hang.
  for (int i = 0; i < 1000 && !result->done; ++i) fake_.flush();
  ASSERT_TRUE(result->value) << async::describeError(result->error).toStdString();
  ASSERT_TRUE(result->value->metadata.has_value());
  EXPECT_EQ(result->value->metadata->contentType, "image/jpeg");
  EXPECT_EQ(result->value->metadata->cacheControl, kImageCacheControl);

  auto data = capture(storage_.ref("users/" + uid_ + "/photo.jpg").getData());
  for (int i = 0; i < 100 && !data->done; ++i) fake_.flush();
  ASSERT_TRUE(data->value);
  QBuffer stored;
  stored.setData(*data->value);
  stored.open(QIODevice::ReadOnly);
  // 4000 x 3000 scaled by 0.4 gives 1600 x 1200, so the 4:3 shape is kept.
  EXPECT_EQ(QImageReader(&stored).size(), QSize(1600, 1200));
  ASSERT_FALSE(fractions.isEmpty());
  EXPECT_DOUBLE_EQ(fractions.last(), 1.0);
  for (double f : fractions) EXPECT_GT(f, 0.0);
}

TEST_F(StorageUploadTest, RefusesAFileThatIsNoPicture) {
  for (const QString& path : {pickedFile("PK\x03\x04 a zip with a location inside"), dir_.filePath("missing.jpg")}) {
    auto started = start(path, {});
    ASSERT_TRUE(started->failedWith<UserFacingException>()) << path.toStdString();
  }
  auto list = capture(storage_.ref("users/" + uid_).listAll());
  for (int i = 0; i < 100 && !list->done; ++i) fake_.flush();
  // Without a successful listing, an empty list would prove nothing.
  ASSERT_TRUE(list->value);
  EXPECT_TRUE(list->value->items.isEmpty());  // nothing reached the storage
}

}  // namespace
}  // namespace dorv::core
