#include "platform/engine/messenger.h"

#include <QTimer>

namespace dorv::platform::engine {

QString Messenger::key(const QString& channel, Side side) {
  return (side == Side::Host ? QStringLiteral("host:") : QStringLiteral("app:")) + channel;
}

void Messenger::setHandler(const QString& channel, Side receiver, ChannelHandler handler) {
  handlers_.insert(key(channel, receiver), std::move(handler));
}

void Messenger::removeHandler(const QString& channel, Side receiver) { handlers_.remove(key(channel, receiver)); }

void Messenger::invoke(const QString& channel, Side receiver, const QString& method, const QVariant& arguments,
                       std::function<void(ChannelReply)> reply) {
  // Calls are always answered on a later event-loop turn, as a real platform channel would be,
  // so a caller never sees its own reply re-entrantly.
  auto handler = handlers_.value(key(channel, receiver));
  QTimer::singleShot(0, this, [handler, method, arguments, reply = std::move(reply)]() mutable {
    if (!handler) {
      if (reply) reply(ChannelReply::notImplemented());
      return;
    }
    handler(
        method, arguments, reply ? reply : [](ChannelReply) {});
  });
}

}  // namespace dorv::platform::engine
