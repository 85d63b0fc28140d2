// Template photos in the program's file storage: the repository uploads them under unique names,
// the storage rules take new JPEGs of at most 8 MiB and nothing else, and the backend removes a
// deleted template's photo and everything of a deleted wall's templates.
#include <gtest/gtest.h>

#include <QDir>

#include "features/generator/backend/template_photo_url.h"
#include "features/generator/data/wall_template_repository.h"
#include "platform/backend/backend_registry.h"
#include "platform/backend/files/file_service.h"
#include "platform/backend/server_store.h"
#include "platform/backend/transport/in_process_server.h"
#include "platform/docdb/write.h"
#include "platform/storage/storage.h"
#include "tests/features/auth/accounts_fixture.h"

namespace dorv::generator {
namespace {

namespace files = platform::backend::files;
using platform::async::test::capture;
using platform::docdb::Array;
using platform::docdb::Write;

// Puts a file service next to the accounts fixture's server, so an upload runs from the repository
// through Storage and the storage rules down to blobs on disk, and the server's deletions come
// back as removals from the same disk.
class TemplatePhotoFilesTest : public auth::test::AccountsTest {
 protected:
  TemplatePhotoFilesTest() {
    files_ = std::make_unique<files::FileService>(testBackend_.filePath("files"), "bucket", *accounts_,
                                                  platform::backend::BackendRegistry::storageRules());
    // The rules are given the server's documents to look at: an upload under walls/nowall is
    // refused below, while the same kind of upload under walls/w1 is taken.
    files_->setDocumentAccess(server_->documentAccess());
    // The callback captures this and uses files_, but store_ belongs to the base fixture and
    // outlives both, so the destructor has to take it out again.
    store_->setFileRemoval(
        [this](const QStringList& paths, const QStringList& folders) { files_->removeAsBackend(paths, folders); });
    storage_ = std::make_unique<platform::storage::Storage>(*files_, *auth_, "http://127.0.0.1:9");
    repo_.emplace(*db_, storage_.get());
    uid_ = signInAs("Ada", "ada@example.org");
    // Carol is named as the creator of both walls while Ada is signed in, so the uploads below
    // come from someone other than the wall's creator.
    serverWrite({Write::set("walls/w1", {{"name", "North"}, {"creatorId", "carol"}}),
                 Write::set("walls/w2", {{"name", "South"}, {"creatorId", "carol"}})});
  }
  // The members here are destroyed before the base's store_; without this reset a later removal
  // would call into a destroyed files_.
  ~TemplatePhotoFilesTest() override { store_->setFileRemoval({}); }

  // A failed upload is recorded but does not stop the test; it returns an empty string, so tests
  // that need the photo check its path first. The bytes are no real JPEG: acceptance rests on the
  // declared type, not on decoding.
  QString uploaded(const QString& wallId) {
    auto out = capture(repo_->uploadPhoto(wallId, QByteArray(1000, 'j')));
    settle();
    EXPECT_TRUE(out->value) << platform::async::describeError(out->error).toStdString();
    return out->value.value_or(QString());
  }
  QString pathOf(const QString& url, const QString& wallId) { return templatePhotoPath(url, wallId).value_or(""); }
  // Only object-not-found counts as absent. Any other code, such as a refused read, also returns
  // false but fails the test, so it can't pass for a deleted photo.
  bool stored(const QString& path) {
    try {
      files_->metadata(token(), "bucket", path);
      return true;
    } catch (const files::StorageServerError& e) {
      EXPECT_EQ(e.code(), "object-not-found") << path.toStdString();
      return false;
    }
  }
  QString token() {
    auto out = capture(auth_->getIdToken(false));
    settle();
    // The outer optional is empty when the call failed, the inner one when it gave no token; both
    // become an empty string.
    return out->value && *out->value ? **out->value : QString();
  }
  // The stored objects' bytes on disk, whatever their paths.
  qsizetype blobs() { return QDir(testBackend_.filePath("files/objects")).entryList(QDir::Files).size(); }
  // The storage's answer to the upload, or "" when it is taken.
  QString refusal(const QString& path, qint64 size, const QString& contentType) {
    // A refusal may come from any of the three steps. When none throws, the object really is
    // stored and its path is taken for later calls.
    try {
      const QString id = files_->beginUpload(token(), "bucket", path, size, {contentType, {}, {}});
      files_->appendUpload(id, QByteArray(size, 'x'));
      files_->finishUpload(id);
      return {};
    } catch (const files::StorageServerError& e) {
      return e.code();
    }
  }
  void saveTemplate(const QString& id, const QString& wallId, const QString& photoUrl) {
    serverWrite({Write::set("wallTemplates/" + id, {{"wallId", wallId}, {"authorId", uid_}, {"photoUrl", photoUrl}})});
  }

