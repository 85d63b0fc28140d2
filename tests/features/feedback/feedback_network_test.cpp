// A message with two photos sent from the form through a gym's shared `dorv-backend` process
// (started by the test on 127.0.0.1 with the program's rules and storage rules) over the client's
// own sockets: the photos land in the sender's folder as JPEG files another climber cannot read,
// and the message is in the server's store once it has stopped.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QImage>
#include <QPlainTextEdit>
#include <QTest>

#include "core/backend/backend_server.h"
#include "core/upload/upload_jobs.h"
#include "core/widgets/interaction.h"
#include "dorv/build_settings.h"
#include "features/auth/accounts_backend.h"
#include "features/feedback/domain/feedback_rules.h"
#include "features/feedback/presentation/feedback_screen.h"
#include "platform/backend/backend_registry.h"
#include "platform/backend/server_store.h"
#include "platform/backend/transport/in_process_server.h"
#include "platform/backend/transport/network_transport.h"
#include "platform/backend/web/embedded_services.h"
#include "platform/docdb/client/database.h"
#include "platform/storage/storage.h"
#include "tests/features/shared_backend/gym_screen_test.h"
#include "tests/features/shared_backend/gym_server.h"
#include "tests/features/shared_backend/program_on.h"
#include "tests/platform/async/capture.h"
#include "tests/support/screen_fixture.h"

