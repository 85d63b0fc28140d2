// Sign-in with an OpenID Connect provider's ID tokens, as the account service takes them: tokens
// signed here with the test's own RSA and P-256 keys (the provider's key set holds their public
// halves), each refusal a row of one table, and what a good token makes of the account.
#include "platform/async/fake_scheduler.h"
#include "platform/backend/accounts/account_service.h"
#include "platform/backend/accounts/crypto_library.h"
#include "platform/backend/accounts/oidc_token.h"
#include "platform/backend/web/oidc_relay.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QMessageAuthenticationCode>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "tests/platform/async/capture.h"
#include "tests/platform/device/test_http_server.h"
#include "tests/support/store_engines.h"

namespace dorv::platform::backend::accounts {
namespace {

using dorv::test::StoreEngine;

// JWS and JWK both want the URL alphabet without '=' padding, so token parts and key numbers alike
// are encoded with these options; default Base64 would not parse on the other side.
constexpr auto kBase64 = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;
const QString kIssuer = QStringLiteral("https://id.example.org");
const QString kClient = QStringLiteral("dorv-gym");

QByteArray b64(const QByteArray& bytes) { return bytes.toBase64(kBase64); }
// The encoded text is what gets signed, so the order and spacing of the JSON do not matter as long
// as the same encoded bytes are put in the token.
QByteArray b64(const QJsonObject& object) { return b64(QJsonDocument(object).toJson(QJsonDocument::Compact)); }

// A key pair of a made-up provider.
class TestKey {
 public:
  // Only "EC" selects P-256; another type name gives RSA. The key is generated afresh in every
  // run, so no key material is stored with the test. The bit count is cast to size_t because
  // EVP_PKEY_Q_keygen is variadic and reads exactly that type for RSA; a plain int would be
  // undefined behaviour.
  TestKey(const char* type, QString kid) : kid_(std::move(kid)), ec_(QByteArray(type) == "EC") {
    const CryptoLibrary& c = CryptoLibrary::get();
    key_ = ec_ ? c.EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256")
               : c.EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", size_t(2048));
  }
  ~TestKey() { CryptoLibrary::get().EVP_PKEY_free(key_); }
  // The destructor frees the key through a raw pointer, so a copy would free it a second time.
  TestKey(const TestKey&) = delete;
  TestKey& operator=(const TestKey&) = delete;

  QString alg() const { return ec_ ? QStringLiteral("ES256") : QStringLiteral("RS256"); }
  const QString& kid() const { return kid_; }

  // The public half as a JWK of the provider's set, under `kid`.
  QJsonObject jwk(const QString& kid) const {
    // Takes the id as a parameter instead of using kid_ directly, so a key can be published under
    // an id other than its own; the overload without arguments uses kid_.
    const CryptoLibrary& c = CryptoLibrary::get();
    if (ec_) {
      // An uncompressed P-256 point is one format byte followed by 32 bytes of x and 32 bytes of
      // y, 65 in all. That is why x is cut from offset 1 and y from offset 33.
      QByteArray pub(65, '\0');
      size_t size = 0;
      c.EVP_PKEY_get_octet_string_param(key_, "pub", reinterpret_cast<unsigned char*>(pub.data()), 65, &size);
      return {{"kty", "EC"},
              {"crv", "P-256"},
              {"kid", kid},
              {"use", "sig"},
              {"alg", "ES256"},
              {"x", QString::fromLatin1(b64(pub.mid(1, 32)))},
              {"y", QString::fromLatin1(b64(pub.mid(33, 32)))}};
    }
    // Exports one RSA number as big-endian bytes without leading zeros, as JWK wants it. Bits are
    // rounded up to bytes: a 2048-bit modulus gives (2048 + 7) / 8 = 256 bytes, and the exponent
    // 65537, with its 17 bits, gives 3. The BIGNUM is allocated by the call because bn starts as
    // null, so it has to be freed here.
    const auto number = [&](const char* name) {
      BIGNUM* bn = nullptr;
      c.EVP_PKEY_get_bn_param(key_, name, &bn);
      QByteArray bytes((c.BN_num_bits(bn) + 7) / 8, '\0');
      c.BN_bn2bin(bn, reinterpret_cast<unsigned char*>(bytes.data()));
      c.BN_free(bn);
      return QString::fromLatin1(b64(bytes));
    };
    return {{"kty", "RSA"}, {"kid", kid}, {"use", "sig"}, {"alg", "RS256"}, {"n", number("n")}, {"e", number("e")}};
  }
  QJsonObject jwk() const { return jwk(kid_); }

