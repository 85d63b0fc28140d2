// Plain HTTP requests from tests, waited for on the event loop (with a cap that fails the test).
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QUrl>

namespace dorv::platform::backend::web::test {

struct HttpResult {
  bool finished = false;
  int status = 0;
  QByteArray body;
  QList<QPair<QByteArray, QByteArray>> headers;
  QByteArray header(const QByteArray& name) const;
};

// Redirects are not followed, so a test sees the 303 of the relay page.
HttpResult httpRequest(const QByteArray& method, const QUrl& url, const QByteArray& body = {},
                       const QList<QPair<QByteArray, QByteArray>>& headers = {});

}  // namespace dorv::platform::backend::web::test