namespace dorv::feedback {
namespace {

using platform::async::test::capture;
using platform::docdb::Array;
using platform::docdb::Map;
using platform::docdb::Value;
using test::ProgramOn;
using test::ProgramWindow;

// The feedback messages the server holds, read on its folder with the server stopped.
std::vector<platform::docdb::Document> storedMessages(const QString& folder) {
  namespace backend = platform::backend;
  // Opens the same folder the stopped process used, with the project and bucket names of the build
  // and the program's own storage rules, so the store is read under the settings it was written
  // with.
  backend::web::EmbeddedServices services(
      folder, backend::web::EmbeddedServices::Options{QString::fromLatin1(build::kBackendProjectId),
                                                      QString::fromLatin1(build::kBackendStorageBucket),
                                                      {},
                                                      backend::BackendRegistry::storageRules()});
  // This server runs inside the test. It is destroyed on return, before the services declared
  // above it.
  const std::unique_ptr<backend::InProcessServer> server = core::openBackendServer(folder, services);
  std::vector<platform::docdb::Document> found;
  // The call waits for the work to end, which is why the lambda may fill a local variable by
  // reference. The query runs as the backend's own service, because the rules let no climber read
  // messages.
  server->runAndWait([&found](backend::ServerStore& store) {
    found = store.runQuery(backend::Caller::backendService(), platform::docdb::Query::collection("feedback")).documents;
  });
  return found;
}

// Adds only the picture files to the gym fixture, which brings the server, the sign-in and the
// fake devices.
class FeedbackOverNetworkTest : public test::GymScreenTest {
 protected:
  QString photo(const QString& name, QColor colour) {
    const QString path = testBackend_.filePath(name);
    // Written as PNG on purpose: the JPEG type checked on the server then shows that the pictures
    // were converted on the way.
    QImage image(640, 480, QImage::Format_RGB32);
    image.fill(colour);
    // EXPECT and not ASSERT, because ASSERT may only stand in a function that returns nothing.
    EXPECT_TRUE(image.save(path, "PNG"));
    return path;
  }
};

TEST_F(FeedbackOverNetworkTest, TwoPhotosAndTheMessageReachTheServerAndOnlyTheSenderReadsThePhotos) {
  // Two climbers on the same server with a connection each: one sends, the other serves to check
  // that reading is refused.
  auto adaClient = signedIn(QStringLiteral("Ada"));
  auto benClient = signedIn(QStringLiteral("Ben"));
  const QString ada = adaClient->uid();
  ASSERT_FALSE(ada.isEmpty());
  ASSERT_FALSE(benClient->uid().isEmpty());

  {
    // The block ends the program and its window before the server is examined; the clients are
    // declared outside it, since they are still needed for the checks on the photos.
    ProgramOn program(*adaClient);
    ProgramWindow window(
        "/feedback", 420, [this] { settleUi(); }, deviceOverrides());
    QPlainTextEdit* text = nullptr;
    // Answers come over real sockets, so the test waits for the field to appear instead of
    // settling once. The condition also stores the pointer that the next lines use.
    ASSERT_TRUE(waitUi([&] { return (text = window.find<QPlainTextEdit>("feedbackText")) != nullptr; }))
        << window.router()->location().toStdString();
    text->setFocus();
    QTest::keyClicks(text, "The top-out of the grey slab is loose.");
    // The outer list holds one entry for each opening of the picker, the inner one the files
    // chosen in it.
    devices_.picker->selections = {{photo("slab.png", Qt::darkGray), photo("hold.png", Qt::darkYellow)}};
    ASSERT_TRUE(window.press("feedbackAddPhoto"));
    // The index starts at 0, so this button belongs to the second photo.
    ASSERT_NE(window.find("feedbackRemovePhoto_1"), nullptr) << "both photos picked";
    ASSERT_TRUE(window.press("feedbackSend"));
    EXPECT_EQ(window.first<FeedbackScreen>(), nullptr) << "the form closes while the job sends";

    // Looks the job up afresh on every call and gives nothing while no feedback job is listed, so
    // the wait below does not mistake a missing job for a finished one.
    const auto phase = [&]() -> std::optional<core::UploadPhase> {
      const QList<core::UploadJob> jobs = window.container().read(core::uploadJobsProvider);
      for (const core::UploadJob& job : jobs)
        if (job.kind() == "feedback") return job.phase;
      return std::nullopt;
    };
    // Waits for any end of the job, not just a good one: a failed job stops the wait at once, and
    // the next line reports it.
    ASSERT_TRUE(waitUi([&] { return phase() && *phase() != core::UploadPhase::uploading; }));
    ASSERT_EQ(phase(), core::UploadPhase::done);
  }

  // The photos: JPEG files in Ada's folder that she may read and Ben may not.
  auto folders = capture(adaClient->storage->ref("feedback/" + ada).listAll());
  ASSERT_TRUE(waitUi([&] { return folders->done; }));
  ASSERT_FALSE(folders->error) << platform::async::describeError(folders->error).toStdString();
  // Each message has a folder of its own below the sender's, so one message gives one prefix. Its
  // name is the message's id, which the test learns here and uses from now on.
  ASSERT_EQ(folders->value->prefixes.size(), 1);
  const QString id = folders->value->prefixes.first().name();
  for (int i = 0; i < 2; ++i) {
    const QString path = feedbackPhotoPath(ada, id, i);
    auto own = capture(adaClient->storage->ref(path).getMetadata());
    // The error may be judged only once the call is done; before that an unset error says nothing.
    ASSERT_TRUE(waitUi([&] { return own->done; })) << i;
    ASSERT_FALSE(own->error) << i << ": " << platform::async::describeError(own->error).toStdString();
    EXPECT_EQ(own->value->contentType, "image/jpeg");
    EXPECT_GT(own->value->size, 0);
    // The same path asked for with Ben's connection. Since Ada's request has just succeeded, an
    // error here comes from who is asking and not from a missing file.
    auto others = capture(benClient->storage->ref(path).getMetadata());
    ASSERT_TRUE(waitUi([&] { return others->done; })) << i;
    EXPECT_TRUE(others->error) << i << ": another climber read the sender's photo";
  }

  // The message, as the server keeps it.
  ASSERT_TRUE(server_.stop()) << server_.output().toStdString();
  // Reads the folder only after the process has stopped, so that two servers never hold it at the
  // same time.
  const std::vector<platform::docdb::Document> messages = storedMessages(folder());
  ASSERT_EQ(messages.size(), 1u);
  const Map& d = messages.front().data;
  // The document and the photos' folder share one id, which ties the message to its files.
  EXPECT_EQ(messages.front().path, "feedback/" + id);
  EXPECT_EQ(d.value("uid"), Value(ada));
  EXPECT_EQ(d.value("text"), Value("The top-out of the grey slab is loose."));
  // Only the type is compared, because the server sets the time and the test cannot know it.
  EXPECT_EQ(d.value("createdAt").type(), platform::docdb::ValueType::Timestamp);
  const Array paths = d.value("photoPaths").toArray();
  ASSERT_EQ(paths.size(), 2);
  EXPECT_EQ(paths.at(0).toString(), feedbackPhotoPath(ada, id, 0));
  EXPECT_EQ(paths.at(1).toString(), feedbackPhotoPath(ada, id, 1));
  // The addresses are made by the server, so just their number is checked against the two paths.
  EXPECT_EQ(d.value("photoUrls").toArray().size(), 2);
}

}  // namespace
}  // namespace dorv::feedback
