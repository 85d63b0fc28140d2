// `dorv-backend admin` against a running server process, on SQLite and on PostgreSQL: it lists the
// accounts, a disabled account's next request is refused (and an enabled one's served again), a
// granted role lets the account do what the role allows and its watch of its role sees it at once,
// a taken role stops that, and an unknown uid is refused with nothing changed.
#include "tests/core/backend/shared_backend_fixture.h"

#include <QProcess>

#include "platform/docdb/error.h"
#include "tests/platform/async/capture.h"

namespace dorv::core::test {
namespace {

using namespace dorv::platform;
using async::test::capture;
using docdb::Value;

struct AdminRun {
  int code = -1;
  QString output;
};

QString codeOf(std::exception_ptr error) {
  try {
    if (error) std::rethrow_exception(error);
  } catch (const docdb::DocdbError& e) {
    return e.codeName();
  } catch (...) {
    return QStringLiteral("other");
  }
  return {};
}

docdb::Map competition(const QString& creator) {
  return {{"name", "Cup"},
          {"location", "Gym"},
          {"photoUrl", Value()},
          {"mapImageUrl", Value()},
          {"linkedWallId", Value()},
          {"creatorId", creator},
          {"creatorName", "Eva"},
          {"createdAt", Value::serverTimestamp()},
          {"scheduledStartAt", Value()},
          {"startedAt", Value()},
          {"finishedAt", Value()},
          {"durationMinutes", 120},
          {"status", "scheduled"},
          {"migratedWallId", Value()},
          {"isHiddenFromWalls", true},
          {"scoringVersion", 2},
          {"showLiveLeaderboard", true},
          {"draft", true}};
}

class AdminCommandTest : public SharedBackendTest {
 protected:
  AdminRun admin(const QStringList& command) {
    QStringList arguments{QStringLiteral("admin"), QStringLiteral("--data"), backendFolder()};
    if (!storeLocation_.isEmpty()) arguments << QStringLiteral("--store") << storeLocation_;
    QProcess process;
    process.start(BackendProcess::programPath(), arguments + command);
    if (!process.waitForFinished(30000)) return {};
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError())};
  }

  template <typename T>
  static bool finished(const std::shared_ptr<async::test::Outcome<T>>& out) {
    return async::test::processEventsUntil([&] { return out->done; });
  }

  QString createCompetition(Client& client, const QString& id) {
    auto write = capture(client.db->doc(QStringLiteral("competitions/") + id).set(competition(client.uid())));
    if (!finished(write)) return QStringLiteral("timeout");
    return codeOf(write->error);
  }

  QString readNotes(Client& client) {
    auto read =
        capture(client.db->doc(QStringLiteral("users/%1/notes/n").arg(client.uid())).get(docdb::Source::Server));
    if (!finished(read)) return QStringLiteral("timeout");
    return codeOf(read->error);
  }
};

