// Driving Debian's headless Chromium from a test: its command line, the DevTools page of the
// running browser, and Runtime.evaluate on that page over the DevTools protocol.
#pragma once

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QStringList>
#include <QWebSocket>

#include "tests/platform/async/capture.h"

namespace dorv::test {

// Headless, with a fresh profile and a DevTools server on a port of its own choosing; without the
// background-networking switches Chromium keeps dialling out.
inline QStringList headlessChromiumArguments(const QString& profileDir, const QString& url) {
  return {"--headless",
          "--no-sandbox",
          "--disable-gpu",
          "--disable-quic",
          "--no-first-run",
          "--disable-background-networking",
          "--disable-component-update",
          "--disable-sync",
          "--user-data-dir=" + profileDir,
          "--remote-debugging-port=0",
          url};
}

// The file in which Chromium writes the DevTools port it chose.
inline QString devToolsPortFile(const QString& profileDir) { return profileDir + "/DevToolsActivePort"; }

// The DevTools port written into the profile, or empty before Chromium has written it.
inline QByteArray devToolsPort(const QString& profileDir) {
  QFile file(devToolsPortFile(profileDir));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readLine().trimmed();
}

// The web socket of the browser's first page, or empty while it has none.
inline QString devToolsPageSocket(const QByteArray& port) {
  QNetworkAccessManager manager;
  QNetworkReply* reply = manager.get(QNetworkRequest(QUrl("http://127.0.0.1:" + port + "/json/list")));
  platform::async::test::processEventsUntil([reply] { return reply->isFinished(); }, 10000);
  const QByteArray list = reply->readAll();
  delete reply;
  for (const QJsonValue& v : QJsonDocument::fromJson(list).array())
    if (v.toObject().value("type").toString() == "page") return v.toObject().value("webSocketDebuggerUrl").toString();
  return {};
}

// Runtime.evaluate on one page.
class DevToolsPage {
 public:
  bool connect(const QString& url) {
    QObject::connect(&socket_, &QWebSocket::textMessageReceived, [this](const QString& text) {
      const QJsonObject o = QJsonDocument::fromJson(text.toUtf8()).object();
      if (o.contains("id")) replies_.insert(o.value("id").toInt(), o);
    });
    socket_.open(QUrl(url));
    return platform::async::test::processEventsUntil(
        [this] { return socket_.state() == QAbstractSocket::ConnectedState; }, 15000);
  }
  // The value of a JavaScript expression, or an undefined value when it failed or timed out.
  QJsonValue evaluate(const QString& expression) {
    const int id = ++nextId_;
    socket_.sendTextMessage(QString::fromUtf8(
        QJsonDocument(QJsonObject{{"id", id},
                                  {"method", "Runtime.evaluate"},
                                  {"params", QJsonObject{{"expression", expression}, {"returnByValue", true}}}})
            .toJson(QJsonDocument::Compact)));
    if (!platform::async::test::processEventsUntil([&] { return replies_.contains(id); }, 15000))
      return QJsonValue::Undefined;
    return replies_.take(id).value("result").toObject().value("result").toObject().value("value");
  }

 private:
  QWebSocket socket_;
  QHash<int, QJsonObject> replies_;
  int nextId_ = 0;
};

}  // namespace dorv::test
