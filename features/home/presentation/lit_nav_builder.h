// Follows the router's location and tells its builder which navigation entry to light
// (litNavEntry of the current path, or the fallback for paths of no entry). The builder runs at
// once and again whenever the location or the fallback changes.
#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

#include "platform/router/router.h"

namespace dorv::home {

class LitNavBuilder final : public QObject {
  Q_OBJECT
 public:
  using Builder = std::function<void(int litEntry)>;

  LitNavBuilder(int fallback, Builder builder, QObject* parent = nullptr);

  // The router to follow; none lights the fallback.
  void setRouter(platform::router::Router* router);
  void setFallback(int fallback);
  int litEntry() const { return lit_; }

 private:
  void rebuild();

  QPointer<platform::router::Router> router_;
  QMetaObject::Connection connection_;
  int fallback_;
  Builder builder_;
  int lit_ = -1;
};

}  // namespace dorv::home
