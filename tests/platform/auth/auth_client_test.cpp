/*
 * Runs an AuthClient against a real AccountService in a temporary folder, with time moved by a
 * fake scheduler. The tests sign in with tokens issued by that same service, then follow the user
 * through refresh, restart, profile edits, linking and deletion, and check the codes of the errors
 * a caller receives. Tasks are expected to finish within the call, so the fixture's helpers read
 * their outcome without an event loop. The service is also used directly, to prepare accounts and
 * to check the client's tokens independently.
 */
#include "platform/async/fake_scheduler.h"
#include "platform/auth/auth_client.h"
#include "platform/backend/accounts/account_service.h"
#include "tests/platform/async/capture.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace dorv::platform::auth {
namespace {

using async::test::capture;
namespace accounts = backend::accounts;

class AuthClientTest : public ::testing::Test {
 protected:
  AuthClientTest()
      : use_(fake_),
        service_(dir_.filePath("backend"), accounts::AccountService::Options{"dorv-test", {}}),
        client_(std::make_unique<AuthClient>(service_, sessionFile())) {}
  // The auth subfolder is not created by the fixture, so saving the session also depends on that
  // folder being made on the way.
  QString sessionFile() const { return dir_.filePath("auth/session.json"); }
  // Each call uses a new state, as the service issues one token per state: the first is
  // state-1-0123456789abcdef, the next state-2-0123456789abcdef.
  AuthCredential googleCredential(const QString& name, const QString& email) {
    const auto identity = service_.createRelayIdentity(name, email);
    return GoogleAuthProvider::credential(
        service_.issueRelayToken(identity.subject, QString("state-%1-0123456789abcdef").arg(++n_)), "");
  }
  // Suits tasks that finish at once: a pending one is recorded as a failure. A stored error is
  // thrown again, so an unexpected refusal ends the test instead of being read as a value.
  template <typename T>
  T await(async::Task<T>&& task) {
    auto out = capture(std::move(task));
    EXPECT_TRUE(out->done);
    if (out->error) std::rethrow_exception(out->error);
    if constexpr (!std::is_void_v<T>) return *out->value;
  }
  // Gives "none" when the task holds no error. An exception that is not an AuthException passes
  // through to the test.
  QString errorCode(async::Task<UserCredential>&& task) {
    auto out = capture(std::move(task));
    try {
      if (out->error) std::rethrow_exception(out->error);
    } catch (const AuthException& e) {
      return e.code();
    }
    return "none";
  }

