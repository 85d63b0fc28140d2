/*
 * Drives the file service directly, with a real account service and real files in a temporary
 * folder. A test signs a user in, passes the resulting ID token to beginUpload, and uses the
 * returned id to append the bytes and finish; reads, listings and removals take the token again.
 * Later tests pass in storage rules of their own and connect the service to a document store,
 * which must be done before a rule can look up a document. Refusals arrive as exceptions with a
 * code, while a download with a wrong object token just returns nothing.
 */
#include "platform/async/fake_scheduler.h"
#include "platform/backend/accounts/account_service.h"
#include "platform/backend/files/file_service.h"
#include "platform/backend/files/object_path.h"
#include "platform/backend/server_store.h"
#include "platform/backend/transport/in_process_server.h"
#include "platform/sqlite/database.h"

#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace dorv::platform::backend::files {
namespace {

TEST(ObjectPathTest, RefusesPathsThatCouldLeaveTheFolder) {
  // The refused paths cover dot segments, empty segments, a leading or trailing slash,
  // backslashes, a drive letter, control characters, excessive length, and a character that
  // reverses the displayed text so that a name seems to end in another extension.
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
  // An empty folder path names the root of the bucket and is valid, though an empty object path is
  // not.
  EXPECT_TRUE(isValidFolderPath(""));
  // The slashes are escaped too, so a whole object path fits into a single segment of a URL.
  EXPECT_EQ(encodeObjectPath("users/u 1/a+b.jpg"), "users%2Fu%201%2Fa%2Bb.jpg");
}

// Gives each test one signed-in user (uid_, token_) and a service with the default rules; signIn()
// makes further users, and tests that need other rules build a FileService of their own on
// accounts_.
class FileServiceTest : public ::testing::Test {
 protected:
  struct User {
    QString uid;
    QString token;
  };

  FileServiceTest()
      : use_(fake_),
        accounts_(dir_.filePath("accounts"), accounts::AccountService::Options{"dorv-test", {}}),
        files_(dir_.filePath("files"), "bucket", accounts_) {
    const User a = signIn("A");
    uid_ = a.uid;
    token_ = a.token;
  }
  User signIn(const QString& name) {
    const auto identity = accounts_.createRelayIdentity(name, name.toLower() + "@example.org");
    // Each relay answer is used once: every sign-in has a state of its own.
    const QString state = QStringLiteral("state-%1").arg(++signIns_, 16, 10, QLatin1Char('0'));
    const auto r =
        accounts_.signInWithIdp(accounts::kGoogleProviderId, accounts_.issueRelayToken(identity.subject, state));
    return User{r.account.uid, r.tokens.idToken};
  }
  // Runs a whole upload in one go. The announced size is taken from the bytes, so it fits by
  // construction; a refusal may come from beginning or from finishing.
  static ObjectMetadata put(FileService& files, const QString& token, const QString& path, const QByteArray& bytes,
                            const UploadMetadata& m = {}) {
    const QString id = files.beginUpload(token, "bucket", path, bytes.size(), m);
    files.appendUpload(id, bytes);
    return files.finishUpload(id);
  }
  ObjectMetadata put(const QString& path, const QByteArray& bytes, const UploadMetadata& m = {}) {
    return put(files_, token_, path, bytes, m);
  }
  // Fails when nothing is thrown and when the code differs. Another type of exception is not
  // caught here and fails the test by itself.
  void expectCode(const std::function<void()>& f, const char* code) {
    try {
      f();
      ADD_FAILURE() << "expected " << code;
    } catch (const StorageServerError& e) {
      EXPECT_EQ(e.code(), QLatin1String(code)) << e.what();
    }
  }