  // Signs with SHA-256 and returns the signature in the form a JWS carries. RSA output is used as
  // it comes; an ECDSA signature comes out of OpenSSL in DER and is unpacked into its two numbers
  // first.
  QByteArray sign(const QByteArray& input) const {
    const CryptoLibrary& c = CryptoLibrary::get();
    EVP_MD_CTX* ctx = c.EVP_MD_CTX_new();
    size_t size = 0;
    c.EVP_DigestSignInit(ctx, nullptr, c.EVP_sha256(), nullptr, key_);
    // With a null output buffer the call only reports how large the signature may become; the
    // second call does the signing.
    c.EVP_DigestSign(ctx, nullptr, &size, reinterpret_cast<const unsigned char*>(input.constData()),
                     size_t(input.size()));
    QByteArray sig(qsizetype(size), '\0');
    c.EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(sig.data()), &size,
                     reinterpret_cast<const unsigned char*>(input.constData()), size_t(input.size()));
    // For ECDSA the first call gives an upper bound, and the DER form is often a byte or more
    // shorter, so the buffer is cut to the length really written.
    sig.resize(qsizetype(size));
    c.EVP_MD_CTX_free(ctx);
    if (!ec_) return sig;
    // The parser advances the pointer it is given, hence a separate variable instead of the
    // array's own data pointer.
    const auto* p = reinterpret_cast<const unsigned char*>(sig.constData());
    ECDSA_SIG* parsed = c.d2i_ECDSA_SIG(nullptr, &p, long(sig.size()));
    // ES256 in a JWS is r followed by s, 32 bytes each. The padded conversion fills short numbers
    // with zeros in front: an r of 31 bytes gets one zero byte, so s still starts at offset 32.
    // Without the padding such a signature would fail now and then, depending on the random
    // numbers.
    QByteArray raw(64, '\0');
    c.BN_bn2binpad(c.ECDSA_SIG_get0_r(parsed), reinterpret_cast<unsigned char*>(raw.data()), 32);
    c.BN_bn2binpad(c.ECDSA_SIG_get0_s(parsed), reinterpret_cast<unsigned char*>(raw.data()) + 32, 32);
    // r and s were borrowed from the parsed signature, so it may be freed only after both have
    // been copied out.
    c.ECDSA_SIG_free(parsed);
    return raw;
  }

  // A compact JWS of `claims` signed with this key, its header naming `kid`.
  QString token(const QJsonObject& claims, const QString& kid) const {
    // The signature covers the encoded header, the dot and the encoded claims exactly as they are
    // sent. The key id is a parameter, so a row below can name an id the key set does not hold
    // while the signature stays genuine.
    const QByteArray input = b64(QJsonObject{{"alg", alg()}, {"typ", "JWT"}, {"kid", kid}}) + '.' + b64(claims);
    return QString::fromLatin1(input + '.' + b64(sign(input)));
  }
  QString token(const QJsonObject& claims) const { return token(claims, kid_); }

