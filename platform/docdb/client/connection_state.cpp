/*
 * Merges the network switch and the transport's connection into one boolean, and reports it only
 * when the merged value flips. Streams hold the shared state weakly, so they may outlive the
 * object that made them; destroying that object closes them.
 */
#include "platform/docdb/client/connection_state.h"

#include "platform/docdb/client/transport.h"

namespace dorv::platform::docdb {

struct ConnectionState::Shared {
  Transport* transport = nullptr;
  bool networkEnabled = true;
  async::StreamController<bool> switched = async::StreamController<bool>::broadcast();

  bool connected() const { return networkEnabled && transport && transport->isConnected(); }
};

ConnectionState::ConnectionState(Transport* transport) : shared_(std::make_shared<Shared>()) {
  shared_->transport = transport;
}

ConnectionState::~ConnectionState() { shared_->switched.close(); }

bool ConnectionState::isConnected() const { return shared_->connected(); }

void ConnectionState::setNetworkEnabled(bool enabled) {
  if (enabled == shared_->networkEnabled) return;
  // Stored before the event goes out, because listeners ignore the event's value and read the
  // state again; in the other order they could see the old one.
  shared_->networkEnabled = enabled;
  shared_->switched.add(enabled);
}

async::Stream<bool> ConnectionState::changes() const {
  std::weak_ptr<Shared> weak = shared_;
  return async::Stream<bool>::createBroadcast([weak](async::Sink<bool> sink) -> async::Stream<bool>::Cleanup {
    auto shared = weak.lock();
    if (!shared) {
      sink.close();
      return {};
    }
    // The value last sent, shared by both callbacks. Switching the network off while the transport
    // is already down compares false with false, so nothing is sent.
    auto last = std::make_shared<bool>(shared->connected());
    sink.add(*last);
    // Either source only says that something changed; the state is read again from both.
    auto tell = [weak, last, sink] {
      auto s = weak.lock();
      if (!s) return;
      const bool now = s->connected();
      if (now == *last) return;
      *last = now;
      sink.add(now);
    };
    auto fromTransport = std::make_shared<async::Subscription>();
    if (shared->transport)
      *fromTransport = shared->transport->connectionChanges().listen([tell](const bool&) { tell(); });
    // Only this source has a close handler: the destructor closes it, and that ends the stream
    // handed out.
    auto fromSwitch = std::make_shared<async::Subscription>(
        shared->switched.stream().listen([tell](const bool&) { tell(); }, {}, [sink] { sink.close(); }));
    return [fromTransport, fromSwitch] {
      fromTransport->cancel();
      fromSwitch->cancel();
    };
  });
}

}  // namespace dorv::platform::docdb
