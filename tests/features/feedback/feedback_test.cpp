// Feedback: the rules of its document and photos with another user, the form as a climber meets
// it through the route table (blanks, the rate limit, photos picked, a picked file that is no
// picture), and a send with two photos that the backend then holds, with its progress, a retry
// under the same id and a sender without an e-mail address.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>

#include "core/io/image_io.h"
#include "core/localization/app_localizations_x.h"
#include "core/services/rate_limits.h"
#include "core/upload/upload_jobs.h"
#include "features/feedback/backend/feedback_rules.h"
#include "features/feedback/data/feedback_repository.h"
#include "features/feedback/domain/feedback_rules.h"
#include "features/feedback/presentation/feedback_screen.h"
#include "l10n/app_localizations.h"
#include "platform/backend/backend_registry.h"
#include "platform/backend/files/file_service.h"
#include "platform/backend/transport/in_process_transport.h"
#include "platform/docdb/error.h"
#include "platform/docdb/query.h"
#include "platform/docdb/write.h"
#include "platform/router/router.h"
#include "platform/state/provider_container.h"
#include "platform/storage/storage.h"
#include "platform/ui/note_host.h"
#include "tests/platform/async/capture.h"
#include "tests/support/render.h"
#include "tests/support/rules_fixture.h"
#include "tests/support/screen_fixture.h"