  // Members are built from top to bottom: the scheduler is in place and the folder exists before
  // accounts_ opens in it, and files_ needs accounts_. Changing the order would use something not
  // yet built.
  async::FakeScheduler fake_;
  async::ScopedDefaultScheduler use_;
  QTemporaryDir dir_;
  accounts::AccountService accounts_;
  FileService files_;
  int signIns_ = 0;
  QString uid_;
  QString token_;
};

TEST_F(FileServiceTest, StoresReadsListsAndDeletes) {
  const QString folder = "users/" + uid_;
  const auto m =
      put(folder + "/a.jpg", "JPEGDATA", {"image/jpeg", "public, max-age=31536000, immutable", {{"k", "v"}}});
  EXPECT_EQ(m.size, 8);
  EXPECT_EQ(m.name, "a.jpg");
  EXPECT_EQ(m.contentType, "image/jpeg");
  EXPECT_EQ(m.customMetadata.value("k"), "v");
  put(folder + "/sub/b.jpg", "B");
  put(folder + "/sub/c.jpg", "C");
  put(folder + "/b.png", "P");

  EXPECT_EQ(files_.data(token_, "bucket", folder + "/a.jpg", 100), "JPEGDATA");
  // The object has 8 bytes, so a limit of 7 refuses it outright instead of returning the first 7.
  expectCode([&] { files_.data(token_, "bucket", folder + "/a.jpg", 7); }, "download-size-exceeded");
  const ListResult listed = files_.list(token_, "bucket", folder);
  // A listing covers one level: files directly in the folder are items, ordered by name and not by
  // upload, and a subfolder appears once as a prefix although it holds two files.
  EXPECT_EQ(listed.items, QStringList({folder + "/a.jpg", folder + "/b.png"}));
  EXPECT_EQ(listed.prefixes, QStringList({folder + "/sub"}));

  files_.remove(token_, "bucket", folder + "/a.jpg");
  expectCode([&] { files_.metadata(token_, "bucket", folder + "/a.jpg"); }, "object-not-found");
  // Removing twice is an error, not a silent success.
  expectCode([&] { files_.remove(token_, "bucket", folder + "/a.jpg"); }, "object-not-found");
}

TEST_F(FileServiceTest, RefusesForeignFoldersBadPathsAndBadMetadata) {
  expectCode([&] { files_.beginUpload(token_, "bucket", "users/other/a.jpg", 1, {}); }, "unauthorized");
  // Two different refusals: without a token the caller is merely signed out and lacks the right,
  // while a token that cannot be verified is reported as unauthenticated.
  expectCode([&] { files_.beginUpload({}, "bucket", "users/" + uid_ + "/a.jpg", 1, {}); }, "unauthorized");
  expectCode([&] { files_.beginUpload("forged", "bucket", "users/" + uid_ + "/a.jpg", 1, {}); }, "unauthenticated");
  expectCode([&] { files_.beginUpload(token_, "other-bucket", "users/" + uid_ + "/a.jpg", 1, {}); },
             "bucket-not-found");
  expectCode(
      [&] {
        // The line break in the content type would start a header of its own if the value were
        // sent back as it stands, so it is refused on the way in.
        files_.beginUpload(token_, "bucket", "users/" + uid_ + "/a.jpg", 1, {"text/html\r\nX-Evil: 1", {}, {}});
      },
      "invalid-argument");
  // The first path climbs out of the user's own folder, the second is absolute, the third ends in
  // a dot segment and the last uses backslashes. Beginning with the caller's own uid does not help
  // them.
  for (const QString& path : {QString("users/%1/../../../escape.txt").arg(uid_), QString("/tmp/escape.txt"),
                              QString("users/%1/..").arg(uid_), QString("users\\%1\\x").arg(uid_)})
    expectCode([&] { files_.beginUpload(token_, "bucket", path, 1, {}); }, "invalid-argument");

  // Nothing reached the disk outside the storage's own folders.
  QStringList written;
  // Hidden files are included, so a temporary file with a leading dot would be noticed as well.
  QDirIterator it(dir_.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) written << QDir(dir_.path()).relativeFilePath(it.next());
  for (const QString& f : written) EXPECT_TRUE(f.startsWith("accounts/") || f.startsWith("files/")) << f.toStdString();
  EXPECT_FALSE(QFile::exists(dir_.filePath("escape.txt")));
}

// Too many bytes are noticed while appending, too few when finishing.
TEST_F(FileServiceTest, UploadsMustMatchTheirAnnouncedSize) {
  const QString id = files_.beginUpload(token_, "bucket", "users/" + uid_ + "/a.bin", 3, {});
  expectCode([&] { files_.appendUpload(id, "toolong"); }, "invalid-argument");
  // The oversized append has ended the upload, so finishing it reports a cancelled upload and not
  // a wrong size.
  expectCode([&] { files_.finishUpload(id); }, "canceled");
  const QString short_ = files_.beginUpload(token_, "bucket", "users/" + uid_ + "/a.bin", 3, {});
  files_.appendUpload(short_, "ab");
  // Two of the three announced bytes arrived. An incomplete object must not be stored, which the
  // last check confirms for both attempts.
  expectCode([&] { files_.finishUpload(short_); }, "invalid-argument");
  expectCode([&] { files_.metadata(token_, "bucket", "users/" + uid_ + "/a.bin"); }, "object-not-found");
}

TEST_F(FileServiceTest, UploadsLargerThanTheCapAreRefusedBeforeAnyByte) {
  const QString path = "users/" + uid_ + "/big.jpg";
  try {
    // The announced size alone decides: one byte over the cap is refused before any content has
    // been sent.
    files_.beginUpload(token_, "bucket", path, kMaxUploadSize + 1, {"image/jpeg", {}, {}});
    ADD_FAILURE() << "an upload above the cap was begun";
  } catch (const StorageServerError& e) {
    EXPECT_EQ(e.code(), QLatin1String("invalid-argument"));
    EXPECT_TRUE(QString::fromUtf8(e.what()).contains("larger than 20 MB")) << e.what();
  }
  // The cap itself is allowed.
  const QString id = files_.beginUpload(token_, "bucket", path, kMaxUploadSize, {"image/jpeg", {}, {}});
  // Cancelled because nothing will be sent; an unfinished upload counts against the account's
  // limit.
  files_.cancelUpload(id);
}

// The account's state is looked up at each call, so a token issued before the account was disabled
// stops working without having to expire first.
TEST_F(FileServiceTest, ADisabledAccountsTokenLosesAccessAtOnce) {
  const QString path = "users/" + uid_ + "/a.jpg";
  put(path, "JPEGDATA", {"image/jpeg", {}, {}});
  EXPECT_EQ(files_.data(token_, "bucket", path, 100), "JPEGDATA");
  accounts_.setDisabled(uid_, true);
  expectCode([&] { files_.data(token_, "bucket", path, 100); }, "unauthenticated");
  expectCode([&] { put(path, "NEW"); }, "unauthenticated");
  // The same token works again afterwards: disabling blocks it but does not use it up.
  accounts_.setDisabled(uid_, false);
  EXPECT_EQ(files_.data(token_, "bucket", path, 100), "JPEGDATA");
}

TEST_F(FileServiceTest, DownloadsNeedTheObjectsToken) {
  put("users/" + uid_ + "/a.jpg", "X", {"image/jpeg", {}, {}});
  // This token belongs to the object and not to the user. Whoever has it can download without
  // signing in, so it must match exactly.
  const QString token = files_.downloadToken(token_, "bucket", "users/" + uid_ + "/a.jpg");
  EXPECT_TRUE(files_.download("bucket", "users/" + uid_ + "/a.jpg", token));
  EXPECT_FALSE(files_.download("bucket", "users/" + uid_ + "/a.jpg", token + "x"));
  // An empty token must not count as "no check wanted"; like a wrong token or bucket it yields
  // nothing and does not throw.
  EXPECT_FALSE(files_.download("bucket", "users/" + uid_ + "/a.jpg", ""));
  EXPECT_FALSE(files_.download("other", "users/" + uid_ + "/a.jpg", token));
}

// What a rule sees of the object at the path: who uploaded it, also after the service is opened
// again, and an empty uploader for objects stored before uploaders were recorded.
TEST_F(FileServiceTest, RecordsTheUploaderAndHandsItToTheRules) {
  const QString folder = dir_.filePath("walls-files");
  {
    // An object of an older service, whose table has no uploader yet.
    QDir().mkpath(folder + "/objects");
    // The table is written by hand in its earlier form, and the block closes the connection before
    // the service opens the file and has to bring the table up to date.
    sqlite::Database old(folder + "/files.sqlite");
    old.exec(
        "CREATE TABLE objects (path TEXT PRIMARY KEY, blob TEXT NOT NULL, size INTEGER NOT NULL, "
        "content_type TEXT NOT NULL, cache_control TEXT NOT NULL DEFAULT '', custom_metadata TEXT NOT NULL "
        "DEFAULT '{}', md5 TEXT NOT NULL, download_token TEXT NOT NULL, created_ms INTEGER NOT NULL, "
        "updated_ms INTEGER NOT NULL)");
    old.run("INSERT INTO objects VALUES ('walls/w1/old.jpg', 'gone', 1, 'image/jpeg', '', '{}', '', 't', 1, 1)", {});
  }
  // Records what the rule was shown at each write check. No value means there is no object at the
  // path, an empty string means an object of unknown uploader, and otherwise it is the uploader's
  // uid.
  QList<std::optional<QString>> seen;
  StorageRules rules;
  rules.allowWrite("walls", [&seen](const StorageRequest& r) {
    seen << r.uploader;
    // Anybody may create at a free path, but only the uploader may replace or remove what is
    // there.
    return !r.uploader || r.isUploader();
  });
  const User b = signIn("B");
  // Opens a service on the same folder again, which stands for a restart: whatever it knows about
  // uploaders then comes from the disk.
  auto open = [&] { return std::make_unique<FileService>(folder, "bucket", accounts_, rules); };
  auto files = open();
  put(*files, token_, "walls/w1/a.jpg", "A");
  EXPECT_EQ(seen.last(), std::nullopt) << "a new object has no uploader yet";
  // The path is taken by the first user, so the refused upload must not change the recorded
  // uploader.
  expectCode([&] { put(*files, b.token, "walls/w1/a.jpg", "B"); }, "unauthorized");
  EXPECT_EQ(seen.last(), uid_);
  // The new service is built before the assignment destroys the earlier one, so both have the
  // folder open for a moment.
  files = open();
  expectCode([&] { files->remove(b.token, "bucket", "walls/w1/a.jpg"); }, "unauthorized");
  EXPECT_EQ(seen.last(), uid_) << "kept across a restart";
  put(*files, token_, "walls/w1/a.jpg", "A2");
  files->remove(token_, "bucket", "walls/w1/a.jpg");
  // An unknown uploader matches nobody, so under this rule no user may remove the old object.
  expectCode([&] { files->remove(token_, "bucket", "walls/w1/old.jpg"); }, "unauthorized");
  EXPECT_EQ(seen.last(), QString("")) << "an object of unknown uploader";
  // The path is free again after the removal, so the second user becomes its uploader and the
  // first one loses the right to it.
  put(*files, b.token, "walls/w1/a.jpg", "B");
  expectCode([&] { files->remove(token_, "bucket", "walls/w1/a.jpg"); }, "unauthorized");
  EXPECT_EQ(seen.last(), b.uid) << "the last upload's uploader";
}

// Two users begin an upload to one new path; the first to finish becomes its uploader, and the
// second, judged again as it finishes, may no longer replace that object.
TEST_F(FileServiceTest, PermissionIsJudgedAgainWhenAnUploadFinishes) {
  StorageRules rules;
  rules.allowWrite("walls", [](const StorageRequest& r) { return !r.uploader || r.isUploader(); });
  FileService files(dir_.filePath("race"), "bucket", accounts_, rules);
  const User b = signIn("B");
  // Both uploads pass the check when they begin, as there is no object at the path yet. A check
  // made at that point alone would let the second overwrite the first.
  const QString mine = files.beginUpload(token_, "bucket", "walls/w1/map.jpg", 1, {});
  const QString theirs = files.beginUpload(b.token, "bucket", "walls/w1/map.jpg", 1, {});
  files.appendUpload(mine, "A");
  files.appendUpload(theirs, "B");
  files.finishUpload(mine);
  expectCode([&] { files.finishUpload(theirs); }, "unauthorized");
  EXPECT_EQ(files.data(token_, "bucket", "walls/w1/map.jpg", 10), "A");
  // The second upload's bytes had already been received, so refusing it must also delete them; a
  // single file is left, the one belonging to the stored object.
  EXPECT_EQ(QDir(dir_.filePath("race/objects")).entryList(QDir::Files).size(), 1) << "the refused bytes are gone";
}

// One account holds at most kMaxOpenUploadsPerAccount unfinished uploads; another account is not
// held back by it, and a finished upload makes room.
TEST_F(FileServiceTest, AnAccountHoldsABoundedNumberOfOpenUploads) {
  // The uploads are only begun and no bytes follow, which is enough to fill the limit.
  QStringList open;
  for (qsizetype i = 0; i < kMaxOpenUploadsPerAccount; ++i)
    open << files_.beginUpload(token_, "bucket", QStringLiteral("users/%1/p%2.jpg").arg(uid_).arg(i), kMaxUploadSize,
                               {});
  // Even a single byte is refused at the limit, so a small upload gets no exception.
  expectCode([&] { files_.beginUpload(token_, "bucket", "users/" + uid_ + "/more.jpg", 1, {}); }, "quota-exceeded");
  const User b = signIn("B");
  EXPECT_NO_THROW(files_.beginUpload(b.token, "bucket", "users/" + b.uid + "/one.jpg", 1, {}));
  // Cancelling frees a place just as finishing does.
  files_.cancelUpload(open.takeFirst());
  EXPECT_NO_THROW(files_.beginUpload(token_, "bucket", "users/" + uid_ + "/more.jpg", 1, {}));
}

// "The uploader, whoever may delete the wall (its creator or an administrator), or in a route's
// folder the route's creator", read from the database on the server's own thread.
TEST_F(FileServiceTest, StorageRulesReadDocumentsOnTheStoresThread) {
  const User creator = signIn("Creator");
  const User setter = signIn("Setter");
  const User admin = signIn("Admin");
  const User other = signIn("Other");
  InProcessServer server(std::make_unique<ServerStore>(dir_.filePath("store.db")), {});
  ASSERT_TRUE(server.ownThread());
  // The store belongs to the server's thread, so the documents are written there, and the call
  // returns once they are in place.
  server.runAndWait([&](ServerStore& store) {
    store.commit(Caller::backendService(), {docdb::Write::set("walls/w1", {{"creatorId", creator.uid}}),
                                            docdb::Write::set("walls/w1/routes/r1", {{"creatorId", setter.uid}}),
                                            docdb::Write::set("roles/" + admin.uid, {{"role", "admin"}})});
  });
  // Filled by the rule on the server's thread and read here after the calls have returned, so the
  // two threads do not use it at the same time.
  QSet<QThread*> ruleThreads;
  StorageRules rules;
  rules.allowWrite("walls", [&ruleThreads](const StorageRequest& r) {
    ruleThreads.insert(QThread::currentThread());
    // Decided without a document, so creating a file and acting on one's own file work even when
    // no store can be reached.
    if (!r.uploader || r.isUploader()) return true;
    // A missing document gives an empty string, which does not equal a signed-in user's uid, so an
    // unknown wall or route grants nothing.
    const auto creatorOf = [&r](const QString& path) {
      const std::optional<docdb::Document> d = r.get(path);
      return d ? d->data.value("creatorId").toString() : QString();
    };
    const std::optional<docdb::Document> role = r.get("roles/" + r.uid);
    if (role && role->data.value("role") == docdb::Value("admin")) return true;
    if (creatorOf("walls/" + r.segments.at(1)) == r.uid) return true;
    // "walls/w1/routes/r1/1.jpg" has five segments, with the route's id at index 3. The length is
    // checked first, so that shorter paths do not read past the end.
    return r.segments.size() >= 5 && r.segments.at(2) == "routes" &&
           creatorOf("walls/" + r.segments.at(1) + "/routes/" + r.segments.at(3)) == r.uid;
  });
  FileService files(dir_.filePath("walls-files"), "bucket", accounts_, rules);
  // Lets the rules of this service look up documents; without it a lookup cannot succeed, as the
  // end of the test shows.
  files.setDocumentAccess(server.documentAccess());
  struct Case {
    const char* name;
    const User& deleter;
    const char* path;
    bool allowed;
  } cases[] = {
      {"the uploader", other, "walls/w1/gallery/1.jpg", true},
      {"the wall's creator", creator, "walls/w1/gallery/1.jpg", true},
      {"an administrator", admin, "walls/w1/gallery/1.jpg", true},
      {"the route's creator in the route's folder", setter, "walls/w1/routes/r1/1.jpg", true},
      {"the route's creator elsewhere on the wall", setter, "walls/w1/gallery/1.jpg", false},
      {"another user", setter, "walls/w1/routes/r2/1.jpg", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The uploader is the same user in every case, so the result depends on the deleter and the
    // path.
    put(files, other.token, c.path, "X");
    if (c.allowed) {
      files.remove(c.deleter.token, "bucket", c.path);
      expectCode([&] { files.metadata(token_, "bucket", c.path); }, "object-not-found");
    } else {
      expectCode([&] { files.remove(c.deleter.token, "bucket", c.path); }, "unauthorized");
      // Clears the path for the next case. With the object still there, the uploader would be
      // replacing it instead of creating it.
      files.remove(other.token, "bucket", c.path);
    }
  }
  EXPECT_FALSE(ruleThreads.contains(QThread::currentThread())) << "no rule touched the store from this thread";
  EXPECT_EQ(ruleThreads.size(), 1) << "all of them ran on the server's thread";

  // Without document access, or with the access of a server that is gone, a rule that needs a
  // document refuses.
  put(files, other.token, "walls/w1/gallery/2.jpg", "X");
  files.setDocumentAccess({});
  expectCode([&] { files.remove(creator.token, "bucket", "walls/w1/gallery/2.jpg"); }, "unauthorized");
  // The access object outlives its server here. A call through it after the server is gone has to
  // end in a refusal and must not reach the destroyed store.
  auto gone = std::make_unique<InProcessServer>(std::make_unique<ServerStore>(dir_.filePath("gone.db")), nullptr);
  files.setDocumentAccess(gone->documentAccess());
  gone.reset();
  expectCode([&] { files.remove(creator.token, "bucket", "walls/w1/gallery/2.jpg"); }, "unauthorized");
  // The uploader needs no document, so this removal succeeds with the server gone.
  files.remove(other.token, "bucket", "walls/w1/gallery/2.jpg");
}

}  // namespace
}  // namespace dorv::platform::backend::files

