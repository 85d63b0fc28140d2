// The frames of the network transport between database clients and the backend server. A frame
// is one binary WebSocket message holding a map in the value codec's storage form; its key "t"
// names the kind. Every frame is at most kMaxFrameSize bytes: a larger one is refused by the
// receiver before it is read whole, and the sender answers a request whose reply would be larger
// with "resource-exhausted" instead.
//
// The first frame of a connection is the client's "hello" with its protocol version; the server
// answers "hello" with its own, or an error frame and closes when the versions differ.
//
//   client: {t: "hello", v: 1}
//   server: {t: "hello", v: 1}
//   client: {t: "get", id: 7, k: <ID token>, p: "walls/w1"}
//   server: {t: "reply", id: 7, d: {...}, rt: <time>}   or   {t: "error", id: 7, c: "not-found", m: "..."}
//   client: {t: "watch", id: 8, k: <ID token>, q: {...}}
//   server: {t: "event", id: 8, e: "reset" | "changes" | "error", ...}
#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

#include "platform/backend/accounts/account.h"
#include "platform/docdb/client/transport.h"
#include "platform/docdb/error.h"
#include "platform/docdb/value.h"

namespace dorv::platform::backend::wire {

inline constexpr int kProtocolVersion = 1;
// 64 MiB: room for a commit of the largest documents and for large query results.
inline constexpr qint64 kMaxFrameSize = 64 * 1024 * 1024;

// The text a client shows when the server's protocol version is not its own.
QString otherProtocolVersionMessage();

// A frame's bytes and back. decodeFrame throws DocdbError "invalid-argument" on a damaged or
// over-deep frame, or one whose kind is missing; with `fromClient`, also on one whose decoded form
// would take more memory than its size allows (docdb::peerDecodeBudget), before it is built.
QByteArray encodeFrame(const docdb::Map& frame);
docdb::Map decodeFrame(const QByteArray& bytes, bool fromClient = false);

docdb::Value encodeDocument(const docdb::Document& document);
docdb::Document decodeDocument(const docdb::Value& value);
docdb::Value encodeDocuments(const std::vector<docdb::Document>& documents);
std::vector<docdb::Document> decodeDocuments(const docdb::Value& value);

// Throws "invalid-argument" when the query is not a valid one.
docdb::Value encodeQuery(const docdb::Query& query);
docdb::Query decodeQuery(const docdb::Value& value);

docdb::Value encodeWrites(const QList<docdb::Write>& writes);
// `fromClient`: within the memory budget of its size, as decodeFrame.
QList<docdb::Write> decodeWrites(const docdb::Value& value, bool fromClient = false);

docdb::Map encodeCommitResponse(const docdb::CommitResponse& response);
docdb::CommitResponse decodeCommitResponse(const docdb::Map& frame);

// The fields of a watch event frame (without "t" and "id").
void encodeWatchEvent(const docdb::WatchEvent& event, docdb::Map& frame);
docdb::WatchEvent decodeWatchEvent(const docdb::Map& frame);

// An error as "c" (its code's name) and "m" (its message); anything but a DocdbError is an
// internal failure and travels as "unavailable" without its text.
void encodeError(std::exception_ptr error, docdb::Map& frame);
docdb::DocdbError decodeError(const docdb::Map& frame);
std::optional<docdb::ErrorCode> errorCodeFromName(const QString& name);

// The account service's answers: an account, a token pair, a sign-in.
docdb::Map encodeAccount(const accounts::Account& account);
accounts::Account decodeAccount(const docdb::Map& map);
docdb::Map encodeTokens(const accounts::TokenPair& tokens);
accounts::TokenPair decodeTokens(const docdb::Map& map);
docdb::Map encodeSignIn(const accounts::SignInResult& result);
accounts::SignInResult decodeSignIn(const docdb::Map& frame);
// An account refusal travels as the error frame's "ac" (its code), "m" and "em" (the e-mail).
void encodeAccountError(const accounts::AccountError& error, docdb::Map& frame);
accounts::AccountError decodeAccountError(const docdb::Map& frame);

}  // namespace dorv::platform::backend::wire