  // Members are built in this order and destroyed in reverse: the fake scheduler is in place
  // before the service and client start, and the client goes before the service and the folder it
  // was built on.
  async::FakeScheduler fake_;
  async::ScopedDefaultScheduler use_;
  QTemporaryDir dir_;
  accounts::AccountService service_;
  std::unique_ptr<AuthClient> client_;
  int n_ = 0;
};

TEST_F(AuthClientTest, SignInStreamsAndSessionAcrossRestarts) {
  std::vector<std::optional<User>> changes, states;
  auto s1 = client_->userChanges().listen([&](const std::optional<User>& u) { changes.push_back(u); });
  auto s2 = client_->authStateChanges().listen([&](const std::optional<User>& u) { states.push_back(u); });
  ASSERT_EQ(changes.size(), 1u);  // the current user (none) first
  EXPECT_FALSE(changes[0]);

  const UserCredential c = await(client_->signInWithCredential(googleCredential("Climber One", "one@example.org")));
  ASSERT_TRUE(c.user);
  EXPECT_TRUE(c.isNewUser);
  EXPECT_EQ(c.user->displayName, "Climber One");
  EXPECT_FALSE(c.user->emailVerified);
  ASSERT_EQ(c.user->providerData.size(), 1);
  EXPECT_EQ(c.user->providerData[0].providerId, kGoogleProviderId);
  EXPECT_TRUE(c.user->metadata.creationTime);
  ASSERT_EQ(states.size(), 2u);
  EXPECT_EQ(states[1]->uid, c.user->uid);

  // A token refresh is a user change but not a sign-in state change.
  const auto before = changes.size();
  // Passing true forces a refresh although the token has just been issued.
  const auto token = await(client_->getIdToken(true));
  ASSERT_TRUE(token);
  EXPECT_EQ(service_.verifyIdToken(*token).uid, c.user->uid);
  EXPECT_EQ(changes.size(), before + 1);
  EXPECT_EQ(states.size(), 2u);

  // The session file is private and holds the session for the next start.
  EXPECT_EQ(QFile(sessionFile()).permissions() &
                (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
            QFileDevice::Permissions());
  // The old client is destroyed first, so the new one can know the user from the session file
  // alone.
  client_.reset();
  client_ = std::make_unique<AuthClient>(service_, sessionFile());
  ASSERT_TRUE(client_->currentUser());
  EXPECT_EQ(client_->currentUser()->uid, c.user->uid);

  // After an hour the stored ID token is refreshed before it is handed out.
  fake_.advance(std::chrono::hours(1));
  const auto later = await(client_->getIdToken());
  ASSERT_TRUE(later);
  // The service refuses an ID token that has reached its lifetime, so passing here shows that a
  // new one was handed out.
  EXPECT_EQ(service_.verifyIdToken(*later).uid, c.user->uid);

  await(client_->signOut());
  EXPECT_FALSE(client_->currentUser());
  EXPECT_FALSE(QFile::exists(sessionFile()));
  // Without a user the task finishes with an empty result, not with an error.
  EXPECT_FALSE(await(client_->getIdToken()));
}

TEST_F(AuthClientTest, ProfileUpdatesReloadAndLinking) {
  await(client_->signInWithCredential(googleCredential("A", "a@example.org")));
  std::vector<std::optional<User>> changes;
  auto sub = client_->userChanges().listen([&](const std::optional<User>& u) { changes.push_back(u); });
  await(client_->updateDisplayName(QString("New Name")));
  await(client_->updatePhotoUrl(QString("http://127.0.0.1:1/v0/b/x/o/a?alt=media&token=t")));
  EXPECT_EQ(client_->currentUser()->displayName, "New Name");
  EXPECT_TRUE(client_->currentUser()->photoUrl);
  await(client_->updateDisplayName(std::nullopt));
  EXPECT_FALSE(client_->currentUser()->displayName);
  // One event for the current user on listening, then one for each of the three updates: name set,
  // photo set, name cleared.
  EXPECT_EQ(changes.size(), 4u);

  // B is a new identity, so the refusal comes from the Google provider the account already has,
  // not from a clash with another account.
  EXPECT_EQ(errorCode(client_->linkWithCredential(googleCredential("B", "b@example.org"))), "provider-already-linked");
  // Removing the last provider leaves the account signed in without any, which is what lets the
  // next call link C.
  const User unlinked = await(client_->unlink(kGoogleProviderId));
  EXPECT_TRUE(unlinked.providerData.isEmpty());
  await(client_->linkWithCredential(googleCredential("C", "c@example.org")));
  EXPECT_EQ(client_->currentUser()->providerData.size(), 1);
}

TEST_F(AuthClientTest, ErrorsCarryTheirCodes) {
  // An e-mail that already has an Apple account: the error names it and carries the credential.
  service_.importAccount("shared@example.org", "S",
                         {accounts::kAppleProviderId, "apple-1", "shared@example.org", "", ""});
  // Kept in a variable so that it can be compared with the credential the error carries, which a
  // caller needs for linking later.
  const AuthCredential google = googleCredential("G", "shared@example.org");
  auto out = capture(client_->signInWithCredential(google));
  try {
    std::rethrow_exception(out->error);
  } catch (const AuthException& e) {
    EXPECT_EQ(e.code(), "account-exists-with-different-credential");
    EXPECT_EQ(e.email(), "shared@example.org");
    EXPECT_EQ(e.credential(), google);
  }

  EXPECT_EQ(errorCode(client_->signInWithProvider({kAppleProviderId, {"email", "name"}})),
            "operation-not-supported-in-this-environment");
  EXPECT_EQ(errorCode(client_->signInWithCredential(GoogleAuthProvider::credential("forged"))), "invalid-credential");

  const AuthCredential once = googleCredential("R", "r@example.org");
  await(client_->signInWithCredential(once));
  EXPECT_EQ(errorCode(client_->signInWithCredential(once)), "invalid-credential");  // replayed

  client_->setNetworkAvailable(false);
  EXPECT_EQ(errorCode(client_->signInWithCredential(googleCredential("N", "n@example.org"))), "network-request-failed");
  client_->setNetworkAvailable(true);

  // A disabled account is signed out at its next refresh.
  service_.setDisabled(client_->currentUser()->uid, true);
  // R is still signed in here, as the refused attempts above did not replace the current user. The
  // refresh is forced because the ID token is still fresh and would not need renewing.
  auto refresh = capture(client_->getIdToken(true));
  EXPECT_TRUE(refresh->failedWith<AuthException>());
  EXPECT_FALSE(client_->currentUser());
}

TEST_F(AuthClientTest, DeletingNeedsARecentSignIn) {
  const AuthCredential first = googleCredential("D", "d@example.org");
  await(client_->signInWithCredential(first));
  // Long enough for the sign-in to stop counting as recent, but well within the hour of the ID
  // token, so the refusal is about the age of the sign-in and not about an expired token.
  fake_.advance(std::chrono::minutes(10));
  auto del = capture(client_->deleteUser());
  ASSERT_TRUE(del->failedWith<AuthException>());
  try {
    std::rethrow_exception(del->error);
  } catch (const AuthException& e) {
    EXPECT_EQ(e.code(), "requires-recent-login");
  }
  // The one identity in this test is the signed-in user's own. It needs a second token under a new
  // state, because the first was used up by the sign-in.
  const auto subject = service_.relayIdentities().first().subject;
  await(client_->reauthenticateWithCredential(
      GoogleAuthProvider::credential(service_.issueRelayToken(subject, "state-re-0123456789abcdef"))));
  await(client_->deleteUser());
  EXPECT_FALSE(client_->currentUser());
  EXPECT_EQ(service_.accountByUid(QString()), std::nullopt);
}

}  // namespace
}  // namespace dorv::platform::auth
