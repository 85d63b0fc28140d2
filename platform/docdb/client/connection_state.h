// Whether the client reaches the server, for screens that tell the user: connected while the
// network is switched on and the transport holds its connection.
//
//   ConnectionState state(transport);
//   Subscription s = state.changes().listen([](bool connected) { ... });  // now, then each change
//
// Listeners hear of a lost connection at once, while what they show is still the cache's (a
// listener's snapshot does not change when the connection drops). Runs on the UI thread.
#pragma once

#include <memory>

#include "platform/async/stream.h"

namespace dorv::platform::docdb {

class Transport;

class ConnectionState {
 public:
  explicit ConnectionState(Transport* transport);
  ~ConnectionState();
  ConnectionState(const ConnectionState&) = delete;
  ConnectionState& operator=(const ConnectionState&) = delete;

  bool isConnected() const;
  // The state on listen, then each change; a broadcast stream.
  async::Stream<bool> changes() const;
  void setNetworkEnabled(bool enabled);

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
};

}  // namespace dorv::platform::docdb