 private:
  QString kid_;
  bool ec_;
  EVP_PKEY* key_ = nullptr;
};

// Runs on each store engine. SetUp opens one account service that trusts one provider, and
// claims() together with a TestKey makes the tokens that signIn() hands to it.
class OidcSignInTest : public ::testing::TestWithParam<StoreEngine> {
 protected:
  OidcSignInTest() : use_(fake_) {}
  void SetUp() override {
    if (GetParam() == StoreEngine::Postgres) {
      QString whyNot;
      cluster_ = dorv::test::PostgresCluster::shared(&whyNot);
      if (!cluster_) GTEST_SKIP() << "no PostgreSQL server: " << whyNot.toStdString();
      // On PostgreSQL each test gets a store location of its own on the shared cluster; on SQLite
      // store_ stays empty and the service is given just its folder.
      store_ = cluster_->newStoreLocation(&schema_);
    }
    service_ = openService(dir_.path());
    // The key set is put straight into the service, so these tests verify tokens without fetching
    // anything from a provider. Both keys are in it, and either may sign.
    service_->storeProviderKeys(kIssuer, QJsonObject{{"keys", QJsonArray{rsa_.jwk(), ec_.jwk()}}});
  }
  // Kept apart from SetUp so that a test can open a second service with another folder on the same
  // store_, as a second server process would.
  std::unique_ptr<AccountService> openService(const QString& folder) const {
    AccountService::Options options{"dorv-test", {}, store_};
    options.providers = {{QString::fromLatin1(kGoogleProviderId), kIssuer, kClient}};
    return std::make_unique<AccountService>(folder, options);
  }
  // Token times are in seconds while the service's clock counts milliseconds. Reading the
  // service's own clock keeps the tokens in step with the one that judges them.
  qint64 now() const { return service_->nowMs() / 1000; }
  // The claims of a good token for `sub`, with a nonce the relay page asked for.
  QJsonObject claims(const QString& sub, const QString& email = {}, bool verified = true) {
    // A nonce is good for one sign-in, so each call makes and registers a new one; two tokens from
    // two calls can then both be accepted.
    const QString nonce = QStringLiteral("nonce-%1-abcdefghijklmnop").arg(++nonces_);
    // The nonce is registered for 900 seconds and the token expires after 600, so within the
    // token's life a refusal cannot come from an outdated nonce. The service wants the deadline in
    // milliseconds, hence the factor.
    service_->issueOidcNonce(nonce, (now() + 900) * 1000);
    QJsonObject c{{"iss", kIssuer},     {"aud", kClient}, {"sub", sub},          {"iat", now()},
                  {"exp", now() + 600}, {"nonce", nonce}, {"name", "Ema Skalná"}};
    // Without an address both e-mail claims are left out, and `verified` then has no effect.
    if (!email.isEmpty()) {
      c.insert("email", email);
      c.insert("email_verified", verified);
    }
    return c;
  }
  SignInResult signIn(const QString& token) {
    return service_->signInWithIdp(QString::fromLatin1(kGoogleProviderId), token);
  }

