// The resolving manager on its own: the network module compiles it, and the tests that make one
// link it from the device library, which the program library never takes it from.
#include "platform/device/http_client.h"

#include <QNetworkRequest>

namespace dorv::platform::device {

QNetworkReply* ResolvingNetworkAccessManager::createRequest(Operation op, const QNetworkRequest& request,
                                                            QIODevice* data) {
  if (!resolver_) return QNetworkAccessManager::createRequest(op, request, data);
  QUrl target = request.url();
  try {
    target = resolver_(request.url());
  } catch (...) {
    // The address as it is named: that request may fail, the others go on.
    target = request.url();
  }
  if (target == request.url()) return QNetworkAccessManager::createRequest(op, request, data);
  QNetworkRequest resolved(request);
  resolved.setUrl(target);
  return QNetworkAccessManager::createRequest(op, resolved, data);
}

}  // namespace dorv::platform::device
