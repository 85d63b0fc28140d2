/*
 * Exercises AccountService directly: relay identities, sign-in, linking, refresh, disabling,
 * deletion and the signing key. The usual path is createRelayIdentity, then issueRelayToken with
 * an unused state, then signInWithIdp, whose ID and refresh tokens feed the later calls. A fake
 * scheduler moves time, so expiry is reached by advancing it. Refusals are compared by error code
 * through expectCode. The main suite repeats on each storage engine, while the suite with two
 * services on one database runs on PostgreSQL alone.
 */
#include "platform/async/fake_scheduler.h"
#include "platform/backend/accounts/account_service.h"
#include "platform/backend/accounts/jwt.h"
#include "platform/backend/accounts/signing_key.h"

#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "tests/support/store_engines.h"

namespace dorv::platform::backend::accounts {
namespace {

using namespace std::chrono_literals;

using dorv::test::StoreEngine;

// Each case runs on the folder's SQLite file and on a PostgreSQL database (a schema of its own).
class AccountServiceTest : public ::testing::TestWithParam<StoreEngine> {
 protected:
  // Makes the fake scheduler the default before SetUp opens the service, so the service never
  // starts on real time.
  AccountServiceTest() : use_(fake_) {}
  // The store is chosen here and not in the constructor because GTEST_SKIP has to return from a
  // void function, and a skip in SetUp also keeps the test body from running. When it skips, no
  // service is opened.
  void SetUp() override {
    if (GetParam() == StoreEngine::Postgres) {
      QString whyNot;
      cluster_ = dorv::test::PostgresCluster::shared(&whyNot);
      if (!cluster_) GTEST_SKIP() << "no PostgreSQL server: " << whyNot.toStdString();
      // Also fills in the schema name, which the key test needs for its own query. On SQLite the
      // location, the schema and the cluster pointer keep their initial values, and the service
      // works in the folder.
      store_ = cluster_->newStoreLocation(&schema_);
    }
    open();
  }
  bool shared() const { return GetParam() == StoreEngine::Postgres; }
  // Each call gives an independent service on the same folder and store. That is how the tests
  // imitate a restart and a second server process.
  std::unique_ptr<AccountService> openService() const {
    return std::make_unique<AccountService>(dir_.path(), AccountService::Options{"dorv-test", {}, store_});
  }
  void open() { service_ = openService(); }

  // Creates a new identity on each call. A test that needs the same person again takes the
  // identity from relayIdentities and issues another token for its subject.
  QString relayToken(const QString& name, const QString& email, const QString& state = {}) {
    const auto identity = service_->createRelayIdentity(name, email);
    return service_->issueRelayToken(identity.subject, state.isEmpty() ? nextState() : state);
  }
  // The number makes each state unique within a test (state-1-..., state-2-...), which matters
  // because a state that already gave a token is refused.
  QString nextState() { return QStringLiteral("state-%1-abcdefghijklmnop").arg(++states_); }

