// A notifier whose notifications make a router evaluate the redirects of its location again
// (sign-in state, role or a stored flag changed).
#pragma once

#include <QObject>

namespace dorv::platform::router {

class RefreshListenable : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  void notifyListeners() { emit changed(); }

 signals:
  void changed();
};

}  // namespace dorv::platform::router