namespace dorv::feedback {
namespace {

using namespace std::chrono_literals;
using platform::async::test::capture;
using platform::backend::files::StorageOp;
using platform::docdb::Array;
using platform::docdb::Map;
using platform::docdb::Value;
using platform::docdb::Write;

// Checks feedback from the inside out: first the plain arithmetic, then the backend's rules for
// documents and files, then the form and the repository running against a backend inside the test.
// A send travels from the form to an upload job, through the repository, into the file storage and
// at last into one write that also stamps the rate limit. Because messages cannot be read by
// climbers, the tests look into the store as the backend itself. Time is moved by hand, so the 60
// seconds between messages pass without waiting.
TEST(FeedbackRulesOfTheForm, WaitSecondsAndProgress) {
  struct Wait {
    std::chrono::milliseconds remaining;
    int shown;
  } waits[] = {{12300ms, 13}, {12000ms, 13}, {40200ms, 41}, {60000ms, 61}, {1ms, 1}};
  for (const Wait& w : waits) EXPECT_EQ(feedbackWaitSeconds(w.remaining), w.shown) << w.remaining.count();
  struct Progress {
    int index;
    double fraction;
    int count;
    double overall;
  } progress[] = {{1, 0.5, 2, 0.69}, {0, 0, 2, 0}, {0, 1, 1, 0.92}, {4, 1, 5, 0.92}, {0, 0.5, 0, 0}};
  for (const Progress& p : progress)
    EXPECT_NEAR(feedbackPhotoProgress(p.index, p.fraction, p.count), p.overall, 1e-9) << p.index << "/" << p.count;
  EXPECT_EQ(feedbackPhotoPath("u1", "abc", 3), "feedback/u1/abc/photo_3.jpg");
}

// Tries writes directly against the rules, without the form, so that even a client that skips the
// form's own checks is covered.
class FeedbackBackendRulesTest : public test::RulesFixture {
 protected:
  // Twenty characters, the length of the ids the form draws; the rules refuse the short id in the
  // table below.
  static constexpr const char* kId = "AbCdEfGhIjKlMnOpQrSt";
  // Builds a message the rules accept. The tests copy it and spoil a single field, so a refusal
  // can be traced to that field. The paths repeat the uid and id given here, because the rules
  // compare them with the document.
  static Map message(const QString& uid, const QString& id = kId, int photos = 0) {
    Array urls, paths;
    for (int i = 0; i < photos; ++i) {
      urls.append(QStringLiteral("https://files.example/o/p%1?alt=media").arg(i));
      // The first call fills both text places in one pass and the second the number, giving for
      // example "feedback/u1/abc/photo_0.jpg" for u1 and abc.
      paths.append(QStringLiteral("feedback/%1/%2/photo_%3.jpg").arg(uid, id).arg(i));
    }
    return Map{{"uid", uid},
               {"userName", "Ada"},
               {"email", "ada@example.org"},
               {"text", "More walls"},
               {"photoUrls", urls},
               {"photoPaths", paths},
               {"appVersion", "1.12.25"},
               {"platform", "windows"},
               {"createdAt", Value::serverTimestamp()}};
  }
  // The write that records when the user last sent feedback. It has to travel in the same batch as
  // the message: the rules refuse a message without it.
  static Write stamp(const QString& uid) {
    return core::RateLimits::stampWrite(uid, core::RateLimitedAction::feedback);
  }
  static QString path(const char* id = kId) { return QStringLiteral("feedback/%1").arg(QString::fromLatin1(id)); }
};

TEST_F(FeedbackBackendRulesTest, OneMessagePerStampByItsSenderAndNoClientReadsOrChangesIt) {
  Map otherPhotos = message(owner.uid, kId, 1);
  // The message names the owner as its sender, but its photo lies in the other user's folder.
  otherPhotos.insert("photoPaths", Array{QStringLiteral("feedback/%1/%2/photo_0.jpg").arg(other.uid, kId)});
  Map extra = message(owner.uid);
  extra.insert("admin", true);
  Map backDated = message(owner.uid);
  // A fixed moment in the past in place of the server's time.
  backDated.insert("createdAt", platform::docdb::Timestamp{1});
  Map blank = message(owner.uid);
  blank.insert("text", "   ");
  Map longText = message(owner.uid);
  // One character past the limit of 3000.
  longText.insert("text", QString(3001, QLatin1Char('x')));
  // The only altered copy that must pass: a sender may have no address.
  Map noEmail = message(owner.uid);
  noEmail.remove("email");
  Map unequal = message(owner.uid, kId, 2);
  // Both lists must have the same length, so one address for two paths is refused.
  unequal.insert("photoUrls", Array{"https://files.example/o/p0?alt=media"});
  struct Case {
    const char* name;
    // References to the fixture's callers, which outlive the table.
    const platform::backend::Caller& caller;
    QList<Write> writes;
    bool allowed;
  } cases[] = {
      {"without its stamp", owner, {Write::set(path(), message(owner.uid))}, false},
      {"as another user", other, {Write::set(path(), message(owner.uid)), stamp(other.uid)}, false},
      {"signed out", signedOut, {Write::set(path(), message(owner.uid)), stamp(owner.uid)}, false},
      {"photos of another user's folder", owner, {Write::set(path(), otherPhotos), stamp(owner.uid)}, false},
      {"a key the form never writes", owner, {Write::set(path(), extra), stamp(owner.uid)}, false},
      {"back-dated", owner, {Write::set(path(), backDated), stamp(owner.uid)}, false},
      {"only blanks", owner, {Write::set(path(), blank), stamp(owner.uid)}, false},
      {"past 3000 characters", owner, {Write::set(path(), longText), stamp(owner.uid)}, false},
      {"two paths, one address", owner, {Write::set(path(), unequal), stamp(owner.uid)}, false},
      {"an id the application never draws",
       owner,
       {Write::set("feedback/x", message(owner.uid, "x")), stamp(owner.uid)},
       false},
      {"two messages on one stamp",
       owner,
       {Write::set(path(), message(owner.uid)),
        Write::set(path("ZZCdEfGhIjKlMnOpQrSt"), message(owner.uid, "ZZCdEfGhIjKlMnOpQrSt")), stamp(owner.uid)},
       false},
      {"without an e-mail address", owner, {Write::set(path(), noEmail), stamp(owner.uid)}, true},
  };
  // The accepted row has to come last. Its stamp starts the 60 seconds, and rows after it would be
  // refused for that reason instead of their own.
  for (const Case& c : cases) EXPECT_EQ(allowed(c.caller, c.writes), c.allowed) << c.name;

  // One second past the limit, counted from the accepted row above.
  tick(61);
  // Two photos with two addresses pass, so the unequal row failed for its lengths and not for
  // having photos.
  EXPECT_TRUE(allowed(owner, {Write::set(path("BbCdEfGhIjKlMnOpQrSt"), message(owner.uid, "BbCdEfGhIjKlMnOpQrSt", 2)),
                              stamp(owner.uid)}));
  // A second message within the stamp's 60 s.
  tick(30);
  EXPECT_FALSE(allowed(
      owner, {Write::set(path("CcCdEfGhIjKlMnOpQrSt"), message(owner.uid, "CcCdEfGhIjKlMnOpQrSt")), stamp(owner.uid)}));
  // 30 + 31 = 61 seconds since the last accepted stamp. The refused attempt in between did not
  // start the time anew, or this one would fail too.
  tick(31);
  EXPECT_TRUE(allowed(
      owner, {Write::set(path("CcCdEfGhIjKlMnOpQrSt"), message(owner.uid, "CcCdEfGhIjKlMnOpQrSt")), stamp(owner.uid)}));
  // Written once: nobody reads, changes or deletes it.
  for (const platform::backend::Caller* caller : {&owner, &other}) {
    // The sender is in the loop as well: not even the writer may read the message back.
    EXPECT_FALSE(readable(*caller, path("BbCdEfGhIjKlMnOpQrSt")));
    // A query is checked apart from the single read, since both are ways to get at the same
    // document.
    EXPECT_EQ(visible(*caller, platform::docdb::Query::collection("feedback")), 0);
    EXPECT_FALSE(allowed(*caller, Write::update(path("BbCdEfGhIjKlMnOpQrSt"), {{"text", "changed"}})));
    EXPECT_FALSE(allowed(*caller, Write::remove(path("BbCdEfGhIjKlMnOpQrSt"))));
  }
}

TEST_F(FeedbackBackendRulesTest, PhotosAreJpegsOfTheSendersOwnFolderAndNobodyElseReadsThem) {
  // The path of a first photo in the owner's folder; most rows use it and vary who asks, or what
  // is sent.
  const QString own = QStringLiteral("feedback/%1/%2/photo_0.jpg").arg(owner.uid, kId);
  struct Case {
    const char* name;
    const platform::backend::Caller& caller;
    StorageOp op;
    QString path;
    // Who stored the file already lying at the path; empty when there is none. The row for a retry
    // needs it, because a photo sent twice must be allowed to replace itself.
    std::optional<QString> uploader;
    std::optional<qint64> size;
    QString type;
    bool allowed;
  } cases[] = {
      {"an own photo", owner, StorageOp::Upload, own, std::nullopt, 200'000, "image/jpeg", true},
      {"replaced by a retry", owner, StorageOp::Upload, own, owner.uid, 200'000, "image/jpeg", true},
      {"into another user's folder", other, StorageOp::Upload, own, std::nullopt, 200'000, "image/jpeg", false},
      {"another kind of file", owner, StorageOp::Upload, own, std::nullopt, 200'000, "text/html", false},
      {"too large", owner, StorageOp::Upload, own, std::nullopt, kFeedbackPhotoMaxBytes + 1, "image/jpeg", false},
      {"a sixth photo", owner, StorageOp::Upload, QStringLiteral("feedback/%1/%2/photo_5.jpg").arg(owner.uid, kId),
       std::nullopt, 100, "image/jpeg", false},
      {"beside the messages' folders", owner, StorageOp::Upload, QStringLiteral("feedback/%1/x.jpg").arg(owner.uid),
       std::nullopt, 100, "image/jpeg", false},
      {"deleted by another user", other, StorageOp::Delete, own, owner.uid, std::nullopt, {}, false},
      {"signed out", signedOut, StorageOp::Upload, own, std::nullopt, 100, "image/jpeg", false},
  };
  // Photos are numbered from 0, so photo_5 would be the sixth and is refused. The file directly
  // below the user's folder is refused because it lacks the level with the message's id.
  for (const Case& c : cases)
    EXPECT_EQ(mayStore(c.caller, c.op, c.path, c.uploader, c.size, c.type), c.allowed) << c.name;
  // The sender keeps the right to read the photo, although the message itself is closed to
  // everyone.
  EXPECT_TRUE(mayReadFile(owner, StorageOp::Read, own));
  EXPECT_FALSE(mayReadFile(other, StorageOp::Read, own)) << "a screenshot may show what is the sender's alone";
  // Listing is asked separately, since the names alone would tell others that messages exist.
  EXPECT_FALSE(mayReadFile(other, StorageOp::List, QStringLiteral("feedback/") + owner.uid));
}

class FeedbackScreenTest : public test::ScreenTest {
 protected:
  // A small picture file of the test's own.
  QString photo(const QString& name, QColor colour = Qt::darkCyan) {
    // The file lies in the test backend's own folder, so tests do not meet each other's pictures.
    const QString path = testBackend_.filePath(name);
    QImage image(320, 240, QImage::Format_RGB32);
    image.fill(colour);
    EXPECT_TRUE(image.save(path, "PNG"));
    return path;
  }
  QString notAPicture() {
    const QString path = testBackend_.filePath("notes.txt");
    // Text under a .txt name, so neither its content nor its name makes it a picture. The file is
    // closed when the function returns, before the picker hands it on.
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture at all");
    return path;
  }
  // Null once the form has closed, which the tests use as the sign that a send was accepted.
  FeedbackScreen* screen(const test::ProgramWindow& window) { return window.first<FeedbackScreen>(); }
  // Types into the field as it stands and does not clear it, so text of an earlier call in the
  // same form remains in front.
  void type(const test::ProgramWindow& window, const QString& text) {
    auto* field = window.find<QPlainTextEdit>("feedbackText");
    ASSERT_NE(field, nullptr);
    field->setFocus();
    QTest::keyClicks(field, text);
    // Lets the form take in the change before the test presses a button.
    settleUi();
  }
  QList<platform::docdb::Document> messages() {
    // Reads the store directly as the backend's service; through the client's database the rules
    // would hide every message.
    const auto found =
        store_->runQuery(platform::backend::Caller::backendService(), platform::docdb::Query::collection("feedback"))
            .documents;
    return QList<platform::docdb::Document>(found.begin(), found.end());
  }
};

TEST_F(FeedbackScreenTest, BlanksAndTheRateLimitAreSaidOnTheFormAndNothingIsSent) {
  signInAs("Ada", "ada@example.org");
  test::ProgramWindow window(*this, "/profile", 420);
  // Pushed on top of the profile page, so that closing the form has a page to return to.
  window.router()->push("/feedback");
  settleUi();
  ASSERT_NE(screen(window), nullptr);
  type(window, "   ");
  ASSERT_TRUE(window.press("feedbackSend"));
  auto* error = window.find<QLabel>("feedbackError");
  ASSERT_NE(error, nullptr);
  // The expected text comes from the same translations as the label, so the test does not depend
  // on the language.
  EXPECT_EQ(error->text(), core::l10nOf(error).feedbackNeedText());
  EXPECT_NE(screen(window), nullptr) << "the form stays";

  // A message sent: the form closes at once and thanks; the job's commit starts the limit.
  type(window, "More walls, please");
  // Nothing settles between this press and the checks below: closing and thanks must not wait for
  // the message to be written.
  ASSERT_TRUE(window.press("feedbackSend"));
  EXPECT_EQ(screen(window), nullptr);
  EXPECT_EQ(window.router()->location(), "/profile");
  platform::ui::NoteHost* host = platform::ui::NoteHost::of(window.root.get());
  ASSERT_TRUE(host->isShowing());
  EXPECT_EQ(host->currentText(), core::l10nOf(window.root.get()).feedbackThanks());
  // Only now does the job run to its end and the message appear in the store.
  settleUi();
  ASSERT_EQ(messages().size(), 1);

  window.router()->push("/feedback");
  settleUi();
  // 60 - 19.8 leaves 40.2 seconds, and the form shows whole seconds plus one, hence 41. It never
  // names a time at which sending would still be refused.
  advanceUi(19800ms);
  type(window, "And a second one");
  ASSERT_TRUE(window.press("feedbackSend"));
  // The form was opened anew, so the label has to be found again; the earlier pointer belonged to
  // the closed form.
  error = window.find<QLabel>("feedbackError");
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->text(), core::l10nOf(error).feedbackWait(41)) << "40.2 s left";
  // Editing the text does not clear the error.
  type(window, "!");
  EXPECT_TRUE(error->isVisible());
  // Still the first message alone: the refused send reached no store.
  EXPECT_EQ(messages().size(), 1);
}

TEST_F(FeedbackScreenTest, PhotosArePickedUpToFiveAndAFileThatIsNoPictureIsRefused) {
  signInAs("Ada", "ada@example.org");
  test::ProgramWindow window(*this, "/feedback", 420);
  ASSERT_NE(screen(window), nullptr);
  // The file that is no picture stands in the middle, to show that the ones after it are still
  // taken.
  devices_.picker->selections = {{photo("a.png"), notAPicture(), photo("b.png"), photo("c.png")}};
  ASSERT_TRUE(window.press("feedbackAddPhoto"));
  EXPECT_EQ(screen(window)->photos().size(), 3) << "the text file is refused";
  platform::ui::NoteHost* host = platform::ui::NoteHost::of(window.root.get());
  ASSERT_TRUE(host->isShowing());
  // The note names the refused file, so the climber knows which of the four is missing.
  EXPECT_TRUE(host->currentText().contains("notes.txt")) << host->currentText().toStdString();
  // Three there, two more allowed: the picker's extra files are ignored.
  devices_.picker->selections = {{photo("d.png"), photo("e.png"), photo("f.png")}};
  // 3 + 2 = 5: the first two files of this choice fill the form and the third finds no room.
  ASSERT_TRUE(window.press("feedbackAddPhoto"));
  EXPECT_EQ(screen(window)->photos().size(), 5);
  EXPECT_EQ(window.find("feedbackAddPhoto"), nullptr) << "five: the add tile is gone";
  test::renderToPng(window.root->window(), "feedback_photos_420");
  // Removes the second photo. With four left there is room again, so the add tile must come back.
  ASSERT_TRUE(window.press("feedbackRemovePhoto_1"));
  EXPECT_EQ(screen(window)->photos().size(), 4);
  EXPECT_NE(window.find("feedbackAddPhoto"), nullptr);
  // A cancelled dialog changes nothing.
  devices_.picker->selections = {{}};
  ASSERT_TRUE(window.press("feedbackAddPhoto"));
  EXPECT_EQ(screen(window)->photos().size(), 4);
}

TEST_F(FeedbackScreenTest, AMessageWithTwoPhotosReachesTheBackendWithBothFiles) {
  const QString me = signInAs("Ada", "ada@example.org");
  test::ProgramWindow window(*this, "/feedback", 800);
  type(window, "  Please add a campus board timer.  ");
  devices_.picker->selections = {{photo("one.png"), photo("two.png", Qt::darkRed)}};
  ASSERT_TRUE(window.press("feedbackAddPhoto"));
  test::renderToPng(window.root->window(), "feedback_two_photos_800");
  ASSERT_TRUE(window.press("feedbackSend"));
  // The job takes several steps, so time moves on in pieces of 100 ms until the message is there.
  // After 20 rounds, two seconds, the loop gives up and the size check below fails.
  for (int i = 0; i < 20 && messages().isEmpty(); ++i) advanceUi(100ms);
  const QList<platform::docdb::Document> sent = messages();
  ASSERT_EQ(sent.size(), 1);
  const Map& d = sent.first().data;
  // Everything after the first slash of the path, which is the message's id.
  const QString id = sent.first().path.section('/', 1);
  // The length the backend's rules expect of an id.
  EXPECT_EQ(id.size(), 20);
  EXPECT_EQ(d.value("uid"), Value(me));
  EXPECT_EQ(d.value("userName"), Value("Ada"));
  EXPECT_EQ(d.value("email"), Value("ada@example.org"));
  // The blanks typed around the text are cut before it is written.
  EXPECT_EQ(d.value("text"), Value("Please add a campus board timer."));
  EXPECT_EQ(d.value("platform"), Value("windows"));
  EXPECT_EQ(d.value("appVersion"), Value("1.12.25"));
  EXPECT_EQ(d.value("createdAt").type(), platform::docdb::ValueType::Timestamp);
  const Array paths = d.value("photoPaths").toArray();
  ASSERT_EQ(paths.size(), 2);
  EXPECT_EQ(d.value("photoUrls").toArray().size(), 2);
  for (int i = 0; i < 2; ++i) {
    // The photos are numbered in the order they were picked, under the same id as the document.
    EXPECT_EQ(paths.at(i).toString(), feedbackPhotoPath(me, id, i));
    auto meta = capture(storage_->ref(paths.at(i).toString()).getMetadata());
    settleUi();
    ASSERT_TRUE(meta->done && !meta->error) << i;
    // The picked files were PNG; what is stored is JPEG, the only kind the rules accept.
    EXPECT_EQ(meta->value->contentType, "image/jpeg");
    EXPECT_EQ(meta->value->cacheControl, core::kImageCacheControl);
  }
  // The stamp went out with the message, which is what the next send is measured against.
  EXPECT_TRUE(serverDocument("rateLimits/" + me)->data.contains("feedback"));
}

// The repository alone: its progress, a sender without an address, and a retry of a failed job.
class FeedbackRepositoryTest : public FeedbackScreenTest {};

TEST_F(FeedbackRepositoryTest, WithoutPhotosTheProgressGoesStraightToTheWriteAndNoAddressWritesNoField) {
  const QString me = signInAs("Ada", "ada@example.org");
  // Works on the repository without a form, so the progress values can be seen as they are
  // reported.
  FeedbackRepository repository(*db_, storage_.get());
  QList<double> reported;
  // A fixed id, so the document can be looked up by its path below. The empty text is the missing
  // address, and the last list holds no photos.
  FeedbackMessage none{QStringLiteral("NoPhotosAAAAAAAAAAAA"), me, "Ada", QString(), " Just text ", {}};
  auto plain = capture(repository.send(none, [&](double p) { reported.append(p); }));
  settleUi();
  ASSERT_TRUE(plain->done && !plain->error) << platform::async::describeError(plain->error).toStdString();
  // Photos fill the range up to 0.92. Without any, the first report is already the one for the
  // write, and 1.0 follows when it is done.
  EXPECT_EQ(reported, QList<double>({0.95, 1.0})) << "no photos: straight to the write";
  const auto doc = serverDocument("feedback/NoPhotosAAAAAAAAAAAA");
  ASSERT_TRUE(doc);
  // The key itself is absent. The form of the document without an address is the one the rules
  // test accepts.
  EXPECT_FALSE(doc->data.contains("email")) << "no address, no field";
  EXPECT_EQ(doc->data.value("text"), Value("Just text"));
  EXPECT_TRUE(doc->data.value("photoUrls").toArray().isEmpty());
  EXPECT_TRUE(doc->data.value("photoPaths").toArray().isEmpty());
}

TEST_F(FeedbackRepositoryTest, AFailedPhotoLeavesNoDocumentAndTheRetryWritesTheSameId) {
  const QString me = signInAs("Ada", "ada@example.org");
  test::ProgramWindow window(*this, "/profile", 420);
  window.router()->push("/feedback");
  settleUi();
  type(window, "Two photos");
  devices_.picker->selections = {{photo("p1.png"), photo("p2.png")}};
  ASSERT_TRUE(window.press("feedbackAddPhoto"));
  ASSERT_EQ(screen(window)->photos().size(), 2);
  // The second photo's file is gone by the time the job reads it.
  const QString second = screen(window)->photos().at(1);
  // Keeps the file's content, so the same picture can be put back for the retry.
  const QByteArray bytes = [&] {
    QFile f(second);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
  }();
  // Removed after the form has accepted it and before the send, so the failure happens inside the
  // job and not while picking.
  ASSERT_TRUE(QFile::remove(second));
  QList<double> progress;
  // Listening starts before the send; otherwise the first steps of the progress would be missed.
  // The subscription is held in a variable until the test ends.
  auto jobs = window.container().listen(core::uploadJobsProvider,
                                        [&progress](const QList<core::UploadJob>*, const QList<core::UploadJob>& now) {
                                          // The list may be empty, and first() needs an element.
                                          if (!now.isEmpty()) progress.append(now.first().progress);
                                        });
  ASSERT_TRUE(window.press("feedbackSend"));
  settleUi();
  QList<core::UploadJob> listed = window.container().read(core::uploadJobsProvider);
  ASSERT_EQ(listed.size(), 1);
  EXPECT_EQ(listed.first().phase, core::UploadPhase::failed);
  EXPECT_EQ(listed.first().label, core::l10nOf(window.root.get()).feedbackJobLabel());
  // The document is written after all photos, so a failure among them leaves no message that
  // points to missing files.
  EXPECT_TRUE(messages().isEmpty()) << "the failed job wrote no document";
  ASSERT_FALSE(progress.isEmpty());
  // One of two photos complete: 0.92 x 1 / 2 = 0.46. The bar stays where the job stopped and does
  // not fall back to 0.
  EXPECT_NEAR(progress.last(), 0.46, 1e-9) << "the first photo sent, the second not";

  // The file is back; the retry sends both photos and writes the document under the id drawn once.
  {
    // The block closes the file, so its bytes are on disk before the retry reads them.
    QFile f(second);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  // Retries the listed job by its own id. The form is closed by now, so the job must hold all it
  // needs for a second try.
  window.container().notifier(core::uploadJobsProvider).retry(listed.first().id);
  settleUi();
  const QList<platform::docdb::Document> sent = messages();
  // One document and not two: the first try wrote none, and the second wrote once.
  ASSERT_EQ(sent.size(), 1);
  const QString id = sent.first().id();
  const Array paths = sent.first().data.value("photoPaths").toArray();
  ASSERT_EQ(paths.size(), 2);
  EXPECT_EQ(paths.at(0).toString(), feedbackPhotoPath(me, id, 0)) << "the photo of the first try replaced";
  EXPECT_EQ(paths.at(1).toString(), feedbackPhotoPath(me, id, 1));
  EXPECT_NEAR(progress.last(), 1.0, 1e-9);
  // One message folder: the first try's photo lies under the same id.
  auto folders = capture(storage_->ref("feedback/" + me).listAll());
  settleUi();
  ASSERT_TRUE(folders->done && !folders->error) << platform::async::describeError(folders->error).toStdString();
  // A new id on the retry would have left the first photo alone in a second folder.
  ASSERT_EQ(folders->value->prefixes.size(), 1);
  EXPECT_EQ(folders->value->prefixes.first().name(), id);
}

}  // namespace
}  // namespace dorv::feedback