TEST_P(AdminCommandTest, ListsDisablesEnablesGrantsAndTakesOnTheRunningServer) {
  auto alice = signUp(QStringLiteral("Alice"));
  auto bob = signUp(QStringLiteral("Bob"));

  const AdminRun list = admin({QStringLiteral("accounts")});
  ASSERT_EQ(list.code, 0) << list.output.toStdString();
  for (const auto* c : {alice.get(), bob.get()}) {
    const QString line =
        list.output.section(QLatin1Char('\n'), 0, -1).split(QLatin1Char('\n')).filter(c->uid()).value(0);
    EXPECT_TRUE(line.contains(QLatin1String("google.com"))) << list.output.toStdString();
    EXPECT_TRUE(line.endsWith(QLatin1String("\tno"))) << list.output.toStdString();
  }
  EXPECT_TRUE(list.output.contains(QLatin1String("\tAlice\talice@example.org\t"))) << list.output.toStdString();

  // An unknown uid: refused, nothing written.
  for (const QStringList& command :
       {QStringList{"disable", "nobody0000000000000"}, QStringList{"grant", "nobody0000000000000", "organizer"},
        QStringList{"take", "nobody0000000000000"}}) {
    const AdminRun refused = admin(command);
    EXPECT_EQ(refused.code, 1) << command.join(' ').toStdString();
    EXPECT_TRUE(refused.output.contains(QLatin1String("nothing changed"))) << refused.output.toStdString();
  }

  // A role, granted while the server runs: Alice's watch of her role sees it, and she may now do
  // what organizers do.
  EXPECT_EQ(createCompetition(*alice, QStringLiteral("c1")), "permission-denied");
  std::vector<QString> roles;
  auto watch = alice->db->doc(QStringLiteral("roles/") + alice->uid())
                   .snapshots()
                   .listen([&](const docdb::DocumentSnapshot& doc) {
                     roles.push_back(doc.exists() ? doc.data().value("role").toString() : QStringLiteral("-"));
                   });
  ASSERT_TRUE(waitFor([&] { return !roles.empty(); }));
  const AdminRun granted = admin({QStringLiteral("grant"), alice->uid(), QStringLiteral("organizer")});
  ASSERT_EQ(granted.code, 0) << granted.output.toStdString();
  EXPECT_TRUE(granted.output.contains(QLatin1String("role organizer (was climber)"))) << granted.output.toStdString();
  EXPECT_TRUE(waitFor([&] { return roles.back() == QLatin1String("organizer"); }));
  EXPECT_EQ(createCompetition(*alice, QStringLiteral("c2")), "");
  const AdminRun again = admin({QStringLiteral("grant"), alice->uid(), QStringLiteral("organizer")});
  EXPECT_TRUE(again.output.contains(QLatin1String("nothing changed"))) << again.output.toStdString();
  const AdminRun wrongRole = admin({QStringLiteral("take"), alice->uid(), QStringLiteral("admin")});
  EXPECT_EQ(wrongRole.code, 1) << wrongRole.output.toStdString();
  const AdminRun taken = admin({QStringLiteral("take"), alice->uid()});
  ASSERT_EQ(taken.code, 0) << taken.output.toStdString();
  EXPECT_TRUE(taken.output.contains(QLatin1String("role organizer taken"))) << taken.output.toStdString();
  EXPECT_TRUE(waitFor([&] { return roles.back() == QLatin1String("-"); }));
  EXPECT_EQ(createCompetition(*alice, QStringLiteral("c3")), "permission-denied");
  watch.cancel();

  // Disabled: Bob's next request is refused; enabled again, it is served.
  ASSERT_EQ(readNotes(*bob), "");
  const AdminRun disabled = admin({QStringLiteral("disable"), bob->uid()});
  ASSERT_EQ(disabled.code, 0) << disabled.output.toStdString();
  EXPECT_TRUE(disabled.output.startsWith(QLatin1String("disabled ") + bob->uid())) << disabled.output.toStdString();
  EXPECT_EQ(readNotes(*bob), "unauthenticated");
  EXPECT_EQ(readNotes(*alice), "") << "only Bob's account";
  EXPECT_TRUE(admin({QStringLiteral("accounts")})
                  .output.contains(bob->uid() + QLatin1String("\tBob\tbob@example.org\tgoogle.com\tyes")));
  const AdminRun enabled = admin({QStringLiteral("enable"), bob->uid()});
  ASSERT_EQ(enabled.code, 0) << enabled.output.toStdString();
  EXPECT_EQ(readNotes(*bob), "");

  // With the server stopped, the command opens the store itself.
  ASSERT_EQ(process_.terminate(), 0);
  const AdminRun offline = admin({QStringLiteral("accounts")});
  EXPECT_EQ(offline.code, 0) << offline.output.toStdString();
  EXPECT_TRUE(offline.output.contains(alice->uid())) << offline.output.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Engines, AdminCommandTest,
                         ::testing::Values(BackendRun{Wire::Network, dorv::test::StoreEngine::Sqlite},
                                           BackendRun{Wire::Network, dorv::test::StoreEngine::Postgres}),
                         backendRunName);

}  // namespace
}  // namespace dorv::core::test