namespace dorv::platform::backend::files {
namespace {

// Reads follow the documents: a rule of the walls folder asks the store's own read rules about the
// wall, so the files of a hidden wall are read, listed and addressed only by whoever may read the
// wall. A refused caller learns nothing of whether an object exists, and a download URL handed to
// a reader opens its object for anybody holding it (the token is the object's own).
TEST_F(FileServiceTest, ReadsAndListsFollowTheDocumentsReadRules) {
  const User creator = signIn("Creator");
  const User stranger = signIn("Stranger");
  AccessRules documents;
  // A wall is readable by signed-in users unless it is marked hidden; then just its creator may
  // read it. A wall without a document counts as readable.
  documents.allowRead("walls/{wallId}", [](const ReadRequest& r) {
    if (!r.caller.signedIn()) return false;
    return !r.resource || r.resource->data.value("hidden") != docdb::Value(true) ||
           r.resource->data.value("creatorId") == docdb::Value(r.caller.uid);
  });
  InProcessServer server(std::make_unique<ServerStore>(dir_.filePath("store.db"), std::move(documents)), {});
  server.runAndWait([&](ServerStore& store) {
    store.commit(Caller::backendService(),
                 {docdb::Write::set("walls/open", {{"creatorId", creator.uid}, {"hidden", false}}),
                  docdb::Write::set("walls/closed", {{"creatorId", creator.uid}, {"hidden", true}})});
  });
  // Starting from the defaults keeps the users' own folders working, and the two calls below add
  // the walls folder to them.
  StorageRules rules = StorageRules::defaults();
  rules.allowWrite("walls", [](const StorageRequest& r) { return r.segments.size() >= 3; });
  // The decision is left to the store: the file rule names the wall's document and the store
  // applies its own read rule to the caller. "walls/closed/a.jpg" asks about "walls/closed".
  rules.allowRead("walls", [](const StorageRequest& r) { return r.mayReadDocument("walls/" + r.segments.at(1)); });
  FileService files(dir_.filePath("read-files"), "bucket", accounts_, rules);
  files.setDocumentAccess(server.documentAccess());
  put(files, creator.token, "walls/open/a.jpg", "OPEN");
  put(files, creator.token, "walls/closed/a.jpg", "CLOSED");
  put(files, creator.token, "users/" + creator.uid + "/avatar.jpg", "ME");

  struct Case {
    const char* name;
    QString path;
    bool strangerReads;
  } cases[] = {
      {"a file of a visible wall", "walls/open/a.jpg", true},
      {"a file of a hidden wall", "walls/closed/a.jpg", false},
      {"another user's avatar", "users/" + creator.uid + "/avatar.jpg", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The first two segments, so "walls/open/a.jpg" gives "walls/open".
    const QString folder = c.path.section('/', 0, 1);
    EXPECT_EQ(files.metadata(creator.token, "bucket", c.path).fullPath, c.path);
    EXPECT_FALSE(files.data(creator.token, "bucket", c.path, 100).isEmpty());
    EXPECT_EQ(files.list(creator.token, "bucket", folder).items, QStringList{c.path});
    const QString download = files.downloadToken(creator.token, "bucket", c.path);
    EXPECT_TRUE(files.download("bucket", c.path, download)) << "the URL a reader was handed opens the file";
    if (c.strangerReads) {
      EXPECT_EQ(files.data(stranger.token, "bucket", c.path, 100), files.data(creator.token, "bucket", c.path, 100));
      EXPECT_EQ(files.list(stranger.token, "bucket", folder).items, QStringList{c.path});
      // Both readers get the same token, since it belongs to the object and not to the caller.
      EXPECT_EQ(files.downloadToken(stranger.token, "bucket", c.path), download);
    } else {
      expectCode([&] { files.metadata(stranger.token, "bucket", c.path); }, "unauthorized");
      expectCode([&] { files.data(stranger.token, "bucket", c.path, 100); }, "unauthorized");
      expectCode([&] { files.downloadToken(stranger.token, "bucket", c.path); }, "unauthorized");
      expectCode([&] { files.list(stranger.token, "bucket", folder); }, "unauthorized");
      // A missing file gives the same answer as an existing one. "object-not-found" would tell the
      // stranger which names are in use.
      expectCode([&] { files.metadata(stranger.token, "bucket", folder + "/missing.jpg"); }, "unauthorized");
    }
    expectCode([&] { files.metadata("", "bucket", c.path); }, "unauthorized");
    expectCode([&] { files.list("", "bucket", folder); }, "unauthorized");
  }
  // Listing the root or a top-level folder would reveal the ids of walls and users, so it is
  // refused even to somebody who may read one of the folders inside.
  for (const QString& above : {QString(), QString("walls"), QString("users")}) {
    expectCode([&] { files.list(creator.token, "bucket", above); }, "unauthorized");
    expectCode([&] { files.list(stranger.token, "bucket", above); }, "unauthorized");
  }
  // A replaced file gets a token of its own: the earlier URL opens nothing.
  const QString before = files.downloadToken(creator.token, "bucket", "walls/open/a.jpg");
  put(files, creator.token, "walls/open/a.jpg", "NEW");
  EXPECT_FALSE(files.download("bucket", "walls/open/a.jpg", before));
}

// A guarded folder's download URLs open only for a caller its read rules admit now, whoever holds
// the URL: a photo's document hands its URL to everyone who could read it once, and hiding the
// wall must close it. The other folders (avatars) keep serving whoever holds the URL.
TEST_F(FileServiceTest, AGuardedFoldersDownloadUrlsOpenOnlyForItsReaders) {
  const User creator = signIn("Creator");
  const User stranger = signIn("Stranger");
  AccessRules documents;
  documents.allowRead("walls/{wallId}", [](const ReadRequest& r) {
    if (!r.caller.signedIn()) return false;
    return !r.resource || r.resource->data.value("hidden") != docdb::Value(true) ||
           r.resource->data.value("creatorId") == docdb::Value(r.caller.uid);
  });
  documents.allowWrite("walls/{wallId}", [](const WriteRequest&) { return true; });
  InProcessServer server(std::make_unique<ServerStore>(dir_.filePath("store.db"), std::move(documents)), {});
  // Writes the whole wall document anew and waits for the commit, so the next download is judged
  // by the new state.
  const auto setHidden = [&](bool hidden) {
    server.runAndWait([&](ServerStore& store) {
      store.commit(Caller::backendService(),
                   {docdb::Write::set("walls/w", {{"creatorId", creator.uid}, {"hidden", hidden}})});
    });
  };
  setHidden(false);
  StorageRules rules = StorageRules::defaults();
  rules.allowWrite("walls", [](const StorageRequest& r) { return r.segments.size() >= 3; });
  rules.allowRead("walls", [](const StorageRequest& r) { return r.mayReadDocument("walls/" + r.segments.at(1)); });
  // From here on the object's token is no longer enough for files below "walls": the caller passed
  // to download() must also satisfy the folder's read rule.
  rules.guardDownloads("walls");
  FileService files(dir_.filePath("guarded-files"), "bucket", accounts_, rules);
  files.setDocumentAccess(server.documentAccess());
  put(files, creator.token, "walls/w/a.jpg", "PHOTO");
  put(files, creator.token, "users/" + creator.uid + "/avatar.jpg", "ME");
  // Taken by the stranger while the wall is still visible, so the test holds a genuine token when
  // the wall is hidden later.
  const QString photo = files.downloadToken(stranger.token, "bucket", "walls/w/a.jpg");
  const QString avatar = files.downloadToken(creator.token, "bucket", "users/" + creator.uid + "/avatar.jpg");

  EXPECT_TRUE(files.download("bucket", "walls/w/a.jpg", photo, stranger.token)) << "a visible wall's photo";
  EXPECT_TRUE(files.download("bucket", "walls/w/a.jpg", photo, creator.token));
  // The object's token is right but no caller is named. For a guarded folder that is an exception
  // and not an empty result.
  expectCode([&] { files.download("bucket", "walls/w/a.jpg", photo); }, "unauthorized");
  setHidden(true);
  // The same token and caller as before the wall was hidden: the rule is asked at each download
  // and its earlier answer is not kept.
  expectCode([&] { files.download("bucket", "walls/w/a.jpg", photo, stranger.token); }, "unauthorized");
  EXPECT_TRUE(files.download("bucket", "walls/w/a.jpg", photo, creator.token)) << "the wall's creator still sees it";
  // A caller token that cannot be verified is reported as such, not treated as a signed-out
  // caller.
  expectCode([&] { files.download("bucket", "walls/w/a.jpg", photo, "forged.token.value"); }, "unauthenticated");
  // A wrong token opens nothing and asks no rule.
  EXPECT_FALSE(files.download("bucket", "walls/w/a.jpg", photo + "x", creator.token));
  // An avatar is seen by everyone its profile names it to, signed in or not.
  for (const QString& caller : {stranger.token, QString()})
    EXPECT_TRUE(files.download("bucket", "users/" + creator.uid + "/avatar.jpg", avatar, caller));
}

}  // namespace
}  // namespace dorv::platform::backend::files
