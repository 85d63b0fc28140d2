#include "platform/async/fake_scheduler.h"
#include "platform/backend/accounts/account_service.h"
#include "platform/backend/files/file_service.h"
#include "platform/backend/files/object_path.h"

#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace dorv::platform::backend::files {
namespace {

TEST(ObjectPathTest, RefusesPathsThatCouldLeaveTheFolder) {
  struct Case {
    QString path;
    bool valid;
  } cases[] = {{"users/u1/avatar.jpg", true},
               {"walls/w1/routes/r1/1700000000000_0.jpg", true},
               {"a", true},
               {"", false},
               {"..", false},
               {"users/../etc/passwd", false},
               {"users/./a", false},
               {"/etc/passwd", false},
               {"users//a", false},
               {"users/a/", false},
               {"users\\a", false},
               {QString("users/a") + QChar(0) + "b", false},
               {"users/a\nb", false},
               {"C:/Windows/x", false},
               {QString(1025, 'a'), false},
               {"users/a\u202Egpj.exe", false}};
  for (const auto& c : cases) EXPECT_EQ(isValidObjectPath(c.path), c.valid) << c.path.toStdString();
  EXPECT_TRUE(isValidFolderPath(""));
  EXPECT_EQ(encodeObjectPath("users/u 1/a+b.jpg"), "users%2Fu%201%2Fa%2Bb.jpg");
}

class FileServiceTest : public ::testing::Test {
 protected:
  FileServiceTest()
      : use_(fake_),
        accounts_(dir_.filePath("accounts"), accounts::AccountService::Options{"dorv-test", {}}),
        files_(dir_.filePath("files"), "bucket", accounts_) {
    const auto identity = accounts_.createRelayIdentity("A", "a@example.org");
    const auto r = accounts_.signInWithIdp(accounts::kGoogleProviderId, accounts_.issueRelayToken(identity.subject, "state-0123456789abcdef"));
    uid_ = r.account.uid;
    token_ = r.tokens.idToken;
  }
  ObjectMetadata put(const QString& path, const QByteArray& bytes, const UploadMetadata& m = {}) {
    const QString id = files_.beginUpload(token_, "bucket", path, bytes.size(), m);
    files_.appendUpload(id, bytes);
    return files_.finishUpload(id);
  }
  void expectCode(const std::function<void()>& f, const char* code) {
    try {
      f();
      ADD_FAILURE() << "expected " << code;
    } catch (const StorageServerError& e) {
      EXPECT_EQ(e.code(), QLatin1String(code)) << e.what();
    }
  }

  async::FakeScheduler fake_;
  async::ScopedDefaultScheduler use_;
  QTemporaryDir dir_;
  accounts::AccountService accounts_;
  FileService files_;
  QString uid_;
  QString token_;
};

TEST_F(FileServiceTest, StoresReadsListsAndDeletes) {
  const QString folder = "users/" + uid_;
  const auto m = put(folder + "/a.jpg", "JPEGDATA", {"image/jpeg", "public, max-age=31536000, immutable", {{"k", "v"}}});
  EXPECT_EQ(m.size, 8);
  EXPECT_EQ(m.name, "a.jpg");
  EXPECT_EQ(m.contentType, "image/jpeg");
  EXPECT_EQ(m.customMetadata.value("k"), "v");
  put(folder + "/sub/b.jpg", "B");
  put(folder + "/sub/c.jpg", "C");
  put(folder + "/b.png", "P");

  EXPECT_EQ(files_.data(token_, "bucket", folder + "/a.jpg", 100), "JPEGDATA");
  expectCode([&] { files_.data(token_, "bucket", folder + "/a.jpg", 7); }, "download-size-exceeded");
  const ListResult listed = files_.list(token_, "bucket", folder);
  EXPECT_EQ(listed.items, QStringList({folder + "/a.jpg", folder + "/b.png"}));
  EXPECT_EQ(listed.prefixes, QStringList({folder + "/sub"}));

  files_.remove(token_, "bucket", folder + "/a.jpg");
  expectCode([&] { files_.metadata(token_, "bucket", folder + "/a.jpg"); }, "object-not-found");
  expectCode([&] { files_.remove(token_, "bucket", folder + "/a.jpg"); }, "object-not-found");
}

TEST_F(FileServiceTest, RefusesForeignFoldersBadPathsAndBadMetadata) {
  expectCode([&] { files_.beginUpload(token_, "bucket", "users/other/a.jpg", 1, {}); }, "unauthorized");
  expectCode([&] { files_.beginUpload({}, "bucket", "users/" + uid_ + "/a.jpg", 1, {}); }, "unauthorized");
  expectCode([&] { files_.beginUpload("forged", "bucket", "users/" + uid_ + "/a.jpg", 1, {}); }, "unauthenticated");
  expectCode([&] { files_.beginUpload(token_, "other-bucket", "users/" + uid_ + "/a.jpg", 1, {}); }, "bucket-not-found");
  expectCode([&] { files_.beginUpload(token_, "bucket", "users/" + uid_ + "/a.jpg", 1, {"text/html\r\nX-Evil: 1", {}, {}}); },
             "invalid-argument");
  for (const QString& path : {QString("users/%1/../../../escape.txt").arg(uid_), QString("/tmp/escape.txt"),
                              QString("users/%1/..").arg(uid_), QString("users\\%1\\x").arg(uid_)})
    expectCode([&] { files_.beginUpload(token_, "bucket", path, 1, {}); }, "invalid-argument");

  // Nothing reached the disk outside the storage's own folders.
  QStringList written;
  QDirIterator it(dir_.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) written << QDir(dir_.path()).relativeFilePath(it.next());
  for (const QString& f : written) EXPECT_TRUE(f.startsWith("accounts/") || f.startsWith("files/")) << f.toStdString();
  EXPECT_FALSE(QFile::exists(dir_.filePath("escape.txt")));
}

TEST_F(FileServiceTest, UploadsMustMatchTheirAnnouncedSize) {
  const QString id = files_.beginUpload(token_, "bucket", "users/" + uid_ + "/a.bin", 3, {});
  expectCode([&] { files_.appendUpload(id, "toolong"); }, "invalid-argument");
  expectCode([&] { files_.finishUpload(id); }, "canceled");
  const QString short_ = files_.beginUpload(token_, "bucket", "users/" + uid_ + "/a.bin", 3, {});
  files_.appendUpload(short_, "ab");
  expectCode([&] { files_.finishUpload(short_); }, "invalid-argument");
  expectCode([&] { files_.metadata(token_, "bucket", "users/" + uid_ + "/a.bin"); }, "object-not-found");
}

TEST_F(FileServiceTest, DownloadsNeedTheObjectsToken) {
  put("users/" + uid_ + "/a.jpg", "X", {"image/jpeg", {}, {}});
  const QString token = files_.downloadToken(token_, "bucket", "users/" + uid_ + "/a.jpg");
  EXPECT_TRUE(files_.download("bucket", "users/" + uid_ + "/a.jpg", token));
  EXPECT_FALSE(files_.download("bucket", "users/" + uid_ + "/a.jpg", token + "x"));
  EXPECT_FALSE(files_.download("bucket", "users/" + uid_ + "/a.jpg", ""));
  EXPECT_FALSE(files_.download("other", "users/" + uid_ + "/a.jpg", token));
}

}  // namespace
}  // namespace dorv::platform::backend::files