  async::FakeScheduler fake_;
  async::ScopedDefaultScheduler use_;
  QTemporaryDir dir_;
  dorv::test::PostgresCluster* cluster_ = nullptr;
  QString store_;
  QString schema_;
  // Declared after the scheduler and the folder, so it is destroyed before them.
  std::unique_ptr<AccountService> service_;
  int states_ = 0;
};

// Returning without an exception counts as a failure. An exception of another type is not caught
// here and fails the test through the framework.
void expectCode(const std::function<void()>& f, const char* code) {
  try {
    f();
    ADD_FAILURE() << "expected " << code;
  } catch (const AccountError& e) {
    EXPECT_EQ(e.code(), QLatin1String(code)) << e.what();
  }
}

TEST_P(AccountServiceTest, RelaySignInCreatesAnAccountWithUnverifiedEmail) {
  const auto result = service_->signInWithIdp(kGoogleProviderId, relayToken("Climber One", "climber.one@example.org"));
  EXPECT_TRUE(result.isNewUser);
  EXPECT_EQ(result.account.uid.size(), 20);
  EXPECT_FALSE(result.account.uid.contains('_'));
  EXPECT_EQ(result.account.email, "climber.one@example.org");
  EXPECT_FALSE(result.account.emailVerified);
  EXPECT_EQ(result.account.displayName, "Climber One");
  ASSERT_EQ(result.account.providers.size(), 1);
  EXPECT_EQ(result.account.providers[0].providerId, kGoogleProviderId);
  EXPECT_EQ(service_->verifyIdToken(result.tokens.idToken).uid, result.account.uid);

  // The same identity signs in to the same account again.
  const auto identity = service_->relayIdentities().first();
  // The first token was used up by the first sign-in, so the same subject needs a new one under a
  // new state.
  const auto again =
      service_->signInWithIdp(kGoogleProviderId, service_->issueRelayToken(identity.subject, nextState()));
  EXPECT_FALSE(again.isNewUser);
  EXPECT_EQ(again.account.uid, result.account.uid);
}

TEST_P(AccountServiceTest, ForgedTamperedExpiredAndReplayedTokensAreRefused) {
  const QString good = relayToken("A", "a@example.org");
  // Signed by another key with the same claims.
  const auto claims = decodeVerifiedJwt(good, service_->signingKey());
  // The forged tokens below are built from these claims, so the test stops here if the good token
  // cannot be decoded.
  ASSERT_TRUE(claims);
  const SigningKey other = SigningKey::generate();
  // Has the very claims of the good token, so the signature is the one thing that can give it
  // away.
  const QString forged = encodeJwt(*claims, other);
  // The payload changed after signing.
  QStringList parts = good.split('.');
  // A JWT is header.payload.signature. Just the middle part is replaced, in the unpadded base64url
  // form JWTs use, and the old signature stays, so it no longer fits the content.
  QJsonObject changed = *claims;
  changed.insert("sub", "someone-else");
  parts[1] = QString::fromLatin1(QJsonDocument(changed)
                                     .toJson(QJsonDocument::Compact)
                                     .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
  const QString tampered = parts.join('.');
  // "alg": "none" with no signature.
  const QString unsigned_ =
      QString::fromLatin1(QByteArray(R"({"alg":"none","typ":"JWT"})")
                              .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)) +
      '.' + good.split('.')[1] + '.';
  // Signed with the service's own key, so the signature holds and the audience has to be the
  // reason for refusal. The different jti rules out a mix-up with the good token.
  QJsonObject wrongAudience = *claims;
  wrongAudience.insert("aud", "another-project.relay");
  wrongAudience.insert("jti", "x1");
  const QString audience = encodeJwt(wrongAudience, service_->signingKey());

  struct Case {
    const char* name;
    QString token;
  } cases[] = {{"forged", forged},     {"tampered", tampered},     {"alg none", unsigned_},
               {"audience", audience}, {"garbage", "not.a.token"}, {"empty", ""}};
  // Each case must end in the same code, so a caller cannot tell which check failed. Several of
  // them carry the good token's claims, and the good token still has to work afterwards: a refused
  // token must not mark them as used.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expectCode([&] { service_->signInWithIdp(kGoogleProviderId, c.token); }, "invalid-credential");
  }

  // The good token works once; its replay is refused.
  EXPECT_NO_THROW(service_->signInWithIdp(kGoogleProviderId, good));
  expectCode([&] { service_->signInWithIdp(kGoogleProviderId, good); }, "invalid-credential");

  // An ID token is not an identity token, and an identity token is not an ID token.
  const auto signedIn = service_->signInWithIdp(kGoogleProviderId, relayToken("B", "b@example.org"));
  expectCode([&] { service_->signInWithIdp(kGoogleProviderId, signedIn.tokens.idToken); }, "invalid-credential");
  // The code depends on the call, not on the token: checking an ID token reports
  // invalid-user-token, signing in reports invalid-credential.
  expectCode([&] { service_->verifyIdToken(relayToken("C", "c@example.org")); }, "invalid-user-token");

