/*
 * Turns documents, queries, writes, watch events, errors and accounts into maps with short keys
 * and back, and those maps into the bytes of a frame. Each encoder has a decoder that reads the
 * same keys, so a key changed in one must change in the other. Decoders read through small helpers
 * that treat an absent key as null; a value of the wrong type, where it is checked, ends in bad,
 * which throws InvalidArgument. Larger values are built from smaller ones: watch events, commit
 * responses and query bounds all carry documents in the one layout of encodeDocument.
 */
#include "platform/backend/transport/wire_codec.h"

#include "platform/docdb/client/write_codec.h"
#include "platform/docdb/value_codec.h"

namespace dorv::platform::backend::wire {

using namespace docdb;

namespace {

// Being noreturn, it lets callers go on as if the check had passed, and lets decodeWrites end in a
// catch block without returning a value.
[[noreturn]] void bad(const QString& what) {
  throwError(ErrorCode::InvalidArgument, QStringLiteral("Malformed frame: %1").arg(what));
}

// A missing key gives a shared null, so callers cannot tell it from a null that was sent.
// Otherwise the reference points into `map` and lasts no longer than that entry.
const Value& field(const Map& map, const char* key) {
  static const Value none;
  const auto it = map.constFind(QLatin1String(key));
  return it == map.cend() ? none : it.value();
}

// The key is required: an absent one reads as null, which is not a map, and is refused. The result
// refers into the caller's map.
const Map& mapField(const Map& map, const char* key) {
  const Value& v = field(map, key);
  if (v.type() != ValueType::Map) bad(QStringLiteral("\"%1\" is not a map").arg(QLatin1String(key)));
  return v.toMap();
}

// An absent list counts as an empty one, which is what lets encodeWatchEvent leave out \"rm\" and
// \"del\" when they hold nothing. Any other type is refused.
const Array& arrayField(const Map& map, const char* key) {
  static const Array none;
  const Value& v = field(map, key);
  if (v.isNull()) return none;
  if (v.type() != ValueType::Array) bad(QStringLiteral("\"%1\" is not a list").arg(QLatin1String(key)));
  return v.toArray();
}

// Required, like mapField. Fields that may be absent are read with field(...).toString() instead,
// which skips this check.
QString stringField(const Map& map, const char* key) {
  const Value& v = field(map, key);
  if (v.type() != ValueType::String) bad(QStringLiteral("\"%1\" is not a text").arg(QLatin1String(key)));
  return v.toString();
}

// An absent time becomes a default Timestamp rather than an error; a value of another type is
// still refused.
Timestamp timeField(const Map& map, const char* key) {
  const Value& v = field(map, key);
  if (v.isNull()) return Timestamp{};
  if (v.type() != ValueType::Timestamp) bad(QStringLiteral("\"%1\" is not a time").arg(QLatin1String(key)));
  return v.toTimestamp();
}

Value encodePaths(const QStringList& paths) {
  Array out;
  out.reserve(paths.size());
  for (const QString& p : paths) out.push_back(p);
  return out;
}

QStringList decodePaths(const Array& values) {
  QStringList out;
  out.reserve(values.size());
  for (const Value& v : values) {
    // The list's own type was checked by arrayField, but its items can be of any type, so each is
    // checked here.
    if (v.type() != ValueType::String) bad(QStringLiteral("a path is not a text"));
    out << v.toString();
  }
  return out;
}

// A bound may hold a document as well as values; both are then sent, and decodeQuery goes by the
// document.
Value encodeBound(const Bound& bound) {
  Map m;
  m.insert(QStringLiteral("v"), bound.values);
  if (bound.document) m.insert(QStringLiteral("d"), encodeDocument(*bound.document));
  m.insert(QStringLiteral("i"), bound.inclusive);
  return m;
}

// What a decoding failure says about a frame: the value decoder speaks of damaged store data,
// which a frame's bytes are not.
QString damage(const DocdbError& e) {
  // Only FailedPrecondition has its text replaced; other codes keep their own message.
  return e.code() == ErrorCode::FailedPrecondition ? QStringLiteral("the bytes are damaged") : e.message();
}

}  // namespace

QString otherProtocolVersionMessage() { return QStringLiteral("the backend speaks another protocol version"); }

// Adds nothing and checks nothing: the caller must already have put a text under \"t\" and kept
// the result within kMaxFrameSize, or decodeFrame will refuse it.
QByteArray encodeFrame(const Map& frame) { return encodeFields(frame); }

// Frames from a client are decoded under a budget worked out from their size, those from the other
// side without one. The size limit is tested before any decoding, and a frame of exactly
// kMaxFrameSize still passes.
Map decodeFrame(const QByteArray& bytes, bool fromClient) {
  if (bytes.size() > kMaxFrameSize) bad(QStringLiteral("larger than the maximum frame size"));
  Map frame;
  try {
    FieldNameCache names;
    frame = fromClient ? decodeFields(bytes, peerDecodeBudget(bytes.size()), &names) : decodeFields(bytes);
  } catch (const DocdbError& e) {
    // Rethrown as InvalidArgument, so callers see the same error for bytes that do not decode as
    // for fields of the wrong type.
    bad(damage(e));
  }
  // Only the presence of a text is checked; whether the kind is a known one is left to the caller.
  if (field(frame, "t").type() != ValueType::String) bad(QStringLiteral("no kind"));
  return frame;
}

Value encodeDocument(const Document& document) {
  Map m;
  m.insert(QStringLiteral("p"), document.path);
  m.insert(QStringLiteral("f"), document.data);
  m.insert(QStringLiteral("c"), document.createTime);
  m.insert(QStringLiteral("u"), document.updateTime);
  return m;
}

// The path and the data must be there, while missing times fall back to the default Timestamp.
Document decodeDocument(const Value& value) {
  if (value.type() != ValueType::Map) bad(QStringLiteral("a document is not a map"));
  const Map& m = value.toMap();
  Document d;
  d.path = stringField(m, "p");
  d.data = mapField(m, "f");
  d.createTime = timeField(m, "c");
  d.updateTime = timeField(m, "u");
  return d;
}

Value encodeDocuments(const std::vector<Document>& documents) {
  Array out;
  out.reserve(qsizetype(documents.size()));
  for (const Document& d : documents) out.push_back(encodeDocument(d));
  return out;
}

std::vector<Document> decodeDocuments(const Value& value) {
  std::vector<Document> out;
  // Null stands for no documents, so a frame without the key decodes to an empty list.
  if (value.isNull()) return out;
  if (value.type() != ValueType::Array) bad(QStringLiteral("the documents are not a list"));
  out.reserve(size_t(value.toArray().size()));
  for (const Value& v : value.toArray()) out.push_back(decodeDocument(v));
  return out;
}

// Parts the query does not have are left out rather than sent as null: no \"l\" means no limit,
// and no \"s\" or \"e\" means that end is open. Filters and orderings are always sent, as lists in
// the query's own order.
Value encodeQuery(const Query& query) {
  Map m;
  m.insert(QStringLiteral("c"), query.collectionPath());
  m.insert(QStringLiteral("g"), query.isCollectionGroup());
  Array filters;
  for (const Filter& f : query.filters()) {
    Map fm;
    fm.insert(QStringLiteral("f"), f.field.canonical());
    // The operator travels as its enum number, so the order of FilterOp's members is part of the
    // protocol: both ends must agree on it.
    fm.insert(QStringLiteral("o"), qint64(f.op));
    fm.insert(QStringLiteral("v"), f.value);
    filters.push_back(fm);
  }
  m.insert(QStringLiteral("w"), filters);
  Array order;
  // Takes the orderings from explicitOrder, and decodeQuery adds them back one by one through
  // orderBy.
  for (const OrderBy& o : query.explicitOrder()) {
    Map om;
    om.insert(QStringLiteral("f"), o.field.canonical());
    om.insert(QStringLiteral("d"), o.direction == Direction::Descending);
    order.push_back(om);
  }
  m.insert(QStringLiteral("o"), order);
  if (query.limitCount()) {
    m.insert(QStringLiteral("l"), *query.limitCount());
    // Only means something next to \"l\", so it is written only together with it.
    m.insert(QStringLiteral("last"), query.limitType() == LimitType::Last);
  }
  if (query.start()) m.insert(QStringLiteral("s"), encodeBound(*query.start()));
  if (query.end()) m.insert(QStringLiteral("e"), encodeBound(*query.end()));
  return m;
}

// Rebuilds the query step by step through its own builder calls, each of which returns a new query
// that replaces `q`. Field types are checked on the way; the query as a whole is checked at the
// end.
Query decodeQuery(const Value& value) {
  if (value.type() != ValueType::Map) bad(QStringLiteral("a query is not a map"));
  const Map& m = value.toMap();
  const QString collection = stringField(m, "c");
  Query q = field(m, "g").toBool() ? Query::collectionGroup(collection) : Query::collection(collection);
  for (const Value& fv : arrayField(m, "w")) {
    if (fv.type() != ValueType::Map) bad(QStringLiteral("a filter is not a map"));
    const Map& fm = fv.toMap();
    const Value& op = field(fm, "o");
    // Tested before the cast, so that no number outside the enum becomes a FilterOp: -1 is
    // refused, and so is anything above NotIn, which must therefore stay the highest member.
    if (op.type() != ValueType::Integer || op.toInt() < 0 || op.toInt() > qint64(FilterOp::NotIn))
      bad(QStringLiteral("unknown filter operator"));
    q = q.where(FieldPath::fromCanonical(stringField(fm, "f")), FilterOp(op.toInt()), field(fm, "v"));
  }
  for (const Value& ov : arrayField(m, "o")) {
    if (ov.type() != ValueType::Map) bad(QStringLiteral("an ordering is not a map"));
    const Map& om = ov.toMap();
    q = q.orderBy(FieldPath::fromCanonical(stringField(om, "f")),
                  field(om, "d").toBool() ? Direction::Descending : Direction::Ascending);
  }
  const Value& limit = field(m, "l");
  if (!limit.isNull()) {
    if (limit.type() != ValueType::Integer) bad(QStringLiteral("the limit is not a number"));
    // A limit of 10 becomes limitToLast(10) when \"last\" is true, and limit(10) when it is not.
    q = field(m, "last").toBool() ? q.limitToLast(limit.toInt()) : q.limit(limit.toInt());
  }
  // One pass for each end. The inclusive flag picks the call: false at the start gives startAfter,
  // true at the end gives endAt.
  for (const bool isStart : {true, false}) {
    const Value& bv = field(m, isStart ? "s" : "e");
    if (bv.isNull()) continue;
    if (bv.type() != ValueType::Map) bad(QStringLiteral("a cursor is not a map"));
    const Map& bm = bv.toMap();
    const bool inclusive = field(bm, "i").toBool();
    // The document is looked at first; the values count only when there is none.
    if (!field(bm, "d").isNull()) {
      const Document d = decodeDocument(field(bm, "d"));
      q = isStart ? (inclusive ? q.startAt(d) : q.startAfter(d)) : (inclusive ? q.endAt(d) : q.endBefore(d));
    } else {
      const Array& values = arrayField(bm, "v");
      q = isStart ? (inclusive ? q.startAt(values) : q.startAfter(values))
                  : (inclusive ? q.endAt(values) : q.endBefore(values));
    }
  }
  // Comes last because it needs the finished query: the checks above see one field at a time, not
  // how filters, orderings, limit and bounds fit together.
  q.validate();
  return q;
}

// The docdb:: prefix matters: this function has the same name and parameter as the one it calls.
Value encodeWrites(const QList<Write>& writes) { return docdb::encodeWrites(writes); }

// Writes travel as one byte string with an encoding of its own inside the frame, so they are
// decoded separately here, with a separate budget based on their own size. Without a client on the
// other end, -1 is passed instead of a budget.
QList<Write> decodeWrites(const Value& value, bool fromClient) {
  if (value.type() != ValueType::Bytes) bad(QStringLiteral("the writes are not bytes"));
  const QByteArray& bytes = value.toBytes();
  try {
    return docdb::decodeWrites(bytes, fromClient ? peerDecodeBudget(bytes.size()) : -1);
  } catch (const DocdbError& e) {
    bad(damage(e));
  }
}

Map encodeCommitResponse(const CommitResponse& response) {
  Map m;
  m.insert(QStringLiteral("ct"), response.result.commitTime);
  Array times;
  for (const Timestamp& t : response.result.updateTimes) times.push_back(t);
  m.insert(QStringLiteral("ut"), times);
  Array docs;
  for (const auto& [path, document] : response.documents) {
    Map dm;
    dm.insert(QStringLiteral("p"), path);
    // \"d\" is left out when the write left no document at the path, and decodeCommitResponse
    // turns its absence back into an empty optional.
    if (document) dm.insert(QStringLiteral("d"), encodeDocument(*document));
    docs.push_back(dm);
  }
  m.insert(QStringLiteral("docs"), docs);
  return m;
}

// Update times and documents are two independent lists, each kept in the order sent; their lengths
// are not compared.
CommitResponse decodeCommitResponse(const Map& frame) {
  CommitResponse r;
  r.result.commitTime = timeField(frame, "ct");
  for (const Value& t : arrayField(frame, "ut")) {
    if (t.type() != ValueType::Timestamp) bad(QStringLiteral("an update time is not a time"));
    r.result.updateTimes.push_back(t.toTimestamp());
  }
  for (const Value& dv : arrayField(frame, "docs")) {
    if (dv.type() != ValueType::Map) bad(QStringLiteral("a written document is not a map"));
    const Map& dm = dv.toMap();
    std::optional<Document> document;
    if (!field(dm, "d").isNull()) document = decodeDocument(field(dm, "d"));
    r.documents.emplace_back(stringField(dm, "p"), std::move(document));
  }
  return r;
}

// Adds to a frame the caller has begun, so the caller's own keys must not clash with those written
// here.
void encodeWatchEvent(const WatchEvent& event, Map& frame) {
  switch (event.kind) {
    case WatchEvent::Kind::Reset:
      frame.insert(QStringLiteral("e"), QStringLiteral("reset"));
      break;
    case WatchEvent::Kind::Changes:
      frame.insert(QStringLiteral("e"), QStringLiteral("changes"));
      break;
    case WatchEvent::Kind::Error:
      frame.insert(QStringLiteral("e"), QStringLiteral("error"));
      encodeError(event.error, frame);
      // An error event carries only its kind, code and message. The decoder likewise returns early
      // and leaves documents and read time at their defaults.
      return;
  }
  frame.insert(QStringLiteral("docs"), encodeDocuments(event.documents));
  if (!event.removed.isEmpty()) frame.insert(QStringLiteral("rm"), encodePaths(event.removed));
  if (!event.deleted.isEmpty()) frame.insert(QStringLiteral("del"), encodePaths(event.deleted));
  frame.insert(QStringLiteral("rt"), event.readTime);
}

WatchEvent decodeWatchEvent(const Map& frame) {
  WatchEvent e;
  const QString kind = stringField(frame, "e");
  if (kind == QLatin1String("error")) {
    e.kind = WatchEvent::Kind::Error;
    // Wrapped as an exception pointer, the form in which encodeError takes it, so a receiver can
    // rethrow it as a DocdbError.
    e.error = std::make_exception_ptr(decodeError(frame));
    return e;
  }
  if (kind == QLatin1String("reset"))
    e.kind = WatchEvent::Kind::Reset;
  else if (kind == QLatin1String("changes"))
    e.kind = WatchEvent::Kind::Changes;
  else
    bad(QStringLiteral("unknown event kind"));
  e.documents = decodeDocuments(field(frame, "docs"));
  e.removed = decodePaths(arrayField(frame, "rm"));
  e.deleted = decodePaths(arrayField(frame, "del"));
  e.readTime = timeField(frame, "rt");
  return e;
}

// Tries each code from Cancelled to Unauthenticated, which relies on the numbers between them all
// being valid codes. A name outside that range gives nullopt.
std::optional<ErrorCode> errorCodeFromName(const QString& name) {
  for (int c = int(ErrorCode::Cancelled); c <= int(ErrorCode::Unauthenticated); ++c)
    if (errorCodeName(ErrorCode(c)) == name) return ErrorCode(c);
  return std::nullopt;
}

// The pointer can only be examined by rethrowing it. A DocdbError passes on its code and message;
// a null pointer or any other exception keeps the defaults set here, so the text of an unexpected
// exception is not sent to the peer.
void encodeError(std::exception_ptr error, Map& frame) {
  ErrorCode code = ErrorCode::Unavailable;
  QString message = QStringLiteral("The server failed to answer");
  try {
    if (error) std::rethrow_exception(error);
  } catch (const DocdbError& e) {
    code = e.code();
    message = e.message();
  } catch (...) {
  }
  frame.insert(QStringLiteral("c"), errorCodeName(code));
  frame.insert(QStringLiteral("m"), message);
}

// Does not fail on a code it does not know: the error becomes Unavailable and keeps the message
// that came with it.
DocdbError decodeError(const Map& frame) {
  const std::optional<ErrorCode> code = errorCodeFromName(field(frame, "c").toString());
  return DocdbError(code.value_or(ErrorCode::Unavailable), field(frame, "m").toString());
}

Map encodeAccount(const accounts::Account& a) {
  Map m;
  m.insert(QStringLiteral("uid"), a.uid);
  m.insert(QStringLiteral("email"), a.email);
  m.insert(QStringLiteral("ev"), a.emailVerified);
  m.insert(QStringLiteral("name"), a.displayName);
  m.insert(QStringLiteral("photo"), a.photoUrl);
  m.insert(QStringLiteral("created"), a.createdAtMs);
  m.insert(QStringLiteral("last"), a.lastSignInAtMs);
  m.insert(QStringLiteral("disabled"), a.disabled);
  Array providers;
  for (const accounts::ProviderLink& p : a.providers)
    providers.push_back(Map{{QStringLiteral("id"), p.providerId},
                            {QStringLiteral("uid"), p.providerUid},
                            {QStringLiteral("email"), p.email},
                            {QStringLiteral("name"), p.displayName},
                            {QStringLiteral("photo"), p.photoUrl}});
  m.insert(QStringLiteral("providers"), providers);
  return m;
}

// Only \"uid\", and \"id\" for each provider, must be present as text. The other fields are read
// without a type check, so whatever the conversion yields is taken.
accounts::Account decodeAccount(const Map& m) {
  accounts::Account a;
  a.uid = stringField(m, "uid");
  a.email = field(m, "email").toString();
  a.emailVerified = field(m, "ev").toBool();
  a.displayName = field(m, "name").toString();
  a.photoUrl = field(m, "photo").toString();
  a.createdAtMs = field(m, "created").toInt();
  a.lastSignInAtMs = field(m, "last").toInt();
  a.disabled = field(m, "disabled").toBool();
  for (const Value& v : arrayField(m, "providers")) {
    if (v.type() != ValueType::Map) bad(QStringLiteral("a provider is not a map"));
    const Map& p = v.toMap();
    // Filled by position: the order here has to follow the order of ProviderLink's members.
    a.providers.push_back(accounts::ProviderLink{stringField(p, "id"), field(p, "uid").toString(),
                                                 field(p, "email").toString(), field(p, "name").toString(),
                                                 field(p, "photo").toString()});
  }
  return a;
}

Map encodeTokens(const accounts::TokenPair& t) {
  return Map{{QStringLiteral("id"), t.idToken},
             {QStringLiteral("refresh"), t.refreshToken},
             {QStringLiteral("exp"), t.expiresAtMs}};
}

// Both tokens are required, the expiry is not checked. This too is filled by position.
accounts::TokenPair decodeTokens(const Map& m) {
  return accounts::TokenPair{stringField(m, "id"), stringField(m, "refresh"), field(m, "exp").toInt()};
}

// Account and tokens are nested as maps of their own, so their keys cannot collide. The result has
// no \"t\" yet, which decodeFrame demands of a whole frame.
Map encodeSignIn(const accounts::SignInResult& r) {
  return Map{{QStringLiteral("account"), encodeAccount(r.account)},
             {QStringLiteral("tokens"), encodeTokens(r.tokens)},
             {QStringLiteral("new"), r.isNewUser}};
}

accounts::SignInResult decodeSignIn(const Map& frame) {
  return accounts::SignInResult{decodeAccount(mapField(frame, "account")), decodeTokens(mapField(frame, "tokens")),
                                field(frame, "new").toBool()};
}

// The code goes under \"ac\", not the \"c\" that encodeError uses, and that difference is how
// decodeAccountError tells the two kinds of failure apart.
void encodeAccountError(const accounts::AccountError& error, Map& frame) {
  frame.insert(QStringLiteral("ac"), error.code());
  frame.insert(QStringLiteral("m"), QString::fromStdString(error.what()));
  if (!error.email().isEmpty()) frame.insert(QStringLiteral("em"), error.email());
}

accounts::AccountError decodeAccountError(const Map& frame) {
  const QString code = field(frame, "ac").toString();
  // A frame written by encodeError, with \"c\" and \"m\" but no \"ac\", ends up here: its message
  // is kept and its code is replaced by the general one.
  if (code.isEmpty()) {
    // Not the account service's refusal: the connection's own (a malformed request, a lost server).
    return accounts::AccountError(QStringLiteral("network-request-failed"), field(frame, "m").toString());
  }
  return accounts::AccountError(code, field(frame, "m").toString(), field(frame, "em").toString());
}

}  // namespace dorv::platform::backend::wire
