// The HTTP/1.1 wire format of the loopback servers that stand in for outside hosts in tests:
// taking one whole request off a connection's buffer, and writing an answer.
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

#include <optional>

namespace dorv::test {

struct WireRequest {
  QByteArray method;
  QByteArray target;  // path with the query
  QList<QPair<QByteArray, QByteArray>> headers;
  QByteArray body;
};

// The first request of `buffer` once all of it (head and body) has arrived, removed from the
// buffer; none while it is still coming.
inline std::optional<WireRequest> takeWireRequest(QByteArray& buffer) {
  const qsizetype end = buffer.indexOf("\r\n\r\n");
  if (end < 0) return std::nullopt;
  WireRequest request;
  const QList<QByteArray> lines = buffer.left(end).split('\n');
  const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
  request.method = first.value(0);
  request.target = first.value(1);
  qsizetype length = 0;
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const qsizetype colon = lines[i].indexOf(':');
    if (colon < 0) continue;
    const QByteArray name = lines[i].left(colon).trimmed();
    const QByteArray value = lines[i].mid(colon + 1).trimmed();
    request.headers.append({name, value});
    if (name.compare("Content-Length", Qt::CaseInsensitive) == 0) length = value.toLongLong();
  }
  if (buffer.size() < end + 4 + length) return std::nullopt;  // the body is still coming
  request.body = buffer.mid(end + 4, length);
  buffer.remove(0, end + 4 + length);
  return request;
}

// An answer with its length; `close` asks the client to drop the connection after it.
inline QByteArray wireAnswer(int status, const QList<QPair<QByteArray, QByteArray>>& headers, const QByteArray& body,
                             bool close) {
  QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + " X\r\n";
  for (const auto& [k, v] : headers) out += k + ": " + v + "\r\n";
  out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
  if (close) out += "Connection: close\r\n";
  return out + "\r\n" + body;
}

}  // namespace dorv::test