  // Expiry: an identity token after 10 minutes, an ID token after an hour.
  const QString late = relayToken("D", "d@example.org");
  // Advances by exactly the lifetime, so a token is already refused at the moment its lifetime is
  // reached, not just after it.
  fake_.advance(std::chrono::seconds(AccountService::kRelayTokenLifetimeS));
  expectCode([&] { service_->signInWithIdp(kGoogleProviderId, late); }, "invalid-credential");
  // Adds to the step above. The ID token was issued before both, so it is now older than its
  // lifetime by the length of the first step.
  fake_.advance(std::chrono::seconds(AccountService::kIdTokenLifetimeS));
  expectCode([&] { service_->lookup(signedIn.tokens.idToken); }, "user-token-expired");
  // The refresh token still gives a new ID token.
  const TokenPair refreshed = service_->refresh(signedIn.tokens.refreshToken);
  EXPECT_EQ(service_->lookup(refreshed.idToken).uid, signedIn.account.uid);
}

TEST_P(AccountServiceTest, EachRelayStateGetsOneToken) {
  const auto identity = service_->createRelayIdentity("A", "a@example.org");
  const QString state = nextState();
  // The token is never used, and still the second request fails: a state is spent when its token
  // is issued, not when someone signs in with it.
  EXPECT_NO_THROW(service_->issueRelayToken(identity.subject, state));
  expectCode([&] { service_->issueRelayToken(identity.subject, state); }, "invalid-argument");
}

TEST_P(AccountServiceTest, LinkingAndAccountConflicts) {
  // An account made elsewhere with Apple and the same e-mail.
  const Account apple = service_->importAccount("shared@example.org", "Apple User",
                                                {kAppleProviderId, "apple-sub", "shared@example.org", "", ""});
  // Written out instead of using expectCode because the e-mail in the error is checked too.
  try {
    service_->signInWithIdp(kGoogleProviderId, relayToken("G", "shared@example.org"));
    ADD_FAILURE() << "expected account-exists";
  } catch (const AccountError& e) {
    EXPECT_EQ(e.code(), "account-exists-with-different-credential");
    EXPECT_EQ(e.email(), "shared@example.org");
  }

  const auto one = service_->signInWithIdp(kGoogleProviderId, relayToken("One", "one@example.org"));
  const auto two = service_->signInWithIdp(kGoogleProviderId, relayToken("Two", "two@example.org"));
  // Two's Google identity already has an account.
  const auto twoIdentity = service_->relayIdentities().last();
  // The lines below rely on the newest identity coming last in the list, so the test stops if that
  // does not hold.
  ASSERT_EQ(twoIdentity.name, "Two");
  // Two codes are told apart here. An identity that belongs to another account gives
  // credential-already-in-use. The new identity "Spare" belongs to nobody, so its refusal can come
  // just from the Google provider that One already has.
  expectCode(
      [&] {
        service_->linkWithIdp(one.tokens.idToken, kGoogleProviderId,
                              service_->issueRelayToken(twoIdentity.subject, nextState()));
      },
      "credential-already-in-use");
  // One already has a Google identity.
  expectCode(
      [&] { service_->linkWithIdp(one.tokens.idToken, kGoogleProviderId, relayToken("Spare", "spare@example.org")); },
      "provider-already-linked");

  // Removing the last provider does not end the session: the same ID token is accepted by the
  // calls that follow.
  const auto unlinked = service_->unlinkProvider(one.tokens.idToken, kGoogleProviderId);
  EXPECT_TRUE(unlinked.providers.isEmpty());
  expectCode([&] { service_->unlinkProvider(one.tokens.idToken, kGoogleProviderId); }, "no-such-provider");
  const auto linked =
      service_->linkWithIdp(one.tokens.idToken, kGoogleProviderId, relayToken("One again", "one2@example.org"));
  // The new identity has another e-mail address, yet it joins the existing account: the uid stays
  // and there is again one provider.
  EXPECT_EQ(linked.account.providers.size(), 1);
  EXPECT_EQ(linked.account.uid, one.account.uid);
  EXPECT_EQ(apple.providers.first().providerId, kAppleProviderId);
  (void)two;
}

TEST_P(AccountServiceTest, DeletionNeedsARecentLoginAndEndsTheSession) {
  const auto r = service_->signInWithIdp(kGoogleProviderId, relayToken("A", "a@example.org"));
  // One second past the window in which a sign-in counts as recent.
  fake_.advance(std::chrono::seconds(AccountService::kRecentLoginS + 1));
  expectCode([&] { service_->deleteAccount(r.tokens.idToken); }, "requires-recent-login");
  // A refresh is not a new sign-in.
  const TokenPair refreshed = service_->refresh(r.tokens.refreshToken);
  // The time of the sign-in has to carry over into refreshed tokens. Otherwise a stolen or old
  // session could renew its right to delete the account by refreshing.
  expectCode([&] { service_->deleteAccount(refreshed.idToken); }, "requires-recent-login");

  const auto identity = service_->relayIdentities().first();
  // Needs a valid ID token of the account and a new token for the same identity. The tokens it
  // returns count as a recent sign-in, which deletion then accepts.
  const auto again = service_->reauthenticateWithIdp(refreshed.idToken, kGoogleProviderId,
                                                     service_->issueRelayToken(identity.subject, nextState()));
  EXPECT_NO_THROW(service_->deleteAccount(again.tokens.idToken));
  // Both the old refresh token and the ID token issued a moment ago report user-not-found, so the
  // account is looked up even when the token itself is still in date.
  expectCode([&] { service_->refresh(r.tokens.refreshToken); }, "user-not-found");
  expectCode([&] { service_->lookup(again.tokens.idToken); }, "user-not-found");
}

TEST_P(AccountServiceTest, DisabledAccountsCannotSignInOrRefresh) {
  const auto r = service_->signInWithIdp(kGoogleProviderId, relayToken("A", "a@example.org"));
  service_->setDisabled(r.account.uid, true);
  // The sign-in has to be for the disabled account, so its own identity is used again with a new
  // token.
  const auto identity = service_->relayIdentities().first();
  expectCode(
      [&] { service_->signInWithIdp(kGoogleProviderId, service_->issueRelayToken(identity.subject, nextState())); },
      "user-disabled");
  // This refresh token was issued before the account was disabled, so the account's state is
  // checked at each refresh.
  expectCode([&] { service_->refresh(r.tokens.refreshToken); }, "user-disabled");
}

// A token that is still within its lifetime loses its access as soon as its account is disabled or
// deleted, also after the account's standing was remembered by earlier requests.
TEST_P(AccountServiceTest, AccountTokensLoseAccessAtOnceWhenTheAccountIsDisabledOrDeleted) {
  const auto r = service_->signInWithIdp(kGoogleProviderId, relayToken("A", "a@example.org"));
  const QString token = r.tokens.idToken;
  EXPECT_EQ(service_->verifyAccountToken(token).uid, r.account.uid);
  // The repeated call makes sure the standing has been remembered before it changes, so a stale
  // answer would show in the next check.
  EXPECT_EQ(service_->verifyAccountToken(token).uid, r.account.uid) << "remembered";
  service_->setDisabled(r.account.uid, true);
  expectCode([&] { service_->verifyAccountToken(token); }, "user-disabled");
  // verifyIdToken does not look at the account's standing. Code that must shut out disabled users
  // needs verifyAccountToken.
  EXPECT_EQ(service_->verifyIdToken(token).uid, r.account.uid) << "the signature alone still holds";
  service_->setDisabled(r.account.uid, false);
  // The same token works again, so disabling suspends access and does not spoil the tokens already
  // issued.
  EXPECT_EQ(service_->verifyAccountToken(token).uid, r.account.uid) << "enabled again";
  service_->deleteAccount(token);
  expectCode([&] { service_->verifyAccountToken(token); }, "user-not-found");
}

// The signature of a token is checked once, however often the token comes back; its lifetime is
// checked every time, and a copy with another signature is checked on its own.
TEST_P(AccountServiceTest, ATokenSeenBeforeIsNotCheckedWithTheKeyAgain) {
  const auto r = service_->signInWithIdp(kGoogleProviderId, relayToken("A", "a@example.org"));
  const QString token = r.tokens.idToken;
  // Verified once before the count is read, so the signature is already known and the 30 calls
  // below have no reason to add to it.
  EXPECT_EQ(service_->verifyAccountToken(token).uid, r.account.uid);
  const int checks = service_->signatureChecks();
  for (int i = 0; i < 30; ++i) EXPECT_EQ(service_->verifyAccountToken(token).uid, r.account.uid);
  EXPECT_EQ(service_->signatureChecks(), checks);
  QString forged = token;
  // The last character of unpadded base64 can hold bits that are not part of the data, so swapping
  // A and B there might leave the signature the same. The one before it carries data in all its
  // bits.
  const qsizetype last = forged.size() - 2;
  // Picks B if the character is A and A otherwise, so the copy differs from the original whatever
  // was there.
  forged[last] = forged[last] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
  // Tried twice on purpose: each attempt must cost a check of its own, which gives the two extra
  // checks expected below.
  for (int i = 0; i < 2; ++i) expectCode([&] { service_->verifyIdToken(forged); }, "invalid-user-token");
  EXPECT_EQ(service_->signatureChecks(), checks + 2) << "a refused signature is never taken as checked";
  // The signature is still remembered here, but the token has reached its lifetime and must be
  // refused all the same.
  fake_.advance(std::chrono::seconds(AccountService::kIdTokenLifetimeS));
  expectCode([&] { service_->verifyAccountToken(token); }, "user-token-expired");
}

TEST_P(AccountServiceTest, KeyIsPrivateAndSurvivesARestart) {
  const QString keyFile = dir_.filePath("signing_key.pem");
  // Reads through the cluster pointer, which is null on SQLite, so it may be called just where
  // shared() is true. The answer is a list of texts, hence "0" and "1".
  auto storedKeys = [&] {
    return cluster_->queryText(QStringLiteral("SELECT count(*) FROM %1.signing_key").arg(schema_));
  };
  EXPECT_FALSE(QFile::exists(keyFile)) << "the key is made when a token is first signed, not at start-up";
  // The table can already be queried after opening, but it holds no key yet.
  if (shared()) {
    EXPECT_EQ(storedKeys(), QStringList{"0"});
  }
  const auto r = service_->signInWithIdp(kGoogleProviderId, relayToken("A", "a@example.org"));
  if (shared()) {
    EXPECT_FALSE(QFile::exists(keyFile)) << "kept in the database alone";
    EXPECT_EQ(storedKeys(), QStringList{"1"});
  } else {
    ASSERT_TRUE(QFile::exists(keyFile));
    // Masks out everything except the rights of group and others. An empty result means that
    // neither may read or write the key.
    EXPECT_EQ(
        QFile(keyFile).permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
        QFileDevice::Permissions());
  }
  // The first service is released before the second opens, since a SQLite file belongs to one
  // service at a time.
  service_.reset();
  open();
  // Passes just if both the key and the account were stored: the signature needs the one and the
  // lookup needs the other.
  EXPECT_EQ(service_->lookup(r.tokens.idToken).uid, r.account.uid);
}

// Two services on one database, as two server processes: either verifies what the other signed
// with the one key both use, and a change made through one is seen by the other at once.
class SharedAccountServiceTest : public AccountServiceTest {};

TEST_P(SharedAccountServiceTest, TwoServicesOnOneDatabaseShareAccountsTheKeyAndRevocations) {
  const std::unique_ptr<AccountService> other = openService();
  const auto r = service_->signInWithIdp(kGoogleProviderId, relayToken("A", "a@example.org"));
  // The other service was opened before any key existed. It has to pick up the key made during
  // this sign-in instead of making a second one, or neither could verify the other's tokens.
  EXPECT_EQ(other->signingKey().keyId(), service_->signingKey().keyId());
  EXPECT_EQ(other->verifyAccountToken(r.tokens.idToken).uid, r.account.uid);
  // A refresh gives a new ID token but keeps the refresh token, so a client may go on using the
  // one it has stored.
  EXPECT_EQ(other->refresh(r.tokens.refreshToken).refreshToken, r.tokens.refreshToken);
  // A relay token issued by one signs in once, through whichever service.
  const QString once = relayToken("B", "b@example.org");
  const auto b = other->signInWithIdp(kGoogleProviderId, once);
  // The use of the token was recorded by the other service, so that record has to live in the
  // shared database and not in one process.
  expectCode([&] { service_->signInWithIdp(kGoogleProviderId, once); }, "invalid-credential");
  EXPECT_EQ(service_->lookup(b.tokens.idToken).displayName, "B");

  other->setDisabled(r.account.uid, true);
  // Disabled through the other service, refused by this one: the standing cannot come from what
  // one process knows about its own changes.
  expectCode([&] { service_->verifyAccountToken(r.tokens.idToken); }, "user-disabled");
  other->setDisabled(r.account.uid, false);
  EXPECT_EQ(service_->verifyAccountToken(r.tokens.idToken).uid, r.account.uid);
  // This service has just verified the account as enabled, so the check below fails if it trusts a
  // remembered standing after a deletion made elsewhere.
  other->deleteAccount(r.tokens.idToken);
  expectCode([&] { service_->verifyAccountToken(r.tokens.idToken); }, "user-not-found");
}

TEST_P(AccountServiceTest, RelayIdentityInputIsValidated) {
  // Each case spoils one field and keeps the other valid, so the refusal has to come from the
  // problem named. A name of blanks counts as empty.
  struct Case {
    const char* name;
    QString displayName;
    QString email;
  } cases[] = {{"empty name", "  ", "a@example.org"},
               {"long name", QString(101, 'x'), "a@example.org"},
               {"control character", "a\u0007b", "a@example.org"},
               {"no at sign", "A", "example.org"},
               {"blank in e-mail", "A", "a b@example.org"},
               {"markup in e-mail", "A", "<a>@example.org"},
               {"no domain dot", "A", "a@localhost"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expectCode([&] { service_->createRelayIdentity(c.displayName, c.email); }, "invalid-argument");
  }
  // Validation has to come before storing: none of the refused inputs may leave an identity
  // behind.
  EXPECT_TRUE(service_->relayIdentities().isEmpty());
}

// Runs the main suite once per engine. The derived suite is a separate one to the framework, so it
// needs the instantiation below and can have its own choice of engines.
INSTANTIATE_TEST_SUITE_P(Engines, AccountServiceTest, dorv::test::kStoreEngines, dorv::test::storeEngineName);
// A SQLite file belongs to one service.
INSTANTIATE_TEST_SUITE_P(SharedDatabase, SharedAccountServiceTest, ::testing::Values(StoreEngine::Postgres),
                         dorv::test::storeEngineName);

}  // namespace
}  // namespace dorv::platform::backend::accounts
