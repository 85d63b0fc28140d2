// The real program from its bundle, headless, with a signed-in user: the user closes the window
// and the program ends cleanly (its services let go of the backend client before it closes, so the
// presence change at quit reaches no destroyed client).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "dorv/build_settings.h"
#include "dorv/test_paths.h"
#include "platform/async/task.h"
#include "platform/auth/auth_client.h"
#include "platform/backend/accounts/account_service.h"
#include "platform/backend/web/embedded_services.h"
#include "tests/platform/async/capture.h"

namespace {

using namespace dorv;

// A data folder whose embedded backend has an account signed in, as an earlier run leaves it.
QString signIn(const QString& data) {
  platform::backend::web::EmbeddedServices services(
      QDir(data).filePath("backend"),
      {QString::fromLatin1(build::kBackendProjectId), QString::fromLatin1(build::kBackendStorageBucket), {}});
  QDir().mkpath(QDir(data).filePath("auth"));
  platform::auth::AuthClient auth(services.accounts(), QDir(data).filePath("auth/session.json"));
  auto& accounts = services.accounts();
  const auto identity = accounts.createRelayIdentity("Ema", "ema@example.org");
  auto in = platform::async::test::capture(auth.signInWithCredential(platform::auth::GoogleAuthProvider::credential(
      accounts.issueRelayToken(identity.subject, "state-0123456789abcdef"))));
  platform::async::test::processEventsUntil([&] { return in->done; }, 20000);
  return auth.currentUser() ? auth.currentUser()->uid : QString();
}

TEST(SignedInQuit, ClosingTheWindowOfASignedInProgramEndsItCleanly) {
  QTemporaryDir data;
  ASSERT_FALSE(signIn(data.path()).isEmpty());
  {
    QFile prefs(QDir(data.path()).filePath("preferences.json"));
    ASSERT_TRUE(prefs.open(QIODevice::WriteOnly));
    prefs.write(R"({"onboarding_seen": true, "welcome_dismissed": true, "trust_disclaimer_pending": false})");
  }
  // A few runs: the window closes at different points of the signed-in start.
  for (const int closeAfterMs : {0, 300, 1500}) {
    SCOPED_TRACE(closeAfterMs);
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("DORV_DATA_DIR", data.path());
    env.insert("DORV_CLOSE_AFTER_MS", QString::number(closeAfterMs));
    env.remove("DORV_BACKEND_URL");
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(DORV_BUNDLE_DIR "/dorv"), {});
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << process.readAllStandardError().toStdString();
    EXPECT_EQ(process.exitCode(), 0);
  }
}

}  // namespace
