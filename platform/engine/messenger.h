// The host's implementation of the named channels between host and application.
#pragma once

#include <QHash>
#include <QObject>

#include "platform/engine/engine_api.h"

namespace dorv::platform::engine {

class Messenger final : public QObject, public ChannelMessenger {
  Q_OBJECT
 public:
  explicit Messenger(QObject* parent = nullptr) : QObject(parent) {}
  void setHandler(const QString& channel, Side receiver, ChannelHandler handler) override;
  void removeHandler(const QString& channel, Side receiver) override;
  // The handler is looked up at the call, so replacing or removing it later does not affect a call
  // already queued. Destroying the messenger drops queued calls without a reply.
  void invoke(const QString& channel, Side receiver, const QString& method, const QVariant& arguments,
              std::function<void(ChannelReply)> reply) override;

 private:
  // Channel "a" becomes "host:a" or "app:a", so each side can have its own handler.
  static QString key(const QString& channel, Side side);
  QHash<QString, ChannelHandler> handlers_;
};

}  // namespace dorv::platform::engine
