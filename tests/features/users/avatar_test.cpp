// Avatars: the upload names the new file in the user document and removes the old one only when it
// lay in the user's own folder; removal deletes the field and, for an own upload, its file.
#include "tests/features/auth/accounts_fixture.h"

#include <QImage>

#include "features/users/data/user_repository_impl.h"
#include "platform/backend/files/file_service.h"
#include "platform/storage/storage.h"

namespace dorv::users {
namespace {

using auth::test::AccountsTest;
using platform::async::test::capture;
using platform::docdb::Value;
using platform::docdb::Write;

class AvatarTest : public AccountsTest {
 protected:
  void SetUp() override {
    files_ =
        std::make_unique<platform::backend::files::FileService>(testBackend_.filePath("files"), "bucket", *accounts_);
    storage_ = std::make_unique<platform::storage::Storage>(*files_, *auth_, "http://127.0.0.1:9");
    uid_ = signInAs("Climber One", "climber.one@example.org");
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(Qt::blue);
    picked_ = testBackend_.filePath("picked.png");
    image.save(picked_);
    repository_ = std::make_unique<UserRepositoryImpl>(*db_, auth_.get(), storage_.get());
  }
  QString upload() {
    auto out = capture(repository_->uploadAvatar(uid_, picked_));
    // The photo is re-encoded on a worker thread: wait for its result, stepping the fake clock.
    platform::async::test::processEventsUntil(
        [&] {
          advance(std::chrono::milliseconds(1));
          return out->done;
        },
        10000);
    EXPECT_TRUE(out->done);
    EXPECT_FALSE(out->error) << platform::async::describeError(out->error).toStdString();
    return out->value.value_or(QString());
  }
  int avatarFiles() {
    auto list = capture(storage_->ref("users/" + uid_).listAll());
    settle();
    return list->value ? int(list->value->items.size()) : -1;
  }
  std::unique_ptr<platform::backend::files::FileService> files_;
  std::unique_ptr<platform::storage::Storage> storage_;
  std::unique_ptr<UserRepositoryImpl> repository_;
  QString uid_;
  QString picked_;
};

TEST_F(AvatarTest, ReplacingAnOwnAvatarDeletesTheOldFileButNotAProvidersPhoto) {
  serverWrite({Write::update("users/" + uid_, {{"photoUrl", "https://photos.example.org/me.jpg"}})});
  const QString first = upload();
  ASSERT_TRUE(first.contains("users%2F" + uid_ + "%2Favatar_"));
  EXPECT_EQ(serverDocument("users/" + uid_)->data.value("photoUrl"), Value(first));
  EXPECT_EQ(auth_->currentUser()->photoUrl, first);
  EXPECT_EQ(avatarFiles(), 1);
  advance(std::chrono::milliseconds(5));
  const QString second = upload();
  EXPECT_NE(second, first);
  EXPECT_EQ(avatarFiles(), 1);

  auto removing = capture(repository_->removeAvatar(uid_));
  settle();
  ASSERT_TRUE(removing->done);
  EXPECT_FALSE(removing->error) << platform::async::describeError(removing->error).toStdString();
  EXPECT_FALSE(serverDocument("users/" + uid_)->data.contains("photoUrl"));
  EXPECT_EQ(avatarFiles(), 0) << "a removed photo stays public while its file is stored";
}

// Removing a photo that is not an upload of the user's own (a provider's, another user's file)
// clears the field and touches no stored file.
TEST_F(AvatarTest, RemovingAPhotoOutsideTheOwnFolderDeletesNoFile) {
  const QString own = upload();
  ASSERT_EQ(avatarFiles(), 1);
  for (const QString& photo : {QStringLiteral("https://photos.example.org/me.jpg"),
                               QString(own).replace("users%2F" + uid_ + "%2F", "users%2Fother%2F")}) {
    serverWrite({Write::update("users/" + uid_, {{"photoUrl", photo}})});
    auto removing = capture(repository_->removeAvatar(uid_));
    settle();
    ASSERT_TRUE(removing->done) << photo.toStdString();
    EXPECT_FALSE(removing->error) << platform::async::describeError(removing->error).toStdString();
    EXPECT_FALSE(serverDocument("users/" + uid_)->data.contains("photoUrl")) << photo.toStdString();
    EXPECT_EQ(avatarFiles(), 1) << photo.toStdString();
  }
}

// The avatar stored by an earlier run names that run's port; replaced after a restart on another
// port, its file still goes.
TEST_F(AvatarTest, ReplacingAnAvatarAfterARestartOnAnotherPortDeletesTheOldFile) {
  const QString first = upload();
  ASSERT_TRUE(first.startsWith("http://127.0.0.1:9/"));
  EXPECT_EQ(avatarFiles(), 1);
  storage_ = std::make_unique<platform::storage::Storage>(*files_, *auth_, "http://127.0.0.1:10");
  repository_ = std::make_unique<UserRepositoryImpl>(*db_, auth_.get(), storage_.get());
  advance(std::chrono::milliseconds(5));
  const QString second = upload();
  EXPECT_TRUE(second.startsWith("http://127.0.0.1:10/"));
  EXPECT_EQ(avatarFiles(), 1) << "the first avatar's file went";
}

}  // namespace
}  // namespace dorv::users