  // The order of these members counts: the fake scheduler has to exist before use_ makes it the
  // default, and both outlive service_, which is declared after them and so destroyed earlier.
  async::FakeScheduler fake_;
  async::ScopedDefaultScheduler use_;
  QTemporaryDir dir_;
  dorv::test::PostgresCluster* cluster_ = nullptr;
  QString store_;
  QString schema_;
  std::unique_ptr<AccountService> service_;
  TestKey rsa_{"RSA", QStringLiteral("rsa-1")};
  TestKey ec_{"EC", QStringLiteral("ec-1")};
  int nonces_ = 0;
};

TEST_P(OidcSignInTest, EveryTokenThatIsNotTheProvidersOwnForThisAttemptIsRefusedAndMakesNoAccount) {
  const QString sub = QStringLiteral("248289761001");
  // Because the key id matches, the lookup finds the provider's real key and the refusal has to
  // come from the signature check.
  TestKey stranger("RSA", QStringLiteral("rsa-1"));  // another key under the provider's key id
  // Works on a copy of the claims, so a row changes one claim without touching the others; an
  // undefined value removes the claim instead of setting it.
  const auto with = [&](QJsonObject c, const char* key, const QJsonValue& value) {
    if (value.isUndefined())
      c.remove(QLatin1String(key));
    else
      c.insert(QLatin1String(key), value);
    return c;
  };
  // An unsecured token still has three parts: the text ends in a dot with an empty signature
  // behind it.
  const auto unsignedToken = [&](const QString& alg, const QJsonObject& c) {
    return QString::fromLatin1(b64(QJsonObject{{"alg", alg}, {"typ", "JWT"}}) + '.' + b64(c) + '.');
  };
  // Accepted once on the next line, which spends its nonce; the same text comes back below as the
  // "replayed" row.
  const QString used = rsa_.token(claims(sub));
  ASSERT_FALSE(signIn(used).account.uid.isEmpty()) << "a good token signs in";
  const QString usedUid = signIn(rsa_.token(claims(sub))).account.uid;

  struct Row {
    const char* name;
    QString token;
  };
  // The refused tokens name a subject that has not signed in yet, so an account made by mistake
  // would show up after the loop.
  const QString otherSub = QStringLiteral("999000111222");
  const QJsonObject good = claims(otherSub);
  // Rows made with claims() start from good claims with a fresh nonce, so the change named in the
  // row is what gets them refused. The time rows keep the usual 600 second life: "expired" runs
  // from 720 to 120 seconds ago, and "from the future" starts in 600 seconds and ends in 1200.
  const QList<Row> rows = {
      {"another issuer", rsa_.token(with(claims(otherSub), "iss", QStringLiteral("https://evil.example.org")))},
      {"another audience", rsa_.token(with(claims(otherSub), "aud", QStringLiteral("other-client")))},
      {"shared audience issued to another party",
       rsa_.token(with(with(claims(otherSub), "aud", QJsonArray::fromVariantList({kClient, "x"})), "azp", "x"))},
      {"another key", stranger.token(claims(otherSub))},
      {"an unknown key id (after a rotation the set does not know yet)", rsa_.token(claims(otherSub), "rsa-2")},
      {"alg none", unsignedToken(QStringLiteral("none"), claims(otherSub))},
      {"HS256 with the public key as secret",
       [&] {
         // The secret is the published key's JSON, which anybody can read. A verifier that let the
         // header choose HMAC and took the known key as its secret would arrive at the same MAC,
         // so the algorithm has to follow from the key.
         const QJsonObject c = claims(otherSub);
         const QByteArray input = b64(QJsonObject{{"alg", "HS256"}, {"typ", "JWT"}, {"kid", "rsa-1"}}) + '.' + b64(c);
         const QByteArray secret = QJsonDocument(rsa_.jwk()).toJson(QJsonDocument::Compact);
         return QString::fromLatin1(input + '.' +
                                    b64(QMessageAuthenticationCode::hash(input, secret, QCryptographicHash::Sha256)));
       }()},
      {"expired", rsa_.token(with(with(claims(otherSub), "exp", now() - 120), "iat", now() - 720))},
      {"from the future", rsa_.token(with(with(claims(otherSub), "iat", now() + 600), "exp", now() + 1200))},
      {"without times", rsa_.token(with(claims(otherSub), "exp", QJsonValue::Undefined))},
      {"replayed", used},
      {"a nonce of no attempt of this backend",
       rsa_.token(with(claims(otherSub), "nonce", QStringLiteral("made-up-nonce-abcdefghijklmnop")))},
      {"without a nonce", rsa_.token(with(claims(otherSub), "nonce", QJsonValue::Undefined))},
      {"altered after signing",
       [&] {
         // The new claims name the subject that already has an account, while header and signature
         // stay those of the original token. Accepting it would sign the caller in as somebody
         // else.
         QStringList parts = rsa_.token(good).split('.');
         parts[1] = QString::fromLatin1(b64(with(good, "sub", sub)));
         return parts.join('.');
       }()},
      {"signed by the P-256 key but named RS256",
       [&] {
         // The key id still leads to the P-256 key and the signature still covers the old header,
         // so neither the named algorithm nor the signed text fits.
         QStringList parts = ec_.token(claims(otherSub)).split('.');
         parts[0] = QString::fromLatin1(b64(QJsonObject{{"alg", "RS256"}, {"typ", "JWT"}, {"kid", "ec-1"}}));
         return parts.join('.');
       }()},
      {"garbage", QStringLiteral("not.a.token")},
  };
  // All refusals share one error code, so the caller is not told which check failed. ADD_FAILURE
  // does not leave the loop, and a wrongly accepted row therefore does not hide the rows after it.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    try {
      signIn(row.token);
      ADD_FAILURE() << "accepted";
    } catch (const AccountError& e) {
      EXPECT_EQ(e.code(), QStringLiteral("invalid-credential")) << e.what();
    }
  }
  // Nothing was made for the subject of the refused tokens: its first good token makes the account.
  const SignInResult first = signIn(ec_.token(claims(otherSub)));
  // A false value here would mean that one of the refused rows had left an account behind. The
  // token is signed by the P-256 key, which also shows that ES256 tokens are accepted.
  EXPECT_TRUE(first.isNewUser);
  EXPECT_NE(first.account.uid, usedUid);
  EXPECT_FALSE(signIn(rsa_.token(claims(sub))).isNewUser);

  // The nonce of another attempt: the relay page's own check of the token it received.
  EXPECT_THROW(verifyOidcIdToken(rsa_.token(claims(otherSub)), {"google.com", kIssuer, kClient},
                                 QJsonObject{{"keys", QJsonArray{rsa_.jwk()}}}, now(),
                                 QStringLiteral("nonce-of-another-attempt")),
               AccountError);
}