  std::unique_ptr<files::FileService> files_;
  std::unique_ptr<platform::storage::Storage> storage_;
  std::optional<WallTemplateRepository> repo_;
  QString uid_;
};

TEST_F(TemplatePhotoFilesTest, UploadsGoToUniqueNamesInTheWallsTemplateFolder) {
  const QString first = uploaded("w1");
  const QString second = uploaded("w1");
  ASSERT_FALSE(pathOf(first, "w1").isEmpty()) << first.toStdString();
  ASSERT_FALSE(pathOf(second, "w1").isEmpty()) << second.toStdString();
  EXPECT_NE(pathOf(first, "w1"), pathOf(second, "w1"));
  EXPECT_TRUE(pathOf(first, "w2").isEmpty());
  const files::ObjectMetadata m = files_->metadata(token(), "bucket", pathOf(first, "w1"));
  EXPECT_EQ(m.contentType, "image/jpeg");
  EXPECT_EQ(m.cacheControl, "public, max-age=31536000, immutable");
  EXPECT_EQ(m.size, 1000);
}

TEST_F(TemplatePhotoFilesTest, OnlyNewJpegsOfAtMost8MiBAreStored) {
  const QString taken = pathOf(uploaded("w1"), "w1");
  ASSERT_FALSE(taken.isEmpty());
  // The limit is inclusive: exactly 8388608 bytes pass.
  EXPECT_EQ(refusal("walls/w1/generator/fits.jpg", 8 * 1024 * 1024, "image/jpeg"), "");
  EXPECT_EQ(refusal("walls/w1/generator/big.jpg", 9 * 1024 * 1024, "image/jpeg"), "unauthorized");
  EXPECT_EQ(refusal("walls/w1/generator/p.png", 1000, "image/png"), "unauthorized");
  EXPECT_EQ(refusal("walls/w1/generator/untyped.jpg", 1000, ""), "unauthorized");
  // Type and size are fine here; only the existing object at this path makes the difference, so a
  // stored photo can't be overwritten.
  EXPECT_EQ(refusal(taken, 1000, "image/jpeg"), "unauthorized");
  EXPECT_EQ(refusal("walls/w1/generator/deeper/a.jpg", 1000, "image/jpeg"), "unauthorized");
  EXPECT_EQ(refusal("walls/nowall/generator/a.jpg", 1000, "image/jpeg"), "unauthorized");
  try {
    files_->remove(token(), "bucket", taken);
    ADD_FAILURE() << "the uploader deleted a template photo";
  } catch (const files::StorageServerError& e) {
    EXPECT_EQ(e.code(), "unauthorized");
  }
  EXPECT_TRUE(stored(taken));
}

TEST_F(TemplatePhotoFilesTest, ADeletedTemplateTakesItsPhotoUnlessARouteShowsIt) {
  const QString lone = uploaded("w1");
  const QString shown = uploaded("w1");
  saveTemplate("lone", "w1", lone);
  saveTemplate("shown", "w1", shown);
  // The route names the same URL as the template "shown", which is what must keep that photo when
  // its template goes.
  serverWrite({Write::set("walls/w1/routes/r1", {{"name", "Arete"}, {"imageUrls", Array{shown}}})});
  ASSERT_EQ(blobs(), 2);
  serverWrite({Write::remove("wallTemplates/lone"), Write::remove("wallTemplates/shown")});
  settle();
  EXPECT_EQ(blobs(), 1);
  EXPECT_FALSE(stored(pathOf(lone, "w1")));
  EXPECT_TRUE(stored(pathOf(shown, "w1")));
}

TEST_F(TemplatePhotoFilesTest, ADeletedWallLeavesNeitherItsTemplatesNorTheirPhotos) {
  const QString a = uploaded("w1");
  const QString b = uploaded("w1");
  // No template ever names this photo, so it can only disappear with the wall's folder, not
  // through a template's photoUrl.
  uploaded("w1");
  const QString elsewhere = uploaded("w2");
  saveTemplate("a", "w1", a);
  saveTemplate("b", "w1", b);
  saveTemplate("c", "w2", elsewhere);
  ASSERT_EQ(blobs(), 4);
  // Only the wall's document is deleted. Its templates live in a collection of their own and are
  // tied to it by wallId alone.
  serverWrite({Write::remove("walls/w1")});
  settle();
  EXPECT_FALSE(serverDocument("wallTemplates/a"));
  EXPECT_FALSE(serverDocument("wallTemplates/b"));
  EXPECT_TRUE(serverDocument("wallTemplates/c"));
  // The two templates' photos and the one no template named: only the other wall's is left.
  EXPECT_EQ(blobs(), 1);
  EXPECT_TRUE(stored(pathOf(elsewhere, "w2")));
}

}  // namespace
}  // namespace dorv::generator
