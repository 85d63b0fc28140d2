/*
 * Turns each account operation into one request frame and its answer into the caller's type. The
 * methods share a path: operation() lays down the common keys, the method adds its own, send()
 * awaits the transport, and a wire decoder reads the reply. The key and operation names are a
 * contract with answerAccount() in the server, which compares the same strings, so a change here
 * needs the same change there.
 */
#include "platform/backend/transport/network_accounts.h"

#include "platform/backend/transport/network_transport.h"
#include "platform/backend/transport/wire_codec.h"
#include "platform/docdb/error.h"

namespace dorv::platform::backend {

using namespace docdb;

namespace {

// An empty token leaves "k" out of the frame altogether, as for operations that act without an ID
// token.
Map operation(const char* op, const QString& idToken = {}) {
  Map frame;
  frame.insert(QStringLiteral("t"), QStringLiteral("account"));
  frame.insert(QStringLiteral("op"), QString::fromLatin1(op));
  if (!idToken.isEmpty()) frame.insert(QStringLiteral("k"), idToken);
  return frame;
}

}  // namespace

// Static, with the transport passed in, so that registerRelayAttempt() can use it without a
// backend object.
async::Task<Map> NetworkAccountBackend::send(NetworkTransport& transport, Map frame) {
  std::function<std::exception_ptr(const Map&)> refusal = [](const Map& error) {
    return std::make_exception_ptr(wire::decodeAccountError(error));
  };
  // Named before it is awaited: GCC 12 mishandles temporaries in a co_await expression.
  async::Task<Map> answer = transport.call(std::move(frame), std::move(refusal));
  // A failed task rethrows where it is awaited, so the co_await has to stand inside the try. Every
  // DocdbError leaves here under the one code; only its message survives.
  try {
    Map reply = co_await answer;
    co_return reply;
  } catch (const DocdbError& e) {
    // The connection's failure, not the account service's refusal.
    throw accounts::AccountError(QStringLiteral("network-request-failed"), e.message());
  }
}

// The strings are taken by value here and in the other coroutines: the coroutine frame then owns
// them, and they stay valid after the caller's own are gone.
async::Task<accounts::SignInResult> NetworkAccountBackend::signInWithIdp(QString providerId, QString idpToken) {
  Map frame = operation("signInWithIdp");
  frame.insert(QStringLiteral("provider"), providerId);
  frame.insert(QStringLiteral("idp"), idpToken);
  async::Task<Map> answer = send(transport_, std::move(frame));
  const Map reply = co_await answer;
  co_return wire::decodeSignIn(reply);
}

async::Task<accounts::SignInResult> NetworkAccountBackend::linkWithIdp(QString idToken, QString providerId,
                                                                       QString idpToken) {
  Map frame = operation("linkWithIdp", idToken);
  frame.insert(QStringLiteral("provider"), providerId);
  frame.insert(QStringLiteral("idp"), idpToken);
  async::Task<Map> answer = send(transport_, std::move(frame));
  const Map reply = co_await answer;
  co_return wire::decodeSignIn(reply);
}

// The frame differs from linkWithIdp()'s only in "op", which alone decides what the server does
// with the two tokens.
async::Task<accounts::SignInResult> NetworkAccountBackend::reauthenticateWithIdp(QString idToken, QString providerId,
                                                                                 QString idpToken) {
  Map frame = operation("reauthenticateWithIdp", idToken);
  frame.insert(QStringLiteral("provider"), providerId);
  frame.insert(QStringLiteral("idp"), idpToken);
  async::Task<Map> answer = send(transport_, std::move(frame));
  const Map reply = co_await answer;
  co_return wire::decodeSignIn(reply);
}

async::Task<accounts::Account> NetworkAccountBackend::unlinkProvider(QString idToken, QString providerId) {
  Map frame = operation("unlinkProvider", idToken);
  frame.insert(QStringLiteral("provider"), providerId);
  async::Task<Map> answer = send(transport_, std::move(frame));
  const Map reply = co_await answer;
  // The server nests an account under its own key, whereas a sign-in result is spread over the
  // reply itself and decoded from the whole frame.
  co_return wire::decodeAccount(reply.value(QStringLiteral("account")).toMap());
}

async::Task<accounts::TokenPair> NetworkAccountBackend::refresh(QString refreshToken) {
  Map frame = operation("refresh");
  // The refresh token has its own key; the server does not look for it under "k".
  frame.insert(QStringLiteral("refresh"), refreshToken);
  async::Task<Map> answer = send(transport_, std::move(frame));
  const Map reply = co_await answer;
  co_return wire::decodeTokens(reply.value(QStringLiteral("tokens")).toMap());
}

async::Task<accounts::Account> NetworkAccountBackend::lookup(QString idToken) {
  async::Task<Map> answer = send(transport_, operation("lookup", idToken));
  const Map reply = co_await answer;
  co_return wire::decodeAccount(reply.value(QStringLiteral("account")).toMap());
}

async::Task<accounts::Account> NetworkAccountBackend::updateProfile(QString idToken, std::optional<QString> displayName,
                                                                    std::optional<QString> photoUrl) {
  Map frame = operation("updateProfile", idToken);
  // An absent key and an empty value differ: nullopt sends no "name" and reaches the service as
  // nullopt, while an empty string is sent and arrives as a present, empty name.
  if (displayName) frame.insert(QStringLiteral("name"), *displayName);
  if (photoUrl) frame.insert(QStringLiteral("photo"), *photoUrl);
  async::Task<Map> answer = send(transport_, std::move(frame));
  const Map reply = co_await answer;
  co_return wire::decodeAccount(reply.value(QStringLiteral("account")).toMap());
}

async::Task<void> NetworkAccountBackend::deleteAccount(QString idToken) {
  async::Task<Map> answer = send(transport_, operation("deleteAccount", idToken));
  // The reply carries no result, but awaiting it is what brings a refusal to the caller.
  co_await answer;
}

async::Task<void> NetworkAccountBackend::registerRelayAttempt(NetworkTransport& transport, quint16 port,
                                                              QString state) {
  Map frame = operation("registerRelayAttempt");
  // Widened to the signed 64-bit integer the server reads back; it accepts 1 to 65535, so port 0
  // is refused as an invalid argument.
  frame.insert(QStringLiteral("port"), qint64(port));
  frame.insert(QStringLiteral("state"), state);
  async::Task<Map> answer = send(transport, std::move(frame));
  co_await answer;
}

}  // namespace dorv::platform::backend