TEST_P(OidcSignInTest, TheAccountIsTheIssuersSubjectAndItsEmailIsVerifiedOnlyWhenTheProviderSaysSo) {
  const SignInResult unverified = signIn(rsa_.token(claims("sub-1", "ema@example.org", false)));
  EXPECT_TRUE(unverified.isNewUser);
  // The address was given, but email_verified was false, and the account has to carry that over.
  EXPECT_FALSE(unverified.account.emailVerified);
  // The same subject with another e-mail is the same account; another subject with the same
  // (unverified) e-mail is another.
  const SignInResult again = signIn(ec_.token(claims("sub-1", "ema.new@example.org", true)));
  // The second token is signed by the other key as well, so the account hangs on the subject and
  // not on the key or the address.
  EXPECT_EQ(again.account.uid, unverified.account.uid);
  EXPECT_FALSE(again.isNewUser);
  const SignInResult other = signIn(rsa_.token(claims("sub-2", "ema@example.org", true)));
  EXPECT_NE(other.account.uid, unverified.account.uid);
  EXPECT_TRUE(other.account.emailVerified);
  EXPECT_EQ(other.account.displayName, QStringLiteral("Ema Skalná"));
  // A verified e-mail of an existing account is not taken over by a third subject.
  try {
    // The token itself is good. It is refused because sub-2 holds this address as verified, and
    // the capitals show that addresses are compared without regard to case.
    signIn(rsa_.token(claims("sub-3", "EMA@example.org", true)));
    ADD_FAILURE() << "accepted";
  } catch (const AccountError& e) {
    EXPECT_EQ(e.code(), QStringLiteral("account-exists-with-different-credential"));
  }
  // The relay page's local identities do not sign in while a provider is configured.
  const auto local = service_->createRelayIdentity("Local", "local@example.org");
  try {
    // This token comes from the very service that judges it, yet it is refused, because a
    // configured provider replaces the local identities.
    signIn(service_->issueRelayToken(local.subject, "state-0123456789abcdef"));
    ADD_FAILURE() << "accepted";
  } catch (const AccountError& e) {
    EXPECT_EQ(e.code(), QStringLiteral("invalid-credential"));
  }
}

// Several server processes on one database: the keys one of them fetched serve the other, and a
// token used at one is refused at the other.
TEST_P(OidcSignInTest, ProcessesOnOneDatabaseShareTheKeysAndTheUsedNonces) {
  if (GetParam() != StoreEngine::Postgres) GTEST_SKIP() << "one SQLite file belongs to one process";
  QTemporaryDir otherFolder;
  // The two services have different folders and the same store_, so whatever they share must come
  // from the database.
  const std::unique_ptr<AccountService> other = openService(otherFolder.path());
  // Keys were stored through service_ alone; the second service finds them without having been
  // given any.
  ASSERT_TRUE(other->providerKeys(kIssuer));
  // The nonce is registered at service_ and spent at the other one, so issued nonces have to be
  // shared as well as used ones.
  const QString token = rsa_.token(claims("sub-shared"));
  EXPECT_TRUE(other->signInWithIdp(QString::fromLatin1(kGoogleProviderId), token).isNewUser);
  try {
    signIn(token);
    ADD_FAILURE() << "accepted twice";
  } catch (const AccountError& e) {
    EXPECT_EQ(e.code(), QStringLiteral("invalid-credential"));
  }
}

