// Cost of the backend's token work: every database and storage request verifies an ID token.
#include "platform/backend/accounts/jwt.h"
#include "platform/backend/accounts/signing_key.h"
#include "platform/backend/files/object_path.h"

#include <benchmark/benchmark.h>

#include <QJsonObject>

namespace {

using namespace dorv::platform::backend;

// One fixed payload for signing and verifying, so both benchmarks work on a token of the same
// content. exp lies 3600 above iat.
const QJsonObject kClaims{{"typ", "id"},       {"aud", "dorv-local"}, {"sub", "AbCdEfGhIjKlMnOpQrSt"},
                          {"iat", 1765000000}, {"exp", 1765003600},   {"email", "climber.one@example.org"}};

// The key is generated before the loop, so its cost stays out of the timing.
void BM_SignIdToken(benchmark::State& state) {
  const auto key = accounts::SigningKey::generate();
  for (auto _ : state) benchmark::DoNotOptimize(accounts::encodeJwt(kClaims, key));
}
BENCHMARK(BM_SignIdToken);

// Key and token are made once up front, and the token is checked with the very key that signed it.
void BM_VerifyIdToken(benchmark::State& state) {
  const auto key = accounts::SigningKey::generate();
  const QString token = accounts::encodeJwt(kClaims, key);
  for (auto _ : state) benchmark::DoNotOptimize(accounts::decodeVerifiedJwt(token, key));
}
BENCHMARK(BM_VerifyIdToken);

// The string is built before the loop, so only the check itself is timed.
void BM_CheckObjectPath(benchmark::State& state) {
  const QString path = QStringLiteral("walls/AbCdEfGhIjKlMnOpQrSt/routes/AbCdEfGhIjKlMnOpQrSt/1765000000000_0.jpg");
  for (auto _ : state) benchmark::DoNotOptimize(files::isValidObjectPath(path));
}
BENCHMARK(BM_CheckObjectPath);

}  // namespace