// The relay page's client of a provider (here a small HTTP server of the test standing in for the
// provider's discovery, key set and token endpoints): the code goes to the token endpoint with the
// client's secret and the PKCE verifier, and a token signed by a key the set lacks makes it fetch
// the set again, at most once per interval.
TEST(OidcRelayTest, AnUnknownKeyIdFetchesTheKeySetAgainAtMostOncePerInterval) {
  async::FakeScheduler fake;
  async::ScopedDefaultScheduler use(fake);
  // The service reads this variable through the lambda in the options, so adding to it moves the
  // service's time without waiting.
  qint64 nowMs = 1'800'000'000'000;
  QTemporaryDir dir;
  device::test::TestHttpServer provider;
  const QString issuer = provider.url("");
  AccountService::Options options{"dorv-test", [&nowMs] { return nowMs; }, {}};
  options.providers = {{QString::fromLatin1(kGoogleProviderId), issuer, kClient}};
  AccountService accounts(dir.path(), options);
  // The first key is published from the start, the second joins the set at the rotation, and the
  // third is not published at all.
  TestKey first("RSA", QStringLiteral("k1"));
  TestKey second("EC", QStringLiteral("k2"));
  TestKey third("RSA", QStringLiteral("k3"));
  const auto json = [](const QJsonObject& o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); };
  provider.answer("/.well-known/openid-configuration", {200,
                                                        {{"Content-Type", "application/json"}},
                                                        json({{"issuer", issuer},
                                                              {"authorization_endpoint", provider.url("/auth")},
                                                              {"token_endpoint", provider.url("/token")},
                                                              {"jwks_uri", provider.url("/jwks")}})});
  provider.answer("/jwks", {200, {{"Content-Type", "application/json"}}, json({{"keys", QJsonArray{first.jwk()}}})});
  // The client secret holds a colon and a plus on purpose: both must be escaped in the Basic
  // header checked below.
  web::OidcRelay relay(accounts, {{QString::fromLatin1(kGoogleProviderId), issuer, kClient}, "s3cret:+", {}, {}, {}});
  // Unset means that the callback has not run yet, while an empty string means success; a plain
  // QString could not tell the two apart.
  std::optional<QString> discovered;
  relay.discover([&](const QString& error) { discovered = error; });
  ASSERT_TRUE(async::test::processEventsUntil([&] { return discovered.has_value(); }, 15000));
  ASSERT_TRUE(discovered->isEmpty()) << discovered->toStdString();
  // Discovery has fetched the key set and stored it in the account service. That is the first of
  // the two requests to /jwks counted below.
  ASSERT_TRUE(accounts.providerKeys(issuer));

  // The relay compares a token's nonce with the one passed to exchange(). No account sign-in
  // spends it here, so several tokens may carry the same one.
  const QString nonce = relayAttemptNonce(QStringLiteral("state-of-the-program-0123456789"));
  // Reads the clock at each call, so a token made after the clock was moved is still within its
  // times.
  const auto tokenBy = [&](const TestKey& key) {
    const qint64 now = nowMs / 1000;
    return key.token(
        {{"iss", issuer}, {"aud", kClient}, {"sub", "climber"}, {"iat", now}, {"exp", now + 600}, {"nonce", nonce}});
  };
  // Sets what the token endpoint will answer, starts the exchange and runs the event loop until
  // the callback has been called. If no answer comes within 15 seconds the test fails and the
  // caller gets "no answer" instead of an empty optional being read.
  const auto exchange = [&](const QString& idToken) {
    provider.answer("/token", {200, {{"Content-Type", "application/json"}}, json({{"id_token", idToken}})});
    std::optional<std::pair<std::optional<QString>, QString>> out;
    relay.exchange("the-code", "http://127.0.0.1:1/desktop-login/callback", "the-verifier", nonce,
                   [&](std::optional<QString> token, const QString& error) {
                     out = {token, error};
                   });
    EXPECT_TRUE(async::test::processEventsUntil([&] { return out.has_value(); }, 15000));
    return out.value_or(std::pair<std::optional<QString>, QString>{std::nullopt, "no answer"});
  };

  // The provider rotated its keys: the set is fetched again, and the token passes.
  provider.answer(
      "/jwks", {200, {{"Content-Type", "application/json"}}, json({{"keys", QJsonArray{first.jwk(), second.jwk()}}})});
  // The fetch during discovery started the interval, so the clock must move on by a full one
  // before an unknown key id may cause another.
  nowMs += web::OidcRelay::kKeyRefetchIntervalMs;
  const auto rotated = exchange(tokenBy(second));
  EXPECT_TRUE(rotated.first) << rotated.second.toStdString();
  EXPECT_EQ(provider.countFor("/jwks"), 2);
  // The code went to the token endpoint with the verifier and the client's own credentials.
  device::test::ReceivedRequest sent;
  // The loop keeps the last match, which is the request of the latest exchange.
  for (const device::test::ReceivedRequest& r : provider.requests())
    if (r.path == "/token") sent = r;
  // OAuth has the client id and secret form-encoded before they are joined with a colon, so
  // "s3cret:+" becomes "s3cret%3A%2B" and the separating colon stays unambiguous.
  EXPECT_EQ(sent.header("Authorization"), "Basic " + QByteArray("dorv-gym:s3cret%3A%2B").toBase64());
  EXPECT_TRUE(sent.body.contains("code_verifier=the-verifier")) << sent.body.toStdString();
  EXPECT_TRUE(sent.body.contains("grant_type=authorization_code"));
  // Another unknown key at once: no new fetch, the token is refused.
  const auto unknown = exchange(tokenBy(third));
  // The clock has not moved since the last fetch, so the relay has to decide with the keys it
  // holds, and the count of 2 stays.
  EXPECT_FALSE(unknown.first);
  EXPECT_EQ(unknown.second, "invalid_token");
  EXPECT_EQ(provider.countFor("/jwks"), 2);
  // The provider's refusal of the code, and its nonsense.
  provider.answer("/token", {400, {{"Content-Type", "application/json"}}, json({{"error", "invalid_grant"}})});
  std::optional<QString> refusal;
  relay.exchange("used-code", "http://127.0.0.1:1/desktop-login/callback", "v", nonce,
                 [&](std::optional<QString>, const QString& error) { refusal = error; });
  ASSERT_TRUE(async::test::processEventsUntil([&] { return refusal.has_value(); }, 15000));
  // The provider's own error code is passed on to the caller unchanged.
  EXPECT_EQ(*refusal, "invalid_grant");
  // A success status with JSON that breaks off in the middle: the relay has to report an error of
  // its own, as there is none to pass on.
  provider.answer("/token", {200, {{"Content-Type", "application/json"}}, "{\"id_token\":"});
  std::optional<QString> nonsense;
  relay.exchange("a-code", "http://127.0.0.1:1/desktop-login/callback", "v", nonce,
                 [&](std::optional<QString>, const QString& error) { nonsense = error; });
  ASSERT_TRUE(async::test::processEventsUntil([&] { return nonsense.has_value(); }, 15000));
  EXPECT_EQ(*nonsense, "temporarily_unavailable");
}

// Applies to the TEST_P cases of OidcSignInTest; the relay test is a plain TEST and runs once.
INSTANTIATE_TEST_SUITE_P(Engines, OidcSignInTest, dorv::test::kStoreEngines, dorv::test::storeEngineName);

}  // namespace
}  // namespace dorv::platform::backend::accounts
